/*
 * Sets up the medium-rectangle banner on the shared floor machinery, with its own texts, delays
 * and permission flag. It leaves ShowAfterResult empty, so a load result changes a floor's flag
 * but puts nothing on screen; showing takes a call to ShowCustomBannerAd while canShowCustomBanner
 * is true. Loading and retrying go on regardless of that permission.
 */
#include "game/ads/banner_custom.h"

namespace th {

namespace {
// Retries are slower than the standard banner's: 60, 30 and 15 seconds for HF, MF and LF. All
// three floors record their request, and they do so after the view is hidden.
const BannerTexts kCustomTexts{
    .size = AdSize::MediumRectangle(),
    .position = AdPosition::BottomLeft,
    .loadOp = {"LoadCustomAdHF", "LoadCustomAdMF", "LoadCustomAdLF"},
    .loadingLine = {"Loading Custom banner ad HF.", "Loading banner ad MF.",
                    "Loading banner ad _Banner Custom view LF."},
    .recordBeforeLoad = {nullptr, nullptr, nullptr},
    .recordAfterHide = {"banner_Custom_Request_HF", "banner_Custom_Request_MF", "banner_Custom_Request_LF"},
    .creatingLine = "Creating Banner Custom view.",
    .createdLine = "Banner Custom view created.",
    .loadedPrefix = "Banner Custom view loaded an ad with response : ",
    .failedPrefix = "Banner Custom view failed to load an ad with error : ",
    .failedRecord = {"OnCustomBannerAdLoadFailed_HF", "OnCustomBannerAdLoadFailed_MF", "OnCustomBannerAdLoadFailed_LF"},
    .retrySeconds = {60.0, 30.0, 15.0},
    .needRecord = {nullptr, "isCustomRequestSendNeeded_MF", "isCustomRequestSendNeeded_LF"},
    .showRecord = {"LoadCustomAdHF_Show", "LoadCustomAdMF_Show", "LoadCustomAdLF_Show"},
    .hiddenBelowRecord = {nullptr, "LoadCustomAdMF_Hide", "LoadCustomAdLF_Hide"},
    .showLine = {"Showing Banner Custom view HF.", "Showing Banner Custom viewMF.", "Showing Banner Custom view LF."},
    .hideLine = {"Hiding Banner Custom view HF.", "Hiding Banner Custom view MF.", "Hiding Banner Custom view LF."},
    .destroyLine = "Destroying Banner Custom view.",
};
}  // namespace

TH_DEFINE_COMPONENT(AdmobBannerCustom)

AdmobBannerCustom::AdmobBannerCustom() : BannerFloorSet(kCustomTexts) {}

// The three load names are also used as text in kCustomTexts.loadOp and in LoadCustomBanner, so a
// rename has to be made in all of these places.
void AdmobBannerCustom::Describe(TypeBuilder<AdmobBannerCustom>& t) {
    t.Op("LoadCustomBanner", &AdmobBannerCustom::LoadCustomBanner);
    t.Op("LoadCustomAdHF", &AdmobBannerCustom::LoadCustomAdHF);
    t.Op("LoadCustomAdMF", &AdmobBannerCustom::LoadCustomAdMF);
    t.Op("LoadCustomAdLF", &AdmobBannerCustom::LoadCustomAdLF);
    t.Op("CreateCustomBannerViewHF", &AdmobBannerCustom::CreateCustomBannerViewHF);
    t.Op("CreateCustomBannerViewMF", &AdmobBannerCustom::CreateCustomBannerViewMF);
    t.Op("CreateCustomBannerViewLF", &AdmobBannerCustom::CreateCustomBannerViewLF);
    t.Op("ShowCustomBannerAd", &AdmobBannerCustom::ShowCustomBannerAd);
    t.Op("isRequestSendNeeded", &AdmobBannerCustom::isRequestSendNeeded);
    t.Op("HideCustomBannerAd", &AdmobBannerCustom::HideCustomBannerAd);
    t.Op("DestroyAd", &AdmobBannerCustom::DestroyAd);
}

void AdmobBannerCustom::Fields(FieldVisitor& v) {
    BannerFloorSet::Fields(v);
    TH_STATE(v, _customBannerId_hf);
    TH_STATE(v, _customBannerId_mf);
    TH_STATE(v, _customBannerId_lf);
    TH_STATE(v, canShowCustomBanner);
}

// Hands out pointers to the members themselves, so the base class fills and empties this
// component's view slots directly.
AdmobBannerCustom::FloorSlots AdmobBannerCustom::Slots(int floor) {
    switch (floor) {
        case kHF: return {&_customBannerId_hf, &_customBannerView_HF};
        case kMF: return {&_customBannerId_mf, &_customBannerView_MF};
        default: return {&_customBannerId_lf, &_customBannerView_LF};
    }
}

// Even HF is delayed here, and the floors follow one another at two-second steps.
void AdmobBannerCustom::LoadCustomBanner() {
    Record("banner_Custom_Request");
    Invoke("LoadCustomAdHF", 4.0);
    Invoke("LoadCustomAdMF", 6.0);
    Invoke("LoadCustomAdLF", 8.0);
}

// A refused call still does work: it hides views that may be visible and records
// "banner_Custom_Hide".
void AdmobBannerCustom::ShowCustomBannerAd() {
    if (!canShowCustomBanner) {
        HideCustomBannerAd();
        return;
    }
    ShowFloors();
}

// The permission is withdrawn along with the views, so later show calls end up here again until
// canShowCustomBanner is set to true.
void AdmobBannerCustom::HideCustomBannerAd() {
    Record("banner_Custom_Hide");
    canShowCustomBanner = false;
    HideFloors();
}

// The permission flag and the loaded flags are left alone; with the slots empty, ShowFloors finds
// nothing to show until a floor is loaded again.
void AdmobBannerCustom::DestroyAd() {
    Record("banner_Custom_Destroy");
    DestroyFloors();
}

}  // namespace th
