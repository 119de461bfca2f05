// The daily reward calendar on a hand-built menu scene: the date-time text, the due-checks and the
// countdown on the device's local clock, claims and payouts, the day buttons' labels, stored data
// that cannot be trusted, and the countdown's frame cost.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "engine/ui/widgets.h"
#include "game/progress/keys.h"
#include "game/rewards/custom_reward_methods.h"
#include "game/rewards/daily_reward_button.h"
#include "game/rewards/daily_rewards.h"
#include "game/rewards/date_time_text.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

using Reward = Zell_DailyRewardButton::_Reward;
using Day = Zell_DailyRewardButton::RewardDay;

constexpr std::string_view kDiamondKey = "Diamonds";  // the designer's diamond balance in this scene
constexpr Color kUntouched{0, 0, 0, 0};               // what the day elements start with
// With a claim at ten, the next reward falls due at 09:00 the next day, 23 hours on, while the
// countdown ends at 10:00, 24 hours on.
constexpr LocalDateTime kClaimMorning{2026, 12, 23, 10, 0, 0};

int64_t Seconds(const LocalDateTime& t) { return ToEpochSeconds(t); }

// One day button of the hand-built calendar.
struct DaySpec {
    Reward reward = Reward::Cash;
    Day day = Day::Day1;
    int32_t value = 0;
    bool withDayComponent = true;  // false: a bare button without Zell_DailyRewardButton
    bool missing = false;          // true: an empty slot in the day list
};

// An ordinary week, where the stored index is the day number less one. Several tests count on its
// values: 100 and 150 cash for the first two days and 5 diamonds for the fourth.
std::vector<DaySpec> Week() {
    return {{Reward::Cash, Day::Day1, 100},  {Reward::Cash, Day::Day2, 150}, {Reward::Cash, Day::Day3, 250},
            {Reward::Diamond, Day::Day4, 5}, {Reward::Cash, Day::Day5, 400}, {Reward::Diamond, Day::Day6, 10},
            {Reward::Special, Day::Day7, 1}};
}

// Writes a component's field found by its name. The pointer has no type and the cast checks
// nothing, so T must be exactly the field's type; that is why the calls in Build pass std::string
// objects. An unknown name fails and returns before the write, but the test itself goes on.
template <class T>
void SetField(Component& c, std::string_view name, T value) {
    FieldFinder finder(name);
    c.Fields(finder);
    ASSERT_TRUE(finder.found) << name;
    *static_cast<T*>(finder.result.ptr) = std::move(value);
}

// Tests set the clock and the stored values first and then call Launch, which builds the scene and
// fills in the pointers below. The objects behind those pointers belong to the engine, so after
// Fresh they must not be used until the next Launch.
class DailyRewards : public ::testing::Test {
protected:
    DailyRewards() { Fresh(); }

    // A new store and engine: a fresh installation on the same device.
    void Fresh() {
        // The old engine refers to the old store, so it has to go before the store is replaced.
        engine.reset();
        store = std::make_unique<PreferenceStore>();
        engine = std::make_unique<Engine>(device, *store, 1);
        engine->SetEventSink([this](const EngineEvent& e) {
            if (e.kind == "error") errors.emplace_back(e.text);
        });
        errors.clear();
        // Build appends to this list, and the old entries point into the engine that is gone.
        days.clear();
    }

    // Builds the menu scene with the calendar and runs its first frame.
    void Launch(std::vector<DaySpec> plan = Week()) {
        // The plan is captured by value, so the scene builder keeps a list of its own for whenever
        // it is run.
        engine->SetBuildList({SceneDef{"MainMenu", [this, plan](Engine& e, Scene&) { Build(e, plan); }}});
        engine->Launch("MainMenu");
        Frames(1);
    }

    // Adds one entry to days for each entry of the plan, bare and missing ones included, so
    // days[i] and plan[i] are the same calendar slot.
    void Build(Engine& e, const std::vector<DaySpec>& plan) {
        GameObject& host = e.CreateObject("DailyRewards");
        rewards = &host.AddComponent<Zell_DailyRewards>();
        methods = &host.AddComponent<Zell_CustomRewardMethods>();
        SetField(*methods, "cashRewardID", std::string(keys::Coins));
        SetField(*methods, "diamondRewardID", std::string(kDiamondKey));
        SetField(*methods, "specialRewardID", std::string("SpecialRewards"));

        canvas = &e.CreateObject("RewardsCanvas");
        remaining = &e.CreateObject("RemainingTime");
        remaining->SetParent(canvas);
        GameObject& timerObject = e.CreateObject("Timer");
        timerObject.SetParent(remaining);
        timer = &timerObject.AddComponent<Text>();
        claim = &e.CreateObject("ClaimButton");
        claim->SetParent(canvas);
        // The buttons call the component's methods by name, so a click in a test goes through the
        // same event list as a click in the game.
        claim->AddComponent<Button>().onClick.Add(*rewards, "ClaimReward");
        GameObject& close = e.CreateObject("CloseButton");
        close.SetParent(canvas);
        closeButton = &close.AddComponent<Button>();
        closeButton->onClick.Add(*rewards, "CloseDailyRewards");

        for (size_t i = 0; i < plan.size(); ++i) {
            const DaySpec& d = plan[i];
            if (d.missing) {
                // An empty handle keeps the slot, so the days after it keep their index.
                rewards->rewardsButton.emplace_back();
                days.push_back({});
                continue;
            }
            GameObject& object = e.CreateObject("Day" + std::to_string(i + 1));
            object.SetParent(canvas);
            Button& button = object.AddComponent<Button>();
            // Day 1 gets 0.1, day 2 gets 0.2 and so on, so a colour taken from the wrong button
            // shows up in ExpectColours.
            const float tint = 0.1f * static_cast<float>(i + 1);  // every button has colours of its own
            button.colors.normalColor = Color{1.0f, tint, 0.0f, 1.0f};
            button.colors.disabledColor = Color{0.3f, tint, 0.0f, 0.5f};
            // Starting from true means that a false seen later was set by the calendar.
            button.interactable = true;
            // A bare day keeps just its button. Its other pointers stay null, so ExpectColours
            // must not be called for it.
            DayParts parts{&button, nullptr, nullptr, nullptr, nullptr};
            if (d.withDayComponent) {
                auto& day = object.AddComponent<Zell_DailyRewardButton>();
                day._reward = d.reward;
                day.rewardDay = d.day;
                day.rewardValue = d.value;
                auto part = [&](const char* name) -> GameObject& {
                    GameObject& o = e.CreateObject(name);
                    o.SetParent(&object);
                    return o;
                };
                Image& icon = part("Icon").AddComponent<Image>();
                Text& rewardText = part("RewardText").AddComponent<Text>();
                Text& dayText = part("DayText").AddComponent<Text>();
                // Marker values: a test that still finds them knows that nothing was written to
                // the element.
                icon.sprite = "unset";
                rewardText.text = dayText.text = "unset";
                icon.color = rewardText.color = dayText.color = kUntouched;
                day.rewardIcon = &icon;
                day.rewardText = &rewardText;
                day.dayText = &dayText;
                parts = {&button, &day, &icon, &rewardText, &dayText};
            }
            rewards->rewardsButton.emplace_back(&button);
            days.push_back(parts);
        }
        canvas->SetActive(false);  // the calendar panel starts hidden

        // The component gets its references only after all objects exist, but still before Launch
        // runs the first frame.
        rewards->rewardsCanvas = canvas;
        rewards->remainingTimeObject = remaining;
        rewards->claimButton = claim;
        rewards->iconCashSprite = "icon_cash";
        rewards->iconDiamondSprite = "icon_diamond";
        rewards->iconSpecialSprite = "icon_special";
        rewards->rewardMethods = methods;
        rewards->Timer = timer;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0 / 60.0);
    }
    // Adding a half rounds to the nearest frame. Without it, a product such as 2.1 * 60 that came
    // out just under 126 would lose a frame.
    void RunSeconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    // Sets the local clock to `seconds` since 1970 (fractions included) without running a frame.
    void ClockAt(double seconds) {
        // Rounding down keeps the remainder between 0 and 1 for times before 1970 too: -0.5
        // becomes second -1 plus a shift of 0.5. The split is needed because a LocalDateTime holds
        // whole seconds.
        const double whole = std::floor(seconds);
        device.SetClock(FromEpochSeconds(static_cast<int64_t>(whole)));
        if (seconds != whole) device.ShiftClock(seconds - whole);
    }

    // Stores a claim made at `t`, as the game writes it.
    void StoreClaim(const LocalDateTime& t) {
        // The day index is left alone, so a test that wants a later day stores it separately.
        store->SetString(keys::Reward_Claim_Datetime, date_time_text::Format(Seconds(t)));
        store->SetString(keys::NextReward_Datetime, date_time_text::Format(Seconds(t) + 86400));
    }

    void Claim() { claim->GetComponent<Button>()->Click(); }

    std::vector<bool> Interactable() const {
        std::vector<bool> out;
        // A missing slot counts as not interactable.
        for (const auto& d : days) out.push_back(d.button && d.button->interactable);
        return out;
    }
    // Day i's three elements carry its button's normal (true) or disabled (false) colour.
    void ExpectColours(size_t i, bool normal) const {
        const DayParts& d = days[i];
        // The expected colour comes from the button itself, so the check holds whatever tint Build
        // gave it.
        const Color want = normal ? d.button->colors.normalColor : d.button->colors.disabledColor;
        EXPECT_EQ(d.icon->color, want) << "icon of day " << i;
        EXPECT_EQ(d.rewardText->color, want) << "reward text of day " << i;
        EXPECT_EQ(d.dayText->color, want) << "day text of day " << i;
    }
    // Counts matching lines instead of just finding one, so a test can demand that a fault is
    // reported once and not again at each check.
    int ErrorsWith(std::string_view part) const {
        int n = 0;
        for (const auto& e : errors) n += e.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    bool Shown(const GameObject* o) const { return o->ActiveSelf(); }

    struct DayParts {
        Button* button;
        Zell_DailyRewardButton* day;
        Image* icon;
        Text* rewardText;
        Text* dayText;
    };

    Device device;
    std::unique_ptr<PreferenceStore> store;
    std::vector<std::string> errors;
    Zell_DailyRewards* rewards = nullptr;
    Zell_CustomRewardMethods* methods = nullptr;
    GameObject* canvas = nullptr;
    GameObject* remaining = nullptr;
    GameObject* claim = nullptr;
    Button* closeButton = nullptr;
    Text* timer = nullptr;
    // Entry i is calendar day i + 1.
    std::vector<DayParts> days;
    std::unique_ptr<Engine> engine;  // last: goes first
};

// ---- the date-time text ---------------------------------------------------------------------------

TEST(DateTimeText, WritesEveryTimeInOneFormAndReadsItBackToTheSecond) {
    const struct {
        LocalDateTime time;
        std::string_view text;
    } cases[] = {
        {{2026, 12, 23, 10, 0, 0}, "2026-12-23 10:00:00"},
        {{2028, 2, 29, 23, 59, 59}, "2028-02-29 23:59:59"},   // leap day
        {{2000, 2, 29, 0, 0, 1}, "2000-02-29 00:00:01"},      // leap day of a century divisible by 400
        {{2026, 12, 31, 23, 59, 59}, "2026-12-31 23:59:59"},  // the last second of a year
        {{2027, 1, 1, 0, 0, 0}, "2027-01-01 00:00:00"},       // and the next one
        {{1970, 1, 1, 0, 0, 0}, "1970-01-01 00:00:00"},
        {{1969, 12, 31, 23, 59, 59}, "1969-12-31 23:59:59"},  // before 1970: negative seconds
        {{1, 1, 1, 0, 0, 0}, "0001-01-01 00:00:00"},
        {{9999, 12, 31, 23, 59, 59}, "9999-12-31 23:59:59"},
    };
    // Each case goes both ways, so the text and the seconds have to agree exactly. The time before
    // 1970 is second -1, where a division that rounds toward zero would pick the wrong day.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int64_t seconds = ToEpochSeconds(c.time);
        EXPECT_EQ(date_time_text::Format(seconds), c.text);
        EXPECT_EQ(date_time_text::Parse(c.text), std::optional<int64_t>(seconds));
    }
    // The year's end in seconds: one second after 23:59:59 is the next year's first.
    EXPECT_EQ(date_time_text::Format(ToEpochSeconds({2026, 12, 31, 23, 59, 59}) + 1), "2027-01-01 00:00:00");
    // A claim plus one day across a leap day.
    EXPECT_EQ(date_time_text::Format(ToEpochSeconds({2028, 2, 28, 10, 0, 0}) + 86400), "2028-02-29 10:00:00");
}

TEST(DateTimeText, ReadsNothingFromAnyOtherText) {
    using namespace std::string_view_literals;
    // Many of these have the right length of 19 characters and just one wrong place, so a length
    // check alone would let them through. The sv suffix keeps the zero character as part of its
    // text; as a plain literal it would end one character earlier.
    const std::string_view cases[] = {
        "",
        "2026-12-23",
        "2026-12-23 10:00",
        "2026-12-23T10:00:00",
        " 2026-12-23 10:00:00",
        "2026-12-23 10:00:00 ",
        "2026-12-23 10:00:00.5",
        "2026-12-23  10:00:0",
        "2026/12/23 10:00:00",
        "12/23/2026 10:00:00",
        "2026-1-23 10:00:00 ",
        "+026-12-23 10:00:00",
        "2026-12-23 1a:00:00",
        "2026-12-23 10:00:0\0"sv,
        "0000-01-01 00:00:00",  // year 0 does not exist
        "2026-00-10 10:00:00",
        "2026-13-01 10:00:00",
        "2026-12-00 10:00:00",
        "2026-12-32 10:00:00",
        "2026-04-31 10:00:00",
        "2026-02-29 10:00:00",  // 2026 is no leap year
        "2100-02-29 10:00:00",  // nor is 2100
        "2026-12-23 24:00:00",
        "2026-12-23 10:60:00",
        "2026-12-23 10:00:60",
    };
    for (const auto text : cases) {
        SCOPED_TRACE(std::string(text));
        // The answer has to be empty and not 0, because 0 is a valid time, the start of 1970.
        EXPECT_EQ(date_time_text::Parse(text), std::nullopt);
    }
}

// ---- due-checks, claims and the countdown ------------------------------------------------------

TEST_F(DailyRewards, FreshInstallShowsTheCalendarWithDayOneAndWritesNoCountdown) {
    device.SetClock(kClaimMorning);
    Launch();
    // Longer than the two seconds between checks, so the state has to survive a repeated check and
    // not just the first.
    RunSeconds(3);
    EXPECT_EQ(Zell_DailyRewards::instance.Get(), rewards);
    EXPECT_TRUE(rewards->isRewardReady);
    EXPECT_TRUE(Shown(canvas));
    EXPECT_TRUE(Shown(claim));
    EXPECT_FALSE(Shown(remaining));
    EXPECT_EQ(Interactable(), (std::vector<bool>{true, false, false, false, false, false, false}));
    ExpectColours(0, true);
    for (size_t i = 1; i < days.size(); ++i) ExpectColours(i, false);
    // Without a stored next time there is nothing to count down to, and both texts stay empty.
    EXPECT_EQ(timer->text, "");
    EXPECT_EQ(rewards->timecounter, "");
    // Showing a due reward stores nothing; the two times are written by a claim.
    EXPECT_FALSE(store->HasKey(keys::Reward_Claim_Datetime));
    EXPECT_FALSE(store->HasKey(keys::NextReward_Datetime));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(DailyRewards, InstanceIsTheSchedulerEnabledLast) {
    Launch();
    ASSERT_EQ(Zell_DailyRewards::instance.Get(), rewards);
    // Cleared by hand, so that only the enabling below can have set it again.
    Zell_DailyRewards::instance = Handle<Zell_DailyRewards>();
    rewards->GetObject().SetActive(false);
    rewards->GetObject().SetActive(true);
    EXPECT_EQ(Zell_DailyRewards::instance.Get(), rewards) << "set again by enabling, not only on the first start";
}

TEST_F(DailyRewards, AClaimAtTenStoresBothTimesAndTheNextRewardFallsDueAtNineTheNextDay) {
    device.SetClock(kClaimMorning);
    Launch();
    Claim();
    EXPECT_EQ(store->GetString(keys::Reward_Claim_Datetime), "2026-12-23 10:00:00");
    EXPECT_EQ(store->GetString(keys::NextReward_Datetime), "2026-12-24 10:00:00");
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 1);
    // The same moment as the stored text, kept as seconds since 1970 for the countdown.
    EXPECT_EQ(rewards->NextRewardTime, static_cast<double>(Seconds({2026, 12, 24, 10, 0, 0})));
    EXPECT_EQ(store->GetInt(keys::Coins), 100);  // day 1 pays 100 cash
    EXPECT_FALSE(rewards->isRewardReady);
    EXPECT_FALSE(Shown(claim));
    EXPECT_TRUE(Shown(remaining));
    // After a claim no day can be pressed, not even the next one, until it falls due.
    EXPECT_EQ(Interactable(), std::vector<bool>(7, false));
    for (size_t i = 0; i < days.size(); ++i) ExpectColours(i, false);
    Frames(1);
    // One frame after the claim 86399.98 seconds are left, and the fraction is dropped.
    EXPECT_EQ(timer->text, "Next Reward: 23:59:59");

    // Ten seconds before 09:00 and over the following checks it keeps waiting.
    device.SetClock({2026, 12, 24, 8, 59, 50});
    // The clock reaches 08:59:52.5, still short of 23 hours, and with two seconds between checks
    // at least one has run on the way.
    RunSeconds(2.5);
    EXPECT_FALSE(rewards->isRewardReady);
    EXPECT_FALSE(Shown(claim));

    // At 09:00:00 the countdown reads one hour, and the next check makes day 2 due.
    device.SetClock({2026, 12, 24, 9, 0, 0});
    // Called directly, so the text is made for exactly 09:00:00; a frame would move the clock on
    // first.
    rewards->ScheduleTime();
    EXPECT_EQ(rewards->timecounter, "01:00:00");
    EXPECT_EQ(timer->text, "Next Reward: 01:00:00");
    int frames = 0;
    // The cap of 200 frames ends the loop if the reward never falls due. The bound below is one
    // interval of 120 frames and one frame more.
    while (!rewards->isRewardReady && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_LE(frames, 121) << "due within one check interval";
    EXPECT_TRUE(Shown(claim));
    EXPECT_FALSE(Shown(remaining));
    EXPECT_TRUE(Shown(canvas));
    // The first day stays off once it is claimed; only the day at the stored index comes on.
    EXPECT_EQ(Interactable(), (std::vector<bool>{false, true, false, false, false, false, false}));
    ExpectColours(1, true);
}

TEST_F(DailyRewards, TheRewardFallsDueAtTwentyThreeHoursWhileTheCountdownRunsToTwentyFour) {
    // Each check runs at an exact moment after a claim at 10:00:00 (day 2 is next).
    StoreClaim(kClaimMorning);
    store->SetInt(keys::Next_Reward_Index, 1);
    device.SetClock(kClaimMorning);
    Launch();
    // The countdown shows 86400 less the seconds since the claim: 86400 - 82764 = 3636, or
    // 01:00:36. Half a second short of 23 hours leaves 3600.5, shown as 01:00:00 though the reward
    // is not due yet. With the clock an hour before the claim 90000 are left, and the whole day in
    // them is dropped. Two days later the difference is a whole day, which shows as zero.
    const struct {
        const char* name;
        double sinceClaim;  // seconds
        bool due;
        std::string_view countdown;
    } cases[] = {
        {"22.99 hours", 82764, false, "01:00:36"},
        {"exactly 23 hours", 23 * 3600, true, "01:00:00"},
        {"half a second short", 23 * 3600 - 0.5, false, "01:00:00"},
        {"one second past", 23 * 3600 + 1, true, "00:59:59"},
        {"clock set back an hour before the claim", -3600, false, "01:00:00"},
        {"two days later", 48 * 3600, true, "00:00:00"},
        {"one second short", 23 * 3600 - 1, false, "01:00:01"},
    };
    // Due and waiting cases alternate at the start, so a check has to undo what the one before it
    // showed as well as set its own state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockAt(static_cast<double>(Seconds(kClaimMorning)) + c.sinceClaim);
        // Starting the component again saves waiting up to two seconds, in which the clock would
        // move away from the exact moment.
        rewards->Initialize();  // its first check runs now
        rewards->ScheduleTime();
        EXPECT_EQ(rewards->isRewardReady, c.due);
        EXPECT_EQ(Shown(claim), c.due);
        EXPECT_EQ(Shown(remaining), !c.due);
        EXPECT_EQ(Interactable()[1], c.due);
        ExpectColours(1, c.due);
        EXPECT_EQ(rewards->timecounter, c.countdown);
    }
}

TEST_F(DailyRewards, TheCountdownDropsWholeDaysAndNeverShowsASign) {
    device.SetClock(kClaimMorning);
    Launch();
    Claim();
    const double next = rewards->NextRewardTime;
    // The text shows the size of the difference without its sign, its whole days and its fraction.
    // 49 hours and 61 seconds before the end are two days, one hour, one minute and one second, so
    // 01:01:01 is shown; 59.25 seconds show as 59.
    const struct {
        double fromEnd;  // seconds of local now after the countdown's end
        std::string_view text;
    } cases[] = {
        {-26 * 3600, "02:00:00"},  // 26 hours to go: the whole day is dropped
        {-86399, "23:59:59"},     {-3600, "01:00:00"},
        {-59.25, "00:00:59"},     {-0.5, "00:00:00"},
        {0, "00:00:00"},          {0.5, "00:00:00"},
        {1, "00:00:01"},          {3661, "01:01:01"},
        {25 * 3600, "01:00:00"},  {-49 * 3600 - 61, "01:01:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromEnd);
        // No frame runs between setting the clock and making the text, so the fractions reach
        // ScheduleTime unchanged.
        ClockAt(next + c.fromEnd);
        rewards->ScheduleTime();
        EXPECT_EQ(rewards->timecounter, c.text);
        EXPECT_EQ(timer->text, "Next Reward: " + std::string(c.text));
    }
}

TEST_F(DailyRewards, PastItsEndTheCountdownCountsUpAgainFromZero) {
    device.SetClock(kClaimMorning);
    Launch();
    Claim();
    // By this time 23 hours are long over, so a check makes the reward due during the run below.
    // The text goes on changing after that.
    ClockAt(rewards->NextRewardTime - 1.5);
    std::vector<std::string> shown;
    // Four seconds, from 1.5 before the end to 2.5 after it. Zero stays for two seconds, as
    // everything less than a second away on either side is cut to 0.
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        // Only changes are kept, which turns 240 frames into the order of the texts.
        if (shown.empty() || shown.back() != timer->text) shown.push_back(timer->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Next Reward: 00:00:01", "Next Reward: 00:00:00",
                                               "Next Reward: 00:00:01", "Next Reward: 00:00:02"}));
}

TEST_F(DailyRewards, ClosingTheCalendarWhileARewardIsDueBringsItBackWithinTwoSeconds) {
    Launch();
    ASSERT_TRUE(Shown(canvas));
    closeButton->Click();
    EXPECT_FALSE(Shown(canvas));
    int frames = 0;
    // The closed canvas is opened again by the due-check, not by the closing itself. The lower
    // bound of 60 frames tells the two apart, and the upper one is a single two-second interval
    // plus a frame.
    while (!Shown(canvas) && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 60) << "closed until the next check";
    EXPECT_LE(frames, 121) << "shown again by the next check";
    EXPECT_TRUE(Shown(claim));

    // Once claimed, a closed calendar stays closed.
    Claim();
    closeButton->Click();
    // Three check intervals: a check that finds nothing due leaves the canvas as the player left
    // it.
    RunSeconds(6);
    EXPECT_FALSE(Shown(canvas));
    rewards->OpenDailyRewards();
    EXPECT_TRUE(Shown(canvas));
    EXPECT_TRUE(Shown(remaining));
}

TEST_F(DailyRewards, TheLastDayWrapsToTheFirst) {
    // Index 6 is the seventh day. The claim moves it to (6 + 1) % 7 = 0.
    store->SetInt(keys::Next_Reward_Index, 6);
    device.SetClock(kClaimMorning);
    Launch();
    EXPECT_EQ(Interactable(), (std::vector<bool>{false, false, false, false, false, false, true}));
    Claim();  // day 7: a special day
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 0);
    EXPECT_EQ(rewards->nextRewardIndex, 0);
    EXPECT_FALSE(days[6].button->interactable);
    ExpectColours(6, false);

    device.SetClock({2026, 12, 24, 9, 0, 0});
    // Slightly more than one check interval, starting exactly 23 hours after the claim.
    RunSeconds(2.1);
    EXPECT_TRUE(rewards->isRewardReady);
    EXPECT_EQ(Interactable(), (std::vector<bool>{true, false, false, false, false, false, false}));
    Claim();
    // Just the first day's 100, so the special day before it added no coins.
    EXPECT_EQ(store->GetInt(keys::Coins), 100);
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 1);
}

// ---- day buttons and payouts ---------------------------------------------------------------------

TEST_F(DailyRewards, DayButtonsShowTheirDayTheirRewardAndItsIcon) {
    // The day numbers do not follow the slots, so the text must come from the button's own
    // rewardDay. The day and the reward are judged separately: the last case has an unknown reward
    // and still gets its day text.
    const struct {
        DaySpec plan;
        std::string_view day, reward, icon;
    } cases[] = {
        {{Reward::Cash, Day::Day3, 250}, "Day 3", "Cash: 250", "icon_cash"},
        {{Reward::Diamond, Day::Day1, 5}, "Day 1", "Diamond: 5", "icon_diamond"},
        {{Reward::Special, Day::Day7, 1}, "Day 7", "Special: 1", "icon_special"},
        {{Reward::Cash, Day::Day6, 0}, "Day 6", "Cash: 0", "icon_cash"},
        // Values outside the two enumerations leave their texts and the icon as they were.
        {{static_cast<Reward>(3), static_cast<Day>(7), 9}, "unset", "unset", "unset"},
        {{static_cast<Reward>(-1), Day::Day2, 9}, "Day 2", "unset", "unset"},
    };
    std::vector<DaySpec> plan;
    for (const auto& c : cases) plan.push_back(c.plan);
    Launch(plan);
    Frames(2);  // the buttons start once the calendar is shown
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(days[i].dayText->text, cases[i].day);
        EXPECT_EQ(days[i].rewardText->text, cases[i].reward);
        EXPECT_EQ(days[i].icon->sprite, cases[i].icon);
    }
}

TEST_F(DailyRewards, AClaimPaysTheDayToTheKeyOfItsTypeAfterTheTimesAndBeforeTheIndex) {
    Launch();
    std::vector<std::string> written;
    store->SetWriteObserver([&](std::string_view key, const StoreValue&) { written.emplace_back(key); });
    const std::string claimKey(keys::Reward_Claim_Datetime), nextKey(keys::NextReward_Datetime),
        indexKey(keys::Next_Reward_Index), coins(keys::Coins), diamonds(kDiamondKey);
    // The index counts from 0, so index 2 is the third day and turns 1000 coins into 1250. A
    // special day writes the two times and the index but no balance.
    const struct {
        const char* name;
        int32_t index;
        int32_t coins, diamonds;  // after the claim, from 1000 coins and 7 diamonds
        std::vector<std::string> writes;
    } cases[] = {
        {"Day 3, cash 250", 2, 1250, 7, {claimKey, nextKey, coins, indexKey}},
        {"Day 4, diamond 5", 3, 1000, 12, {claimKey, nextKey, diamonds, indexKey}},
        {"Day 7, special", 6, 1000, 7, {claimKey, nextKey, indexKey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->SetInt(keys::Coins, 1000);
        store->SetInt(kDiamondKey, 7);
        store->SetInt(keys::Next_Reward_Index, c.index);
        // Starting again makes the component take up the index just stored, and ActivateReward
        // then offers that day without a wait of 23 hours.
        rewards->Initialize();
        rewards->ActivateReward();  // the day is due
        ASSERT_TRUE(days[static_cast<size_t>(c.index)].button->interactable);
        // Drops the writes made while preparing the case, so the list holds those of the claim
        // alone.
        written.clear();
        Claim();
        EXPECT_EQ(store->GetInt(keys::Coins), c.coins);
        EXPECT_EQ(store->GetInt(kDiamondKey), c.diamonds);
        EXPECT_EQ(written, c.writes);
        // The step wraps at the end of the week: 2 becomes 3, and 6 becomes 0.
        EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), (c.index + 1) % 7);
        EXPECT_FALSE(days[static_cast<size_t>(c.index)].button->interactable);
        ExpectColours(static_cast<size_t>(c.index), false);
        EXPECT_FALSE(rewards->isRewardReady);
        EXPECT_FALSE(Shown(claim));
    }
    // The scene gives special rewards a key, yet a claim of one stores nothing under it.
    EXPECT_FALSE(store->HasKey("SpecialRewards"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(DailyRewards, ABalanceStopsAtTheIntegerLimitInsteadOfOverflowing) {
    // Ten below the limit, so the 100 of the first day would go 90 past it. The balance stops at
    // the limit and leaves one error line.
    store->SetInt(keys::Coins, std::numeric_limits<int32_t>::max() - 10);
    Launch();
    Claim();  // day 1: 100 cash
    EXPECT_EQ(store->GetInt(keys::Coins), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ErrorsWith("32-bit range"), 1);
}

// ---- stored data and content that cannot be trusted ----------------------------------------------

TEST_F(DailyRewards, AStoredDayOutsideTheCalendarFallsBackToTheFirstDay) {
    // With three days a stored 5 is out of range although it would fit a full week, so the limit
    // has to be the number of day buttons and not seven.
    const std::vector<DaySpec> shortCalendar = {
        {Reward::Cash, Day::Day1, 100}, {Reward::Diamond, Day::Day2, 5}, {Reward::Special, Day::Day3, 1}};
    const struct {
        const char* name;
        std::vector<DaySpec> plan;
        int32_t stored;
    } cases[] = {
        {"one past the week", Week(), 7},
        {"negative", Week(), -1},
        {"largest", Week(), std::numeric_limits<int32_t>::max()},
        {"smallest", Week(), std::numeric_limits<int32_t>::min()},
        {"a calendar shorter than the stored day", shortCalendar, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the index is stored, because it replaces the store.
        Fresh();
        store->SetInt(keys::Next_Reward_Index, c.stored);
        Launch(c.plan);
        EXPECT_EQ(ErrorsWith("outside the"), 1);
        EXPECT_EQ(rewards->nextRewardIndex, 0);
        std::vector<bool> firstOnly(c.plan.size(), false);
        firstOnly[0] = true;
        EXPECT_EQ(Interactable(), firstOnly);
        // The first day is really the current one and not just the one shown: it is paid, and the
        // index moves from 0 to 1.
        Claim();
        EXPECT_EQ(store->GetInt(keys::Coins), 100) << "day 1 is paid";
        EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 1);
    }
}

TEST_F(DailyRewards, ACalendarWithoutDaysClaimsNothingAndStaysAtDayZero) {
    // A value other than 0, so that the 0 expected at the end must have been written.
    store->SetInt(keys::Next_Reward_Index, 3);
    Launch({});
    EXPECT_EQ(ErrorsWith("no day buttons"), 1);
    EXPECT_TRUE(rewards->isRewardReady);
    // With no days the next index cannot be taken modulo their number, which would divide by zero.
    // The claim still ends the due state, but it pays nothing and says so.
    Claim();
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 0);
    EXPECT_EQ(store->GetInt(keys::Coins), 0);
    EXPECT_EQ(ErrorsWith("nothing paid"), 1);
    EXPECT_FALSE(rewards->isRewardReady);
}

TEST_F(DailyRewards, AnUnreadableClaimTimeCountsAsDueAndIsReportedOnce) {
    const struct {
        const char* name;
        std::optional<std::string> text;  // nothing: an integer is stored under the key instead
    } cases[] = {
        {"garbage", "yesterday"},
        {"empty text", ""},
        {"another regional form", "23/12/2026 10:00:00 AM"},
        {"an impossible date", "2026-02-30 10:00:00"},
        {"an integer", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        device.SetClock(kClaimMorning);
        if (c.text) {
            store->SetString(keys::Reward_Claim_Datetime, *c.text);
        } else {
            store->SetInt(keys::Reward_Claim_Datetime, 5);
        }
        // This time can be read and lies ten hours ahead, yet it must not hold the reward back:
        // whether a day is due depends on the claim time.
        store->SetString(keys::NextReward_Datetime, "2026-12-23 20:00:00");
        Launch();
        RunSeconds(9);  // five checks
        EXPECT_TRUE(rewards->isRewardReady);
        EXPECT_TRUE(Shown(canvas));
        EXPECT_TRUE(Shown(claim));
        EXPECT_TRUE(days[0].button->interactable);
        // The same unreadable text is met at each of the checks but reported at one of them.
        EXPECT_EQ(ErrorsWith("claim time"), 1);
        Claim();
        // Nine seconds and one frame have passed since ten, and the stored text drops the
        // fraction.
        EXPECT_EQ(store->GetString(keys::Reward_Claim_Datetime), "2026-12-23 10:00:09");
        RunSeconds(4);
        EXPECT_FALSE(rewards->isRewardReady) << "the claim wrote a time that reads back";
        EXPECT_EQ(ErrorsWith("claim time"), 1);
    }
}

TEST_F(DailyRewards, SettingTheClockBackAndPuttingItRightPaysTheDayOnce) {
    // A claim at 20:00, then an hour with the clock set back, then the clock put right: day 1
    // pays at the claim, day 2 once, at 19:00 the next day, and nothing in between.
    const struct {
        // The second case matters for the sign: 25 hours before the claim is further away than the
        // 23 hours needed, so a check on the size of the difference alone would pay here.
        const char* name;
        int64_t back;  // seconds
    } cases[] = {{"two hours", 2 * 3600}, {"twenty-five hours", 25 * 3600}};
    const LocalDateTime evening{2026, 12, 23, 20, 0, 0};
    const int64_t claimAt = Seconds(evening);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        device.SetClock(evening);
        Launch();
        Claim();
        ASSERT_EQ(store->GetInt(keys::Coins), 100);

        // The player claims whatever is offered: first with the clock set back, then with it
        // put right, every five minutes until the day after.
        std::vector<int64_t> paidAt;
        // Records the moment at which the clock was set, not the one two seconds later at which
        // the claim is made, so the differences below come out in whole steps.
        const auto checkAndClaim = [&](int64_t t) {
            ClockAt(static_cast<double>(t));
            RunSeconds(2);  // one check
            if (!rewards->isRewardReady) return;
            paidAt.push_back(t);
            Claim();
        };
        // Twelve checks, five minutes apart, all of them before the stored claim time.
        for (int64_t t = claimAt - c.back; t < claimAt - c.back + 3600; t += 300) checkAndClaim(t);
        EXPECT_TRUE(paidAt.empty()) << "a set-back clock is no reason to pay";
        // Stops short of 46 hours, when the day after would fall due if day 2 is claimed at 23, so
        // exactly one payment can lie in this range.
        for (int64_t t = claimAt + 3600; t < claimAt + 45 * 3600; t += 300) checkAndClaim(t);
        ASSERT_EQ(paidAt.size(), 1u);
        EXPECT_EQ(paidAt[0] - claimAt, 23 * 3600) << "due at 19:00 the next day";
        EXPECT_EQ(store->GetInt(keys::Coins), 100 + 150) << "day 2 (150 cash) paid once";
        EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 2);
        // A claim time in the future can be read, so it is not reported as an error.
        EXPECT_EQ(ErrorsWith("claim"), 0);
    }
}

TEST_F(DailyRewards, AClaimDatedFarAheadWaitsUntilItsDay) {
    // A claim made while the clock ran years ahead holds the calendar until that day: the stored
    // time can be read, and reading it as absent would pay each time the clock is set back.
    device.SetClock(kClaimMorning);
    StoreClaim({2100, 1, 1, 9, 0, 0});
    Launch();
    RunSeconds(9);
    EXPECT_FALSE(rewards->isRewardReady);
    EXPECT_FALSE(Shown(claim));
    // Exactly 23 hours after the stored claim, the earliest moment at which the reward is due.
    ClockAt(static_cast<double>(Seconds({2100, 1, 2, 8, 0, 0})));
    RunSeconds(3);
    EXPECT_TRUE(rewards->isRewardReady);
}

TEST_F(DailyRewards, AnUnreadableNextTimeShowsNoCountdownButTheRewardStillFallsDue) {
    store->SetString(keys::Reward_Claim_Datetime, "2026-12-23 10:00:00");
    store->SetString(keys::NextReward_Datetime, "tomorrow at ten");
    store->SetInt(keys::Next_Reward_Index, 1);
    // One hour after the claim, so the reward is not due and the countdown would normally be
    // running.
    device.SetClock({2026, 12, 23, 11, 0, 0});
    Launch();
    RunSeconds(3);
    EXPECT_EQ(ErrorsWith("next reward time"), 1);
    EXPECT_FALSE(rewards->isRewardReady);
    // The countdown's object is shown because the reward is waiting; only its text stays empty.
    EXPECT_TRUE(Shown(remaining));
    EXPECT_EQ(timer->text, "");
    EXPECT_EQ(rewards->timecounter, "");

    device.SetClock({2026, 12, 24, 9, 0, 1});
    RunSeconds(2.1);
    EXPECT_TRUE(rewards->isRewardReady);
    // The claim writes a next time that can be read, which brings the countdown back without a
    // second error.
    Claim();
    Frames(1);
    EXPECT_EQ(timer->text, "Next Reward: 23:59:59");
    EXPECT_EQ(ErrorsWith("next reward time"), 1);
}

TEST_F(DailyRewards, DayButtonsWithoutTheirDayComponentAreSkippedWithOneErrorEach) {
    std::vector<DaySpec> plan = Week();
    // Slot 1 keeps a button without its day component and slot 2 is empty. The stored index starts
    // at the first of them, so the claims below walk through both.
    plan[1].withDayComponent = false;
    plan[2].missing = true;
    store->SetInt(keys::Next_Reward_Index, 1);
    Launch(plan);
    RunSeconds(5);  // several checks
    EXPECT_EQ(ErrorsWith("has no Zell_DailyRewardButton; skipped"), 1);
    // The number in this message is the index counted from 0, so it means the third day.
    EXPECT_EQ(ErrorsWith("day button 2 is missing"), 1);
    // The bare button is still switched on when its day is due; only its texts and icon are
    // skipped.
    EXPECT_EQ(Interactable(), (std::vector<bool>{false, true, false, false, false, false, false}));
    // Slots 1 and 2 are left out, as they have no elements whose colours could be compared.
    for (size_t i : {0u, 3u, 4u, 5u, 6u}) ExpectColours(i, false);

    store->SetInt(keys::Coins, 1000);
    Claim();  // the bare day: nothing to pay, the calendar moves on
    EXPECT_EQ(store->GetInt(keys::Coins), 1000);
    EXPECT_EQ(ErrorsWith("nothing paid"), 1);
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 2);
    EXPECT_FALSE(days[1].button->interactable);
    // Offers the next day at once; otherwise the claim just made would hold it back for 23 hours.
    rewards->ActivateReward();
    Claim();  // the empty slot
    EXPECT_EQ(store->GetInt(keys::Coins), 1000);
    EXPECT_EQ(store->GetInt(keys::Next_Reward_Index), 3);
    rewards->ActivateReward();
    Claim();  // day 4 pays again
    // Reaching the fourth day's 5 diamonds shows that the two faulty days did not stop the
    // calendar.
    EXPECT_EQ(store->GetInt(kDiamondKey), 5);
}

// ---- frame cost --------------------------------------------------------------------------------------

TEST_F(DailyRewards, ARunningCountdownAllocatesNothing) {
    device.SetClock(kClaimMorning);
    Launch();
    Claim();
    // The first countdown texts may still make their strings grow, so these frames run before the
    // counting starts.
    Frames(5);
    const std::string before = timer->text;
    const size_t capacity = rewards->timecounter.capacity();
    // Read after the text above was copied, so the copy's own allocation is not counted.
    const long allocated = allocations.load();
    RunSeconds(10);  // ten new countdown texts and five due-checks
    EXPECT_EQ(allocations.load() - allocated, 0) << "heap allocations in 600 countdown frames";
    EXPECT_NE(timer->text, before);
    // 605 frames after the claim are a little over ten seconds, which leaves 86389.9 seconds, or
    // 23:59:49. The right text shows that the countdown was really running while nothing was
    // allocated.
    EXPECT_EQ(timer->text, "Next Reward: 23:59:49");
    // An unchanged capacity shows that the string was filled again in place.
    EXPECT_EQ(rewards->timecounter.capacity(), capacity);
}

}  // namespace
}  // namespace th
