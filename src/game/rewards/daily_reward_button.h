// One day of the daily reward calendar: the button's reward type, day label and amount, and the
// icon and texts that show them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class Zell_DailyRewardButton : public Component {
    TH_COMPONENT(Zell_DailyRewardButton)
public:
    enum class _Reward : int32_t { Cash = 0, Diamond = 1, Special = 2 };
    enum class RewardDay : int32_t { Day1 = 0, Day2 = 1, Day3 = 2, Day4 = 3, Day5 = 4, Day6 = 5, Day7 = 6 };
    friend std::span<const std::string_view> EnumNames(_Reward);
    friend std::span<const std::string_view> EnumNames(RewardDay);

    // Designer settings
    _Reward _reward = _Reward::Cash;        // the reward type of the day
    RewardDay rewardDay = RewardDay::Day1;  // which day label the button shows
    int32_t rewardValue = 0;                // the amount paid
    Handle<Image> rewardIcon;               // shows the icon of the reward type
    Handle<Text> rewardText;                // shows the reward type and amount
    Handle<Text> dayText;                   // shows the day label

    // Writes the day label, the reward text and the icon (of the scheduler's `instance`).
    void UpdateButtonUI();

    static void Describe(TypeBuilder<Zell_DailyRewardButton>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
};

}  // namespace th
