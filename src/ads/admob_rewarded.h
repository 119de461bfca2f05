// The rewarded-video format: at most one rewarded video, loaded when the component starts and again
// after each use. Callers read `adisLoaded` first and, when it is true, call ShowRewardedVideo with
// a reward callback and a not-available callback.
#pragma once

#include <optional>
#include <string>

#include "platform/ads_sdk/ads_sdk.h"
#include "platform/engine/binding.h"
#include "platform/engine/object.h"

namespace th {

class AdmobRewarded : public Component {
    TH_COMPONENT(AdmobRewarded)
public:
    Handle<RewardedAd> rewardedAd;  // the slot: the loaded video, or empty
    bool adisLoaded = false;        // true from a successful load until the next request starts
    std::string rewardedId;         // live ad-unit identifier; copied in trimmed by the façade
    bool TestAds = false;           // requests use the network's test identifier for rewarded videos

    // Shows the loaded video if the network can show it; `rewardCallBack` then runs at most once,
    // when the player has earned the reward. Otherwise `videoNotAvailableCallBack` runs at once,
    // inside this call, and a new load starts. Either may be empty.
    void ShowRewardedVideo(const Callback& rewardCallBack, const Callback& videoNotAvailableCallBack);
    // Starts a load; the slot's previous video, if any, is released first.
    void RequestRewardedVideoAd();

    // The video's events, attached once to each loaded video.
    void HandleAdPaid(const AdValue& value);
    void HandleAdImpressionRecorded();
    void HandleAdClicked();
    void HandleAdFullScreenContentOpened();
    void HandleAdFullScreenContentClosed();
    void HandleAdFullScreenContentFailed(const AdError& error);

    static void Describe(TypeBuilder<AdmobRewarded>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override { RequestRewardedVideoAd(); }

private:
    void OnLoaded(RewardedAd* ad, const std::optional<AdError>& error);
    void AttachHandlers(RewardedAd& ad);
};

}  // namespace th
