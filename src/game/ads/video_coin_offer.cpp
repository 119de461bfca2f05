/*
 * Turns a button press into a coin payout or a short notice. WatchVideoForReward takes a loaded
 * video from AdsManager and gives it both outcomes, EnableReward and AdsEnable; without a video it
 * shows the notice itself.
 */
#include "game/ads/video_coin_offer.h"

#include "engine/binding.h"
#include "engine/engine.h"
#include "game/ads/ads_manager.h"
#include "game/progress/balance.h"

namespace th {

TH_DEFINE_COMPONENT(VideoCoinOffer)

void VideoCoinOffer::Describe(TypeBuilder<VideoCoinOffer>& t) {
    t.Op("WatchVideoForReward", &VideoCoinOffer::WatchVideoForReward);
    t.Op("EnableReward", &VideoCoinOffer::EnableReward);
    t.Op("AdsEnable", &VideoCoinOffer::AdsEnable);
    t.Op("offPanel", &VideoCoinOffer::offPanel);
}

void VideoCoinOffer::WatchVideoForReward() {
    if (AdmobRewarded* rewarded = AdsManager::LoadedRewarded(GetEngine())) {
        // A loaded video may still not be showable, in which case AdsEnable runs inside this call.
        rewarded->ShowRewardedVideo(
            CoinRewardCallBack(*this, &VideoCoinOffer::EnableReward, kRewardCoins, "VideoCoinOffer"),
            BindCallback(*this, &VideoCoinOffer::AdsEnable));
        return;
    }
    if (GameObject* panel = adnotavailable.Get()) panel->SetActive(true);
    Invoke("offPanel", kNotAvailableSeconds);
}

void VideoCoinOffer::EnableReward() {
    // The same constant goes to CoinRewardCallBack, so the payout is 50 whether or not this
    // component still lives when the reward arrives.
    Balance::Coins(GetEngine()).Credit(kRewardCoins, "VideoCoinOffer");
    if (GameObject* panel = RewardPenal.Get()) panel->SetActive(true);
}

void VideoCoinOffer::AdsEnable() {
    if (GameObject* panel = adnotavailable.Get()) panel->SetActive(true);
    Invoke("offPanel", kNotAvailableSeconds);
}

void VideoCoinOffer::offPanel() {
    if (GameObject* panel = adnotavailable.Get()) panel->SetActive(false);
}

}  // namespace th
