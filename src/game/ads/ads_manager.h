// The advertising façade: the one entry point through which the game reaches advertising. One
// run-wide object carries it together with its five formats; every request returns at once, and
// whether an advertisement appears is the façade's affair.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/run_static.h"
#include "game/ads/anr_handler.h"
#include "game/ads/interstitial.h"
#include "game/ads/rewarded.h"

namespace th {

class AdmobBanner;
class AdmobBannerCustom;
class AppOpenAdManager;

class AdsManager : public Component {
    TH_COMPONENT(AdsManager)
public:
    enum AdsType : int32_t { TestAds = 0, LiveAds = 1 };
    friend std::span<const std::string_view> EnumNames(AdsType);
    enum BannerPosition : int32_t {
        TopCenter = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomCenter = 3,
        BottomLeft = 4,
        BottomRight = 5
    };
    friend std::span<const std::string_view> EnumNames(BannerPosition);

    static inline RunHandle<AdsManager> instance;    // the run's façade; set when it is created
    static inline RunStatic<bool> isAppOpen{false};  // once-per-run flag of the main menu

    std::unique_ptr<AdsManager_Velmar::ANRHandler> handler = std::make_unique<AdsManager_Velmar::ANRHandler>();
    bool adsLoaded = false;  // the advertising network reported its initialisation
    AdsType adsType = LiveAds;
    BannerPosition bannerPosition = TopCenter;  // read by nothing
    Handle<AdmobInterstitial> admobInterstitial;
    Handle<AdmobBanner> admobBanner;
    Handle<AdmobBannerCustom> admobBannerCustom;
    Handle<AdmobRewarded> admobRewarded;
    Handle<AppOpenAdManager> AdmobAPOpen;
    std::string APPOpenID;
    std::string BannerID_LF, BannerID_MF, BannerID_HF;
    std::string CustomBannerID_LF, CustomBannerID_MF, CustomBannerID_HF;
    std::string InterstitialID_HF_50, InterstitialID_HF_40, InterstitialID_HF_30, InterstitialID_HF_20,
        InterstitialID_HF_10, InterstitialID_HF, InterstitialID_MF, InterstitialID_LF;
    std::string RewardedID;
    Handle<GameObject> adLoadingBG;  // the ad loading overlay

    // The façade of this run, or null (with an error line) when the run has none.
    static AdsManager* Get(Engine& engine);
    // The rewarded format when it has a video loaded to offer; null otherwise, and the caller
    // tells the player in its own way that no video is available.
    static AdmobRewarded* LoadedRewarded(Engine& engine);
    // An identifier as the formats receive it: leading and trailing white space removed, every
    // kind that Unicode counts (the no-break space and the line and paragraph separators too).
    static std::string Trimmed(const std::string& identifier);

    void _ShowInterstitialAd();
    void _LoadBannerAd();
    void _LoadCustomBannerAd();
    void _ShowCustomBanner();
    void _DestroyCustomBannerAd();
    void _ShowBannerAd() {}
    void _HideBannerAd() {}
    void _DestroyBannerAd() {}
    void DestroyAppOpenAd() {}
    void _ShowRewardedAd();
    void _AdInspector();
    void ShowAppOpenAds();
    Routine InterstitialAd();

    static void Describe(TypeBuilder<AdsManager>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void OnInitialized(const AdapterStatusMap& statuses);

    bool bannerWaits_ = false;        // a banner load asked for before initialisation completed
    bool customBannerWaits_ = false;  // the same, for the custom banner
};

// Hides its own object 3 seconds of real time after it becomes enabled.
class adLoadingCanvas : public Component {
    TH_COMPONENT(adLoadingCanvas)
protected:
    void OnEnable() override { StartCoroutine(HideLater()); }

private:
    Routine HideLater();
};

}  // namespace th
