/*
 * Keeps one video slot going round a cycle: a request empties the slot and asks the network for a
 * video, and OnLoaded either fills the slot or schedules a delayed request. A close or a failure
 * to open, reported through kAdEvents, leads back to the request, as does ShowRewardedVideo when
 * it has nothing to show. Showing a video does not itself clear adisLoaded; only the next request
 * does.
 */
#include "game/ads/rewarded.h"

#include <memory>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AdmobRewarded)

namespace {
void LoadNext(AdmobRewarded& format) { format.RequestRewardedVideoAd(); }
}  // namespace

const FullScreenAdEvents<AdmobRewarded> AdmobRewarded::kAdEvents{
    .name = "Rewarded ad",
    .closed = LoadNext,
    .failed = LoadNext,
};

void AdmobRewarded::Describe(TypeBuilder<AdmobRewarded>& t) {
    t.Op("RequestRewardedVideoAd", &AdmobRewarded::RequestRewardedVideoAd);
}

void AdmobRewarded::Fields(FieldVisitor& v) {
    TH_STATE(v, rewardedAd);
    TH_STATE(v, adisLoaded);
    TH_STATE(v, rewardedId);
    TH_STATE(v, TestAds);
}

void AdmobRewarded::RequestRewardedVideoAd() {
    CancelInvoke("RequestRewardedVideoAd");  // this load replaces a pending retry
    adisLoaded = false;
    const std::string id = TestAds ? std::string(AdsSdk::kTestRewardedId) : rewardedId;
    AdsSdk* sdk = GetEngine().GetService<AdsSdk>();
    // Destroy must come before Reset, because the handle is this component's only way to reach the
    // old video. On the first request the slot is empty and this is skipped.
    if (RewardedAd* old = rewardedAd.Get()) old->Destroy();
    rewardedAd.Reset();
    if (!sdk) {
        GetEngine().LogError("AdmobRewarded: no advertising network in this run");
        return;
    }
    GetEngine().Log("Loading the rewarded ad.");
    // The callback holds a handle, so an answer that arrives after this component has gone is
    // dropped instead of reaching a dead object.
    sdk->LoadRewardedAd(id, AdRequest{},
                        [self = Handle<AdmobRewarded>(this)](RewardedAd* ad, std::optional<AdError> error) {
                            if (AdmobRewarded* s = self.Get()) s->OnLoaded(ad, error);
                        });
}

void AdmobRewarded::OnLoaded(RewardedAd* ad, const std::optional<AdError>& error) {
    // An error counts as a failure even if an ad came with it; a missing ad without an error is
    // logged with an empty message.
    if (!ad || error) {
        GetEngine().LogError("Rewarded ad failed to load an ad with error : " +
                             (error ? error->message : std::string()));
        // Without a retry one failed load would leave the run without a video: try again later,
        // once for any number of failures in between.
        if (!IsInvoking("RequestRewardedVideoAd")) {
            GetEngine().Log("Rewarded ad: loading again in " + std::to_string(static_cast<int>(kRetrySeconds)) +
                            " seconds.");
            // The name must match the one given to IsInvoking above and to CancelInvoke in
            // RequestRewardedVideoAd, or retries would pile up.
            Invoke("RequestRewardedVideoAd", kRetrySeconds);
        }
        return;
    }
    GetEngine().Log("Rewarded ad loaded with response : " + ad->ResponseInfo());
    rewardedAd = Handle<RewardedAd>(ad);
    kAdEvents.Attach(*ad, *this);
    adisLoaded = true;
}

void AdmobRewarded::ShowRewardedVideo(const Callback& rewardCallBack, const Callback& videoNotAvailableCallBack) {
    if (RewardedAd* ad = rewardedAd.Get(); ad && ad->CanShowAd()) {
        // The reward of one show pays once, whatever the network reports afterwards.
        ad->Show([reward = rewardCallBack, paid = std::make_shared<bool>(false)](const Reward&) {
            // The flag is shared through a pointer, so copies of this callback see the same
            // payment and a repeated report stops here.
            if (*paid) return;
            *paid = true;
            if (reward) reward();
        });
        return;
    }
    // The caller is told first; the request then discards a video that is held but cannot be
    // shown.
    if (videoNotAvailableCallBack) videoNotAvailableCallBack();
    RequestRewardedVideoAd();
}

}  // namespace th
