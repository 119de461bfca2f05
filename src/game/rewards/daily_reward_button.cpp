#include "game/rewards/daily_reward_button.h"

#include <array>
#include <string>

#include "engine/engine.h"
#include "game/rewards/daily_rewards.h"

namespace th {

TH_DEFINE_COMPONENT(Zell_DailyRewardButton)

namespace {
constexpr std::array<std::string_view, 3> kRewardNames = {"Cash", "Diamond", "Special"};
constexpr std::array<std::string_view, 7> kDayNames = {"Day1", "Day2", "Day3", "Day4", "Day5", "Day6", "Day7"};
constexpr std::array<std::string_view, 7> kDayLabels = {"Day 1", "Day 2", "Day 3", "Day 4", "Day 5", "Day 6", "Day 7"};
}  // namespace

std::span<const std::string_view> EnumNames(Zell_DailyRewardButton::_Reward) { return kRewardNames; }
std::span<const std::string_view> EnumNames(Zell_DailyRewardButton::RewardDay) { return kDayNames; }

void Zell_DailyRewardButton::Describe(TypeBuilder<Zell_DailyRewardButton>& t) {
    t.Op("UpdateButtonUI", &Zell_DailyRewardButton::UpdateButtonUI);
}

void Zell_DailyRewardButton::Fields(FieldVisitor& v) {
    TH_FIELD(v, _reward);
    TH_FIELD(v, rewardDay);
    TH_FIELD_IN(v, rewardValue, 0, kMostCoins);
    TH_FIELD(v, rewardIcon);
    TH_FIELD(v, rewardText);
    TH_FIELD(v, dayText);
}

void Zell_DailyRewardButton::Start() { UpdateButtonUI(); }

void Zell_DailyRewardButton::UpdateButtonUI() {
    // 1. The day label; a value outside Day1 … Day7 leaves the text as it is.
    const auto day = static_cast<int32_t>(rewardDay);
    if (day >= 0 && day < static_cast<int32_t>(kDayLabels.size())) {
        if (Text* t = dayText.Get()) t->text = kDayLabels[static_cast<size_t>(day)];
    }

    // 2. The reward text and the icon of the reward type; any other type leaves both as they are.
    const Zell_DailyRewards* scheduler = Zell_DailyRewards::instance.Get();
    const std::string* icon = nullptr;
    std::string_view label;
    switch (_reward) {
        case _Reward::Cash:
            label = "Cash: ";
            if (scheduler) icon = &scheduler->iconCashSprite;
            break;
        case _Reward::Diamond:
            label = "Diamond: ";
            if (scheduler) icon = &scheduler->iconDiamondSprite;
            break;
        case _Reward::Special:
            label = "Special: ";
            if (scheduler) icon = &scheduler->iconSpecialSprite;
            break;
        default: return;
    }
    if (Text* t = rewardText.Get()) t->text = std::string(label) + std::to_string(rewardValue);
    if (!scheduler) {
        // The icons belong to the scheduler; without one registered the icon stays as it is.
        GetEngine().LogError("Zell_DailyRewardButton " + GetObject().name +
                             ": no Zell_DailyRewards instance to take the reward icon from");
        return;
    }
    if (Image* image = rewardIcon.Get()) image->sprite = *icon;
}

}  // namespace th
