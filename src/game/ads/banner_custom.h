// The custom banner: medium-rectangle size, anchored at the bottom left, fed by three floors like
// the standard banner (banner.h). Its floors load hidden and it is shown only while the game
// allows it, through the façade; the façade hides it again at each scene activation.
#pragma once

#include <string>

#include "game/ads/banner.h"

namespace th {

class AdmobBannerCustom : public BannerFloorSet {
    TH_COMPONENT(AdmobBannerCustom)
public:
    AdmobBannerCustom();

    // Live ad-unit identifiers; copied in trimmed by the façade.
    std::string _customBannerId_hf, _customBannerId_mf, _customBannerId_lf;
    bool canShowCustomBanner = false;  // set by the façade
    Handle<BannerView> _customBannerView_HF, _customBannerView_MF, _customBannerView_LF;

    void LoadCustomBanner();  // HF after 4 s, MF after 6 s, LF after 8 s
    void LoadCustomAdHF() { LoadFloor(kHF); }
    void LoadCustomAdMF() { LoadFloor(kMF); }
    void LoadCustomAdLF() { LoadFloor(kLF); }
    void CreateCustomBannerViewHF() { CreateFloorView(kHF); }
    void CreateCustomBannerViewMF() { CreateFloorView(kMF); }
    void CreateCustomBannerViewLF() { CreateFloorView(kLF); }
    // While not allowed: hides the banner instead (HideCustomBannerAd).
    void ShowCustomBannerAd();
    void isRequestSendNeeded() { RequestsNeeded(); }
    void HideCustomBannerAd();
    void DestroyAd();

    static void Describe(TypeBuilder<AdmobBannerCustom>& t);
    void Fields(FieldVisitor& v) override;

protected:
    FloorSlots Slots(int floor) override;
};

}  // namespace th
