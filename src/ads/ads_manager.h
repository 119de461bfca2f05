// The advertising façade: the one entry point through which scenes ask for advertisements. Every
// request returns at once; whether an advertisement appears is the façade's affair.
#pragma once

#include "ads/admob_rewarded.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace th {

class AdsManager : public Component {
    TH_COMPONENT(AdsManager)
public:
    static inline Handle<AdsManager> instance;  // the run's façade; set when it is created
    static inline RunStatic<bool> isAppOpen{false};  // once-per-run flag of the main menu

    Handle<AdmobRewarded> admobRewarded;

    // The façade of this run, or null (with an error line) when the run has none.
    static AdsManager* Get(Engine& engine);
    // The rewarded format when it has a video loaded to offer; null otherwise, and the caller
    // tells the player in its own way that no video is available.
    static AdmobRewarded* LoadedRewarded(Engine& engine);

    void _ShowInterstitialAd();
    void ShowAppOpenAds();
    void _LoadBannerAd();
    void _LoadCustomBannerAd();
    void _ShowBannerAd();
    void _DestroyCustomBannerAd();

    static void Describe(TypeBuilder<AdsManager>& t);
    void Fields(FieldVisitor& v) override { TH_STATE(v, admobRewarded); }

protected:
    void Awake() override;
};

}  // namespace th
