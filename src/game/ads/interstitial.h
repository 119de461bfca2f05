// The interstitial waterfall: eight ad units of falling priority. Loads descend from the top floor
// until one succeeds; after the lowest floor, and after every shown advertisement, the waterfall
// returns to the top floor 10 seconds later. At show time the highest showable floor is shown.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/object.h"
#include "game/ads/full_screen_ad_events.h"
#include "sdk/ads_sdk.h"

namespace th {

class AdmobInterstitial : public Component {
    TH_COMPONENT(AdmobInterstitial)
public:
    bool TestAds = false;
    // Live ad-unit identifiers, highest priority first; copied in trimmed by the façade.
    std::string interstitialId_hf_50, interstitialId_hf_40, interstitialId_hf_30, interstitialId_hf_20,
        interstitialId_hf_10, interstitialId_hf, interstitialId_mf, interstitialId_lf;
    bool bool_interstitialId_hf_50 = false, bool_interstitialId_hf_40 = false, bool_interstitialId_hf_30 = false,
         bool_interstitialId_hf_20 = false, bool_interstitialId_hf_10 = false, bool_interstitialId_hf = false,
         bool_interstitialId_mf = false, bool_interstitialId_lf = false;
    Handle<InterstitialAd> interstitial_hf_50, interstitial_hf_40, interstitial_hf_30, interstitial_hf_20,
        interstitial_hf_10, interstitial_hf, interstitial_mf, interstitial_lf;

    void ShowInterstitial();
    void RequestInterstitial_hf_50() { Request(0); }
    void RequestInterstitial_hf_40() { Request(1); }
    void RequestInterstitial_hf_30() { Request(2); }
    void RequestInterstitial_hf_20() { Request(3); }
    void RequestInterstitial_hf_10() { Request(4); }
    void RequestInterstitial_hf() { Request(5); }
    void RequestInterstitial_mf() { Request(6); }
    void RequestInterstitial_lf() { Request(7); }

    // Whether any floor's slot holds an advertisement (waiting, or already shown).
    bool AnySlotHoldsAd() const;

    static void Describe(TypeBuilder<AdmobInterstitial>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override { Request(0); }

private:
    static constexpr int kFloors = 8;
    struct Floor {
        std::string* id;
        bool* loaded;
        Handle<InterstitialAd>* slot;
    };
    // Each advertisement's close and failure to open: the waterfall returns to the top floor.
    static const FullScreenAdEvents<AdmobInterstitial> kAdEvents;

    Floor At(int rank);
    void Request(int rank);
    void OnLoaded(int rank, InterstitialAd* ad, const std::optional<AdError>& error);
    void TopFloorReturn();
};

}  // namespace th
