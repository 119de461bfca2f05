// The banners: each fed by three ad units of falling priority (floors HF, MF and LF), one banner
// view per floor. The three views load in parallel and stay hidden while loading; the banner shows
// the highest floor that holds an advertisement. A failed floor is hidden and retried after a fixed
// delay. BannerFloorSet is the shared machinery; AdmobBanner (standard size, top right, shown as
// soon as a floor has an advertisement) and AdmobBannerCustom (banner_custom.h) differ only
// by their texts, delays, size, anchor and who may show them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "sdk/ads_sdk.h"

namespace th {

// What one banner writes, records and waits for. A null text is a step the banner does not take.
struct BannerTexts {
    AdSize size;
    AdPosition position;
    std::array<const char*, 3> loadOp;            // the floor load operations (delayed calls by name)
    std::array<const char*, 3> loadingLine;       // logged before each load
    std::array<const char*, 3> recordBeforeLoad;  // recorded before the load is sent
    std::array<const char*, 3> recordAfterHide;   // recorded after the loading view is hidden
    const char* creatingLine;
    const char* createdLine;
    const char* loadedPrefix;  // followed by the view's response information
    const char* failedPrefix;  // followed by the error's text; error level
    std::array<const char*, 3> failedRecord;
    std::array<double, 3> retrySeconds;     // reload delay after a failure (and MF, LF checks)
    std::array<const char*, 3> needRecord;  // isRequestSendNeeded; HF unused
    std::array<const char*, 3> showRecord;
    std::array<const char*, 3> hiddenBelowRecord;  // a loaded floor under a shown one; HF unused
    std::array<const char*, 3> showLine;
    std::array<const char*, 3> hideLine;
    const char* destroyLine;
};

class BannerFloorSet : public Component {
public:
    static constexpr int kHF = 0, kMF = 1, kLF = 2;

    bool TestAds = false;  // every floor then uses the network's test banner identifier
    // Per floor: the last load result reported for the floor's view was a success.
    bool bool_LoadedHF = false, bool_LoadedMF = false, bool_LoadedLF = false;

    void Fields(FieldVisitor& v) override;

protected:
    explicit BannerFloorSet(const BannerTexts& texts) : texts_(texts) {}

    struct FloorSlots {
        const std::string* id;
        Handle<BannerView>* view;
    };
    virtual FloorSlots Slots(int floor) = 0;
    // What a load result does after the floor's flag is updated (the standard banner shows itself).
    virtual void ShowAfterResult() {}

    bool& Loaded(int floor);
    bool Available(int floor);
    void Record(std::string_view text);  // an ADS analytics event

    void LoadFloor(int floor);
    void CreateFloorView(int floor);
    void ShowFloors();  // the highest available floor shown, the others hidden
    void RequestsNeeded();
    void HideFloors();
    void DestroyFloors();

private:
    void OnFloorLoaded(int floor);
    void OnFloorFailed(int floor, const AdError& error);

    const BannerTexts& texts_;
};

// The standard banner: standard banner size, top right, shown as soon as any floor has an ad.
class AdmobBanner : public BannerFloorSet {
    TH_COMPONENT(AdmobBanner)
public:
    AdmobBanner();

    // Live ad-unit identifiers; copied in trimmed by the façade.
    std::string _bannerId_hf, _bannerId_mf, _bannerId_lf;
    bool canShowbanner = true;
    Handle<BannerView> _bannerViewHF, _bannerViewMF, _bannerViewLF;  // created on each floor's first load

    void LoadBanner();  // HF at once, MF after 1 s, LF after 2 s
    void LoadAdHF() { LoadFloor(kHF); }
    void LoadAdMF() { LoadFloor(kMF); }
    void LoadAdLF() { LoadFloor(kLF); }
    void CreateBannerViewHF() { CreateFloorView(kHF); }
    void CreateBannerViewMF() { CreateFloorView(kMF); }
    void CreateBannerViewLF() { CreateFloorView(kLF); }
    void ShowAd();
    void isRequestSendNeeded() { RequestsNeeded(); }
    void HideAd();
    void DestroyAd() { DestroyFloors(); }

    static void Describe(TypeBuilder<AdmobBanner>& t);
    void Fields(FieldVisitor& v) override;

protected:
    FloorSlots Slots(int floor) override;
    void ShowAfterResult() override { ShowAd(); }
};

}  // namespace th
