#include "game/ads/rewarded.h"

#include <memory>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AdmobRewarded)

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
    if (RewardedAd* old = rewardedAd.Get()) old->Destroy();
    rewardedAd.Reset();
    if (!sdk) {
        GetEngine().LogError("AdmobRewarded: no advertising network in this run");
        return;
    }
    GetEngine().Log("Loading the rewarded ad.");
    sdk->LoadRewardedAd(id, AdRequest{},
                        [self = Handle<AdmobRewarded>(this)](RewardedAd* ad, std::optional<AdError> error) {
                            if (AdmobRewarded* s = self.Get()) s->OnLoaded(ad, error);
                        });
}

void AdmobRewarded::OnLoaded(RewardedAd* ad, const std::optional<AdError>& error) {
    if (!ad || error) {
        GetEngine().LogError("Rewarded ad failed to load an ad with error : " + (error ? error->message : std::string()));
        // Without a retry one failed load would leave the run without a video: try again later,
        // once for any number of failures in between.
        if (!IsInvoking("RequestRewardedVideoAd")) {
            GetEngine().Log("Rewarded ad: loading again in " + std::to_string(static_cast<int>(kRetrySeconds)) + " seconds.");
            Invoke("RequestRewardedVideoAd", kRetrySeconds);
        }
        return;
    }
    GetEngine().Log("Rewarded ad loaded with response : " + ad->ResponseInfo());
    rewardedAd = Handle<RewardedAd>(ad);
    AttachHandlers(*ad);
    adisLoaded = true;
}

void AdmobRewarded::AttachHandlers(RewardedAd& ad) {
    const Handle<AdmobRewarded> self(this);
    ad.onAdPaid += [self](const AdValue& value) {
        if (AdmobRewarded* s = self.Get()) s->HandleAdPaid(value);
    };
    ad.onAdImpressionRecorded += [self] {
        if (AdmobRewarded* s = self.Get()) s->HandleAdImpressionRecorded();
    };
    ad.onAdClicked += [self] {
        if (AdmobRewarded* s = self.Get()) s->HandleAdClicked();
    };
    ad.onAdFullScreenContentOpened += [self] {
        if (AdmobRewarded* s = self.Get()) s->HandleAdFullScreenContentOpened();
    };
    ad.onAdFullScreenContentClosed += [self] {
        if (AdmobRewarded* s = self.Get()) s->HandleAdFullScreenContentClosed();
    };
    ad.onAdFullScreenContentFailed += [self](const AdError& error) {
        if (AdmobRewarded* s = self.Get()) s->HandleAdFullScreenContentFailed(error);
    };
}

void AdmobRewarded::HandleAdPaid(const AdValue& value) {
    GetEngine().Log("Rewarded ad paid " + std::to_string(value.value) + " " + value.currencyCode + ".");
}

void AdmobRewarded::HandleAdImpressionRecorded() { GetEngine().Log("Rewarded ad recorded an impression."); }

void AdmobRewarded::HandleAdClicked() { GetEngine().Log("Rewarded ad was clicked."); }

void AdmobRewarded::HandleAdFullScreenContentOpened() { GetEngine().Log("Rewarded ad full screen content opened."); }

void AdmobRewarded::HandleAdFullScreenContentClosed() {
    GetEngine().Log("Rewarded ad full screen content closed.");
    RequestRewardedVideoAd();
}

void AdmobRewarded::HandleAdFullScreenContentFailed(const AdError& error) {
    GetEngine().LogError("Rewarded ad failed to open full screen content with error : " + error.message);
    RequestRewardedVideoAd();
}

void AdmobRewarded::ShowRewardedVideo(const Callback& rewardCallBack, const Callback& videoNotAvailableCallBack) {
    if (RewardedAd* ad = rewardedAd.Get(); ad && ad->CanShowAd()) {
        // The reward of one show pays once, whatever the network reports afterwards.
        ad->Show([reward = rewardCallBack, paid = std::make_shared<bool>(false)](const Reward&) {
            if (*paid) return;
            *paid = true;
            if (reward) reward();
        });
        return;
    }
    if (videoNotAvailableCallBack) videoNotAvailableCallBack();
    RequestRewardedVideoAd();
}

}  // namespace th
