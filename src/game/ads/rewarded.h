// The rewarded-video format: at most one rewarded video, loaded when the component starts and again
// after each use. Callers read `adisLoaded` first and, when it is true, call ShowRewardedVideo with
// a reward callback and a not-available callback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/binding.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "game/ads/full_screen_ad_events.h"
#include "game/progress/balance.h"
#include "sdk/ads_sdk.h"

namespace th {

class AdmobRewarded : public Component {
    TH_COMPONENT(AdmobRewarded)
public:
    Handle<RewardedAd> rewardedAd;  // the slot: the loaded video, or empty
    bool adisLoaded = false;        // true from a successful load until the next request starts
    std::string rewardedId;         // live ad-unit identifier; copied in trimmed by the façade
    bool TestAds = false;           // requests use the network's test identifier for rewarded videos

    static constexpr double kRetrySeconds = 30.0;  // a failed load is tried again this much later (game time)

    // Shows the loaded video if the network can show it; `rewardCallBack` then runs at most once,
    // when the player has earned the reward. Otherwise `videoNotAvailableCallBack` runs at once,
    // inside this call, and a new load starts. Either may be empty.
    void ShowRewardedVideo(const Callback& rewardCallBack, const Callback& videoNotAvailableCallBack);
    // Starts a load; the slot's previous video, if any, is released first. A load that fails is
    // tried again kRetrySeconds later (the delayed call of this name, pending once at most).
    void RequestRewardedVideoAd();

    // The video's events, attached once to each loaded video: "Rewarded ad ..." lines; a close and
    // a failure to open also start the next load.
    static const FullScreenAdEvents<AdmobRewarded> kAdEvents;

    static void Describe(TypeBuilder<AdmobRewarded>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override { RequestRewardedVideoAd(); }

private:
    void OnLoaded(RewardedAd* ad, const std::optional<AdError>& error);
};

// The reward callback of a rewarded video that pays coins (the menu's coin video, the double
// reward, the video coin offer). While `caller` lives, the reward is its own reward operation. Once
// the caller's scene has gone (a reward earned after the road into the next scene), nothing is
// called on it, but the `coins` offered are paid to the balance all the same and the coin display
// on screen is refreshed: an earned reward is never lost. The rewarded format runs the callback at
// most once per show.
template <class T>
Callback CoinRewardCallBack(T& caller, void (T::*reward)(), int32_t coins, std::string_view payer) {
    // The engine outlives every callback that its run's ad network holds.
    return [engine = &caller.GetEngine(), target = Handle<T>(&caller), reward, coins, payer = std::string(payer)] {
        if (T* t = target.Get()) {
            (t->*reward)();
            return;
        }
        engine->Log(payer + ": its scene has gone; the " + std::to_string(coins) + " coins are paid all the same");
        Balance::Coins(*engine).Credit(coins, payer);
        Balance::RefreshDisplay(*engine);
    };
}

}  // namespace th
