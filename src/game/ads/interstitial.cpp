/*
 * Fills eight interstitial slots as a waterfall, from rank 0 (hf_50) down to rank 7 (lf). Request
 * asks the network for one rank, and OnLoaded stores the advertisement or steps down to the next
 * rank if that one is not loaded. TopFloorReturn starts the descent again from the top after a
 * delay; it is reached from the low end of the waterfall and from an advertisement's close or
 * failure to open. ShowInterstitial takes the highest rank that can be shown.
 */
#include "game/ads/interstitial.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AdmobInterstitial)

const FullScreenAdEvents<AdmobInterstitial> AdmobInterstitial::kAdEvents{
    .name = {},  // no lines: the waterfall logs nothing of its advertisements' events
    .closed = [](AdmobInterstitial& waterfall) { waterfall.TopFloorReturn(); },
    .failed = [](AdmobInterstitial& waterfall) { waterfall.TopFloorReturn(); },
};

// TopFloorReturn queues "RequestInterstitial_hf_50" by this name, so the two texts have to stay
// the same.
void AdmobInterstitial::Describe(TypeBuilder<AdmobInterstitial>& t) {
    t.Op("ShowInterstitial", &AdmobInterstitial::ShowInterstitial);
    t.Op("RequestInterstitial_hf_50", &AdmobInterstitial::RequestInterstitial_hf_50);
    t.Op("RequestInterstitial_hf_40", &AdmobInterstitial::RequestInterstitial_hf_40);
    t.Op("RequestInterstitial_hf_30", &AdmobInterstitial::RequestInterstitial_hf_30);
    t.Op("RequestInterstitial_hf_20", &AdmobInterstitial::RequestInterstitial_hf_20);
    t.Op("RequestInterstitial_hf_10", &AdmobInterstitial::RequestInterstitial_hf_10);
    t.Op("RequestInterstitial_hf", &AdmobInterstitial::RequestInterstitial_hf);
    t.Op("RequestInterstitial_mf", &AdmobInterstitial::RequestInterstitial_mf);
    t.Op("RequestInterstitial_lf", &AdmobInterstitial::RequestInterstitial_lf);
}

void AdmobInterstitial::Fields(FieldVisitor& v) {
    TH_STATE(v, TestAds);
    TH_STATE(v, interstitialId_hf_50);
    TH_STATE(v, interstitialId_hf_40);
    TH_STATE(v, interstitialId_hf_30);
    TH_STATE(v, interstitialId_hf_20);
    TH_STATE(v, interstitialId_hf_10);
    TH_STATE(v, interstitialId_hf);
    TH_STATE(v, interstitialId_mf);
    TH_STATE(v, interstitialId_lf);
    TH_STATE(v, bool_interstitialId_hf_50);
    TH_STATE(v, bool_interstitialId_hf_40);
    TH_STATE(v, bool_interstitialId_hf_30);
    TH_STATE(v, bool_interstitialId_hf_20);
    TH_STATE(v, bool_interstitialId_hf_10);
    TH_STATE(v, bool_interstitialId_hf);
    TH_STATE(v, bool_interstitialId_mf);
    TH_STATE(v, bool_interstitialId_lf);
}

// Maps a rank to pointers into the component, so writing through a Floor changes the real flag and
// slot. Ranks run from the highest floor down, which makes rank + 1 the next fallback; anything
// outside 0 to 6 gives lf.
AdmobInterstitial::Floor AdmobInterstitial::At(int rank) {
    switch (rank) {
        case 0: return {&interstitialId_hf_50, &bool_interstitialId_hf_50, &interstitial_hf_50};
        case 1: return {&interstitialId_hf_40, &bool_interstitialId_hf_40, &interstitial_hf_40};
        case 2: return {&interstitialId_hf_30, &bool_interstitialId_hf_30, &interstitial_hf_30};
        case 3: return {&interstitialId_hf_20, &bool_interstitialId_hf_20, &interstitial_hf_20};
        case 4: return {&interstitialId_hf_10, &bool_interstitialId_hf_10, &interstitial_hf_10};
        case 5: return {&interstitialId_hf, &bool_interstitialId_hf, &interstitial_hf};
        case 6: return {&interstitialId_mf, &bool_interstitialId_mf, &interstitial_mf};
        default: return {&interstitialId_lf, &bool_interstitialId_lf, &interstitial_lf};
    }
}

// Tests only whether a slot has an object, not the loaded flag or CanShowAd. An advertisement that
// has been shown still counts while its handle remains in the slot.
bool AdmobInterstitial::AnySlotHoldsAd() const {
    for (const Handle<InterstitialAd>* slot :
         {&interstitial_hf_50, &interstitial_hf_40, &interstitial_hf_30, &interstitial_hf_20, &interstitial_hf_10,
          &interstitial_hf, &interstitial_mf, &interstitial_lf})
        if (slot->Get()) return true;
    return false;
}

void AdmobInterstitial::Request(int rank) {
    AdsSdk* sdk = GetEngine().GetService<AdsSdk>();
    if (!sdk) {
        GetEngine().LogError("AdmobInterstitial: no advertising network in this run");
        return;
    }
    const Floor f = At(rank);
    const std::string id = TestAds ? std::string(AdsSdk::kTestInterstitialId) : *f.id;
    // The old advertisement is released before the new request, and its flag drops with it, so the
    // rank does not count as loaded while the answer is pending.
    if (InterstitialAd* old = f.slot->Get()) {
        *f.loaded = false;
        old->Destroy();
        f.slot->Reset();
    }
    sdk->LoadInterstitialAd(
        id, AdRequest{},
        [self = Handle<AdmobInterstitial>(this), rank](InterstitialAd* ad, std::optional<AdError> error) {
            if (AdmobInterstitial* s = self.Get()) s->OnLoaded(rank, ad, error);
        });
    if (rank >= 1 && rank <= 5) GetEngine().LogError("Here");
}

void AdmobInterstitial::OnLoaded(int rank, InterstitialAd* ad, const std::optional<AdError>& error) {
    const Floor f = At(rank);
    if (ad && !error) {
        // A floor requested twice over keeps the later advertisement; the earlier one is released.
        if (InterstitialAd* previous = f.slot->Get(); previous && previous != ad) previous->Destroy();
        *f.slot = Handle<InterstitialAd>(ad);
        *f.loaded = true;
        kAdEvents.Attach(*ad, *this);
        // Success at the lowest floor means there is something to show, but if hf_50 is not loaded
        // the top is tried again later. A success at another rank ends the descent without queuing
        // anything.
        if (rank == 7 && !bool_interstitialId_hf_50) TopFloorReturn();
        return;
    }
    const std::string message = error ? error->message : std::string();
    if (rank <= 5) {
        GetEngine().LogError("Failed To Load: interstitial_hf" + message);
    } else if (rank == 6) {
        GetEngine().LogError("Failed To Load: interstitial_mf");
    } else {
        GetEngine().LogError("Failed To Load: interstitial_lf");
    }
    // For example, if rank 2 fails and rank 3 is not loaded, rank 3 is requested; if rank 3 is
    // loaded, the descent stops there. Ranks 5 and 6 differ in the second case: with the next rank
    // loaded and hf_50 not, they queue a return to the top.
    if (rank <= 4) {
        if (!*At(rank + 1).loaded) Request(rank + 1);
    } else if (rank <= 6) {
        if (!*At(rank + 1).loaded) {
            Request(rank + 1);
        } else if (!bool_interstitialId_hf_50) {
            TopFloorReturn();
        }
    } else {
        // There is no rank below lf, so its failure leads back to the top after the delay.
        bool_interstitialId_lf = false;
        TopFloorReturn();
    }
}

// Several events can ask for a restart close together; the pending check folds them into one
// request 10 seconds after the first.
void AdmobInterstitial::TopFloorReturn() {
    if (!IsInvoking("RequestInterstitial_hf_50")) Invoke("RequestInterstitial_hf_50", 10.0);
}

// The choice rests on the advertisement's own CanShowAd, not on the loaded flag. The flag is
// lowered before Show so that the waterfall may refill this rank, while the slot keeps the object
// until the rank is next requested or loaded. When no rank can be shown, the call shows nothing
// and requests hf_50 at once, without the 10-second wait.
void AdmobInterstitial::ShowInterstitial() {
    for (int rank = 0; rank < kFloors; ++rank) {
        const Floor f = At(rank);
        InterstitialAd* ad = f.slot->Get();
        if (ad && ad->CanShowAd()) {
            *f.loaded = false;
            ad->Show();
            return;
        }
    }
    Request(0);
}

}  // namespace th
