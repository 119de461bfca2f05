// The video coin offer: a button that pays 50 coins for a watched rewarded video, with the reward
// panel shown after the payout and the "no video available" panel shown for 3 seconds otherwise.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/run_static.h"

namespace th {

class VideoCoinOffer : public Component {
    TH_COMPONENT(VideoCoinOffer)
public:
    static inline RunHandle<VideoCoinOffer> instance;  // set when the offer starts; nothing reads it

    static constexpr int32_t kRewardCoins = 50;
    static constexpr double kNotAvailableSeconds = 3.0;

    Handle<GameObject> RewardPenal;     // the reward panel shown after the video has paid
    Handle<GameObject> adnotavailable;  // the panel that tells the player no video is available

    // Button operations.
    void WatchVideoForReward();
    void EnableReward();  // "Coins" + 50, then the reward panel
    void AdsEnable();     // the not-available panel, hidden again 3 seconds later
    void offPanel();      // hides the not-available panel (the delayed call "offPanel")

    static void Describe(TypeBuilder<VideoCoinOffer>& t);
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, RewardPenal);
        TH_FIELD(v, adnotavailable);
    }

protected:
    void Start() override { instance = Handle<VideoCoinOffer>(this); }
};

}  // namespace th
