/*
 * Runs a banner from three floors, each with its own view, and decides which view is visible.
 * LoadFloor creates a view on first need and sends the request; the view's handlers bring the
 * result to OnFloorLoaded or OnFloorFailed, which update the floor's flag and then call
 * ShowAfterResult. Failures queue reloads by operation name, so the names in the text table have
 * to match those registered in Describe. The shared code reaches a banner's own identifiers and
 * views through Slots.
 */
#include "game/ads/banner.h"

#include "engine/engine.h"
#include "game/analytics/analytics_manager.h"

namespace th {

// ---- the shared floors ----------------------------------------------------------------------------

void BannerFloorSet::Fields(FieldVisitor& v) {
    TH_STATE(v, TestAds);
    TH_STATE(v, bool_LoadedHF);
    TH_STATE(v, bool_LoadedMF);
    TH_STATE(v, bool_LoadedLF);
}

// Returns a reference, so the result handlers write the flag through it. A floor other than kHF or
// kMF is taken as LF.
bool& BannerFloorSet::Loaded(int floor) {
    switch (floor) {
        case kHF: return bool_LoadedHF;
        case kMF: return bool_LoadedMF;
        default: return bool_LoadedLF;
    }
}

// Both tests are needed: DestroyFloors empties the slots but leaves the flags as they were, so a
// raised flag alone does not prove there is a view to show.
bool BannerFloorSet::Available(int floor) { return Loaded(floor) && Slots(floor).view->Get(); }

void BannerFloorSet::Record(std::string_view text) {
    if (AnalyticsManager* analytics = AnalyticsManager::instance.Get()) {
        analytics->ADS(std::string(text));
        return;
    }
    GetEngine().LogError(Type().name + ": no analytics manager in this run; ADS_" + std::string(text) +
                         " not recorded");
}

// A view already in the slot is reused. Its handlers were attached at creation, so a retry adds no
// second set and each result is reported once. The slot is read again after CreateFloorView
// because that call fills it. Reloading a floor that is on screen also hides it until a later
// show.
void BannerFloorSet::LoadFloor(int floor) {
    Handle<BannerView>& slot = *Slots(floor).view;
    if (!slot.Get()) CreateFloorView(floor);
    BannerView* view = slot.Get();
    if (!view) return;  // no network in this run: the creation logged it
    GetEngine().Log(texts_.loadingLine[floor]);
    if (const char* text = texts_.recordBeforeLoad[floor]) Record(text);
    view->LoadAd(AdRequest{});
    view->Hide();  // visible only through the show operation
    if (const char* text = texts_.recordAfterHide[floor]) Record(text);
}

void BannerFloorSet::CreateFloorView(int floor) {
    GetEngine().Log(texts_.creatingLine);
    AdsSdk* sdk = GetEngine().GetService<AdsSdk>();
    if (!sdk) {
        GetEngine().LogError(Type().name + ": no advertising network in this run");
        return;
    }
    // The identifier is read only here, so a change to it or to TestAds has no effect on an
    // existing view; it applies when the slot is next filled.
    const FloorSlots slots = Slots(floor);
    const std::string id = TestAds ? std::string(AdsSdk::kTestBannerId) : *slots.id;
    BannerView* view = sdk->CreateBannerView(id, texts_.size, texts_.position);
    *slots.view = Handle<BannerView>(view);
    // The handlers hold a handle and not a bare pointer, so a result that arrives after the
    // component has gone is dropped.
    const Handle<BannerFloorSet> self(this);
    view->onBannerAdLoaded += [self, floor] {
        if (BannerFloorSet* s = self.Get()) s->OnFloorLoaded(floor);
    };
    view->onBannerAdLoadFailed += [self, floor](const AdError& error) {
        if (BannerFloorSet* s = self.Get()) s->OnFloorFailed(floor, error);
    };
    GetEngine().Log(texts_.createdLine);
}

void BannerFloorSet::OnFloorLoaded(int floor) {
    const BannerView* view = Slots(floor).view->Get();
    GetEngine().Log(std::string(texts_.loadedPrefix) + (view ? view->ResponseInfo() : std::string()));
    // The flag goes up before ShowAfterResult because ShowFloors reads it. With the standard
    // banner, if LF loads first it is shown; when HF loads later, HF is shown and LF is hidden.
    Loaded(floor) = true;
    ShowAfterResult();
}

void BannerFloorSet::OnFloorFailed(int floor, const AdError& error) {
    const char* op = texts_.loadOp[floor];
    const double retry = texts_.retrySeconds[floor];
    if (floor == kHF) Record(texts_.failedRecord[floor]);
    // The flag drops before ShowAfterResult, so the failed floor is passed over and a lower floor
    // that is available can take its place at once.
    Loaded(floor) = false;
    if (BannerView* view = Slots(floor).view->Get()) view->Hide();
    ShowAfterResult();
    GetEngine().LogError(std::string(texts_.failedPrefix) + error.message);
    // HF is retried whatever the other floors hold, and its failure also wakes MF and LF if they
    // are empty and have no reload pending.
    if (floor == kHF) {
        Invoke(op, retry);  // repeated failures may leave several pending: no check, as designed
        RequestsNeeded();
        return;
    }
    Record(texts_.failedRecord[floor]);
    // MF and LF are retried only while no floor above them is loaded. If LF fails while MF is
    // loaded, nothing is queued here; a later HF failure can still request LF through
    // RequestsNeeded.
    bool higherLoaded = false;
    for (int above = kHF; above < floor; ++above) higherLoaded = higherLoaded || Loaded(above);
    if (!higherLoaded && !IsInvoking(op)) Invoke(op, retry);
}

// The pending check keeps this from queuing a second reload for a floor. With the standard delays,
// an HF failure with both others empty and idle queues LF in 5 seconds, MF in 20 and HF in 40. HF
// stays out of the loop because its needRecord entry is null and Record needs a text.
void BannerFloorSet::RequestsNeeded() {
    for (int floor : {kMF, kLF}) {
        const char* op = texts_.loadOp[floor];
        if (!Loaded(floor) && !IsInvoking(op)) {
            Record(texts_.needRecord[floor]);
            Invoke(op, texts_.retrySeconds[floor]);
        }
    }
}

// Walks from the highest floor down. With HF empty and MF and LF available, MF is shown and LF
// hidden. Unavailable floors are left untouched. The null HF entry of hiddenBelowRecord is not
// reached, since nothing can be above the first floor.
void BannerFloorSet::ShowFloors() {
    bool higherAvailable = false;
    for (int floor : {kHF, kMF, kLF}) {
        if (!Available(floor)) continue;
        BannerView* view = Slots(floor).view->Get();
        if (higherAvailable) {
            Record(texts_.hiddenBelowRecord[floor]);
            view->Hide();
        } else {
            Record(texts_.showRecord[floor]);
            GetEngine().Log(texts_.showLine[floor]);
            view->Show();
        }
        higherAvailable = true;
    }
}

// Goes by the views and not by the flags, so floors that are still loading are hidden too. The
// flags stay, and a later ShowFloors can show the same advertisements without a new load.
void BannerFloorSet::HideFloors() {
    for (int floor : {kHF, kMF, kLF}) {
        if (BannerView* view = Slots(floor).view->Get()) {
            GetEngine().Log(texts_.hideLine[floor]);
            view->Hide();
        }
    }
}

void BannerFloorSet::DestroyFloors() {
    for (int floor : {kHF, kMF, kLF}) {
        Handle<BannerView>& slot = *Slots(floor).view;
        if (BannerView* view = slot.Get()) {
            GetEngine().Log(texts_.destroyLine);
            view->Destroy();
            // The emptied slot is what makes the next LoadFloor create a new view.
            slot.Reset();
        }
    }
}

// ---- the standard banner --------------------------------------------------------------------------

namespace {
// The arrays are indexed by floor in the order HF, MF, LF. The base class keeps a reference to
// this table, so it has to outlive the component, which its static storage ensures.
const BannerTexts kStandardTexts{
    .size = AdSize::Banner(),
    .position = AdPosition::TopRight,
    .loadOp = {"LoadAdHF", "LoadAdMF", "LoadAdLF"},
    .loadingLine = {"Loading banner ad HF.", "Loading banner ad MF.", "Loading banner ad _banner View LF."},
    .recordBeforeLoad = {"LoadAdHF", nullptr, nullptr},
    .recordAfterHide = {"banner_Request_HF", nullptr, nullptr},
    .creatingLine = "Creating banner view.",
    .createdLine = "Banner view created.",
    .loadedPrefix = "Banner view loaded an ad with response : ",
    .failedPrefix = "Banner view failed to load an ad with error : ",
    .failedRecord = {"OnBannerAdLoadFailed_HF", "OnBannerAdLoadFailed_MF", "OnBannerAdLoadFailed_LF"},
    .retrySeconds = {40.0, 20.0, 5.0},
    .needRecord = {nullptr, "isRequestSendNeeded_MF", "isRequestSendNeeded_LF"},
    .showRecord = {"LoadAdHF_Show", "LoadAdMF_Show", "LoadAdLF_Show"},
    .hiddenBelowRecord = {nullptr, "LoadAdMF_Hide", "LoadAdLF_Hide"},
    .showLine = {"Showing banner view HF.", "Showing banner viewMF.", "Showing banner view LF."},
    .hideLine = {"Hiding banner view HF.", "Hiding banner view MF.", "Hiding banner view LF."},
    .destroyLine = "Destroying banner view.",
};
}  // namespace

TH_DEFINE_COMPONENT(AdmobBanner)

AdmobBanner::AdmobBanner() : BannerFloorSet(kStandardTexts) {}

void AdmobBanner::Describe(TypeBuilder<AdmobBanner>& t) {
    t.Op("LoadBanner", &AdmobBanner::LoadBanner);
    t.Op("LoadAdHF", &AdmobBanner::LoadAdHF);
    t.Op("LoadAdMF", &AdmobBanner::LoadAdMF);
    t.Op("LoadAdLF", &AdmobBanner::LoadAdLF);
    t.Op("CreateBannerViewHF", &AdmobBanner::CreateBannerViewHF);
    t.Op("CreateBannerViewMF", &AdmobBanner::CreateBannerViewMF);
    t.Op("CreateBannerViewLF", &AdmobBanner::CreateBannerViewLF);
    t.Op("ShowAd", &AdmobBanner::ShowAd);
    t.Op("isRequestSendNeeded", &AdmobBanner::isRequestSendNeeded);
    t.Op("HideAd", &AdmobBanner::HideAd);
    t.Op("DestroyAd", &AdmobBanner::DestroyAd);
}

void AdmobBanner::Fields(FieldVisitor& v) {
    BannerFloorSet::Fields(v);
    TH_STATE(v, _bannerId_hf);
    TH_STATE(v, _bannerId_mf);
    TH_STATE(v, _bannerId_lf);
    TH_STATE(v, canShowbanner);
}

AdmobBanner::FloorSlots AdmobBanner::Slots(int floor) {
    switch (floor) {
        case kHF: return {&_bannerId_hf, &_bannerViewHF};
        case kMF: return {&_bannerId_mf, &_bannerViewMF};
        default: return {&_bannerId_lf, &_bannerViewLF};
    }
}

// MF and LF are requested whether or not HF succeeds; the delays only space the requests out.
void AdmobBanner::LoadBanner() {
    Record("banner_Request");
    LoadAdHF();
    Invoke("LoadAdMF", 1.0);
    Invoke("LoadAdLF", 2.0);
}

// Load results come through here as well, so once HideAd has lowered canShowbanner, a floor that
// loads later does not bring the banner back. Nothing in this class raises the flag again.
void AdmobBanner::ShowAd() {
    if (!canShowbanner) return;
    ShowFloors();
}

void AdmobBanner::HideAd() {
    canShowbanner = false;
    HideFloors();
}

}  // namespace th
