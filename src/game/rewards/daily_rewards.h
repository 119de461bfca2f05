// The daily reward scheduler: decides when the next day of the calendar may be claimed, keeps the
// claim times and the next day's index in the store, shows the calendar when a reward is due, runs
// the countdown line and hands each claim to the payouts. It lives outside the calendar panel, so
// that it keeps checking while the panel is hidden; other code reaches it through `instance`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"

namespace th {

class Zell_CustomRewardMethods;

class Zell_DailyRewards : public Component {
    TH_COMPONENT(Zell_DailyRewards)
public:
    static inline RunHandle<Zell_DailyRewards> instance;  // set every time the scheduler becomes enabled

    // Reward UI
    Handle<GameObject> rewardsCanvas;        // the calendar panel
    Handle<GameObject> remainingTimeObject;  // the countdown group, shown while waiting
    Handle<GameObject> claimButton;          // the claim button, shown while a reward is due
    // Rewards Images (sprites are named)
    std::string iconCashSprite;
    std::string iconDiamondSprite;
    std::string iconSpecialSprite;
    // Rewards Methods
    Handle<Zell_CustomRewardMethods> rewardMethods;
    // Rewards Buttons: the day buttons in calendar order; the length of the cycle
    std::vector<Handle<Button>> rewardsButton;
    Handle<Text> Timer;  // the countdown line

    std::string timecounter;           // the last countdown text, "hh:mm:ss"
    double nextRewardDelay = 23.0;     // hours after a claim at which the next reward falls due
    float checkForRewardDelay = 2.0f;  // seconds of scaled time between two due-checks
    int32_t nextRewardIndex = 0;       // index into rewardsButton of the day to claim next
    bool isRewardReady = false;        // a reward is due and not yet claimed
    double NextRewardTime = 0;         // local seconds since 1970 that the countdown runs to

    // Operations
    void OpenDailyRewards();
    void CloseDailyRewards();
    void ClaimReward();
    void ActivateReward();
    void DeactivateReward();
    void UpdateRewardUI();
    void ScheduleTime();  // every frame
    void Initialize();    // on first activation
    Routine CheckForRewards();

    static void Describe(TypeBuilder<Zell_DailyRewards>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    // The day index to use for a claim: `nextRewardIndex` when it names a day button; otherwise a
    // logged error and day 0 (the first day). -1 when the calendar has no day buttons.
    int32_t SafeDayIndex();
    void ColourDay(Button& button, bool enabled);

    bool hasNextRewardTime_ = false;     // NextRewardTime holds a time read back from the store
    bool reportedBadClaimTime_ = false;  // the unreadable claim time has been logged
    bool reportedDayButtons_ = false;    // faulty day buttons have been logged since Initialize
};

}  // namespace th
