#include "game/rewards/custom_reward_methods.h"

#include <cstdint>

#include "engine/engine.h"
#include "game/progress/balance.h"
#include "game/rewards/daily_reward_button.h"
#include "game/rewards/daily_rewards.h"

namespace th {

TH_DEFINE_COMPONENT(Zell_CustomRewardMethods)

void Zell_CustomRewardMethods::Describe(TypeBuilder<Zell_CustomRewardMethods>& t) {
    t.Op("GiveCashReward", &Zell_CustomRewardMethods::GiveCashReward);
    t.Op("GiveDiamondReward", &Zell_CustomRewardMethods::GiveDiamondReward);
    t.Op("GiveSpecialReward", &Zell_CustomRewardMethods::GiveSpecialReward);
}

void Zell_CustomRewardMethods::Fields(FieldVisitor& v) {
    TH_FIELD(v, cashRewardID);
    TH_FIELD(v, diamondRewardID);
    TH_FIELD(v, specialRewardID);
}

void Zell_CustomRewardMethods::GiveCashReward() { Pay(cashRewardID); }

void Zell_CustomRewardMethods::GiveDiamondReward() { Pay(diamondRewardID); }

void Zell_CustomRewardMethods::GiveSpecialReward() {
    // A special day grants nothing through the store; the scheduler still marks the day claimed
    // and moves the calendar on.
}

void Zell_CustomRewardMethods::Pay(const std::string& key) {
    Engine& engine = GetEngine();
    if (key.empty()) {
        engine.LogError("Zell_CustomRewardMethods " + GetObject().name + ": no reward key is set; nothing paid");
        return;
    }
    // 2. The day being claimed: the button at `nextRewardIndex` of the scheduler's day buttons.
    const Zell_DailyRewards* scheduler = Zell_DailyRewards::instance.Get();
    if (!scheduler) {
        engine.LogError("Zell_CustomRewardMethods: no Zell_DailyRewards instance; nothing paid");
        return;
    }
    const int32_t index = scheduler->nextRewardIndex;
    if (index < 0 || static_cast<size_t>(index) >= scheduler->rewardsButton.size()) {
        engine.LogError("Zell_CustomRewardMethods: day index " + std::to_string(index) + " is outside the " +
                        std::to_string(scheduler->rewardsButton.size()) + " day buttons; nothing paid");
        return;
    }
    const Button* button = scheduler->rewardsButton[static_cast<size_t>(index)].Get();
    const Zell_DailyRewardButton* day = button ? button->GetObject().GetComponent<Zell_DailyRewardButton>() : nullptr;
    if (!day) {
        engine.LogError("Zell_CustomRewardMethods: day button " + std::to_string(index) +
                        " has no Zell_DailyRewardButton; nothing paid");
        return;
    }
    // 3. The balance under the key rises by the amount, and the coin display on screen shows it.
    Balance(engine, key).Credit(day->rewardValue, "Zell_CustomRewardMethods");
    Balance::RefreshDisplay(engine);
}

}  // namespace th
