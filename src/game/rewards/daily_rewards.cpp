#include "game/rewards/daily_rewards.h"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"
#include "game/rewards/custom_reward_methods.h"
#include "game/rewards/daily_reward_button.h"
#include "game/rewards/date_time_text.h"

namespace th {

TH_DEFINE_COMPONENT(Zell_DailyRewards)

namespace {
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr double kSecondsPerHour = 60.0 * 60.0;
constexpr std::string_view kTimerPrefix = "Next Reward: ";

// Writes `remaining` seconds as "hh:mm:ss" into `out`: the hours within the day (whole days are
// dropped), minutes and seconds, each truncated toward zero and two digits, and never a sign (a
// negative interval shows its absolute value). Eight characters fit the string's own small
// buffer, so a reused string never allocates here.
void FormatCountdown(double remaining, std::string& out) {
    double withinDay = std::fmod(std::fabs(remaining), static_cast<double>(kSecondsPerDay));
    if (!(withinDay >= 0.0)) withinDay = 0.0;  // a clock that is not a number shows 00:00:00
    const auto total = static_cast<int32_t>(withinDay);
    const int32_t parts[3] = {total / 3600, total / 60 % 60, total % 60};
    char text[8];
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = static_cast<char>('0' + parts[i] / 10);
        text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
        if (i < 2) text[i * 3 + 2] = ':';
    }
    out.assign(text, sizeof text);
}

// Local now to the whole second, as the date-time text keeps it.
int64_t NowToTheSecond(const Device& device) { return ToEpochSeconds(device.LocalNow()); }
}  // namespace

void Zell_DailyRewards::Describe(TypeBuilder<Zell_DailyRewards>& t) {
    t.Op("OpenDailyRewards", &Zell_DailyRewards::OpenDailyRewards);
    t.Op("CloseDailyRewards", &Zell_DailyRewards::CloseDailyRewards);
    t.Op("ClaimReward", &Zell_DailyRewards::ClaimReward);
    t.Op("ActivateReward", &Zell_DailyRewards::ActivateReward);
    t.Op("DeactivateReward", &Zell_DailyRewards::DeactivateReward);
    t.Op("UpdateRewardUI", &Zell_DailyRewards::UpdateRewardUI);
    t.Op("ScheduleTime", &Zell_DailyRewards::ScheduleTime);
    t.Op("Initialize", &Zell_DailyRewards::Initialize);
    t.Op("CheckForRewards", &Zell_DailyRewards::CheckForRewards);
}

void Zell_DailyRewards::Fields(FieldVisitor& v) {
    TH_FIELD(v, rewardsCanvas);
    TH_FIELD(v, remainingTimeObject);
    TH_FIELD(v, claimButton);
    TH_FIELD(v, iconCashSprite);
    TH_FIELD(v, iconDiamondSprite);
    TH_FIELD(v, iconSpecialSprite);
    TH_FIELD(v, rewardMethods);
    TH_FIELD(v, rewardsButton);
    TH_FIELD(v, Timer);
    TH_STATE(v, timecounter);
    TH_STATE(v, nextRewardDelay);
    TH_STATE(v, checkForRewardDelay);
    TH_STATE(v, nextRewardIndex);
    TH_STATE(v, isRewardReady);
    TH_STATE(v, NextRewardTime);
}

// ---- lifecycle ------------------------------------------------------------------------------------

void Zell_DailyRewards::OnEnable() { instance = Handle<Zell_DailyRewards>(this); }

void Zell_DailyRewards::Start() { Initialize(); }

void Zell_DailyRewards::Update() { ScheduleTime(); }

// ---- operations -----------------------------------------------------------------------------------

void Zell_DailyRewards::OpenDailyRewards() { Show(rewardsCanvas, true); }

void Zell_DailyRewards::CloseDailyRewards() { Show(rewardsCanvas, false); }

void Zell_DailyRewards::Initialize() {
    Engine& engine = GetEngine();
    PreferenceStore& store = engine.Store();

    // 1. The moment the countdown runs to. A text that does not read back shows no countdown
    // (ScheduleTime skips it) until the next claim writes a good one; the due-check does not
    // depend on it.
    const std::string& next = store.GetString(keys::NextReward_Datetime);
    if (!next.empty()) {
        if (const auto parsed = date_time_text::Parse(next)) {
            NextRewardTime = static_cast<double>(*parsed);
            hasNextRewardTime_ = true;
        } else {
            hasNextRewardTime_ = false;
            engine.LogError("Zell_DailyRewards: the stored next reward time \"" + next +
                            "\" cannot be read; no countdown until the next claim");
        }
    } else {
        hasNextRewardTime_ = false;
    }

    // 2. The day to claim next, checked against the day buttons (day 0 when outside them).
    nextRewardIndex = store.GetInt(keys::Next_Reward_Index, 0);
    SafeDayIndex();

    // 3. A player who never claimed has a reward due at once.
    if (store.GetString(keys::Reward_Claim_Datetime).empty()) isRewardReady = true;

    // 4. One due-check routine; its first check runs before StartCoroutine returns.
    reportedDayButtons_ = false;
    StopAllCoroutines();
    StartCoroutine(CheckForRewards());

    // 5.
    UpdateRewardUI();
}

Routine Zell_DailyRewards::CheckForRewards() {
    for (;;) {
        Engine& engine = GetEngine();
        PreferenceStore& store = engine.Store();
        if (!store.HasKey(keys::Reward_Claim_Datetime)) {
            // 1. Never claimed.
            ActivateReward();
        } else if (const auto claimed = date_time_text::Parse(store.GetString(keys::Reward_Claim_Datetime))) {
            // 2. Hours since the claim, fractions included.
            reportedBadClaimTime_ = false;
            const double elapsed =
                (engine.GetDevice().LocalNowSeconds() - static_cast<double>(*claimed)) / kSecondsPerHour;
            // A clock set back before the claim makes the hours negative: the reward stays not due
            // until the clock passes the claim time plus the wait again, however far it went back,
            // so setting the clock back and forth never pays a day twice.
            if (elapsed >= nextRewardDelay) {
                ActivateReward();
            } else {
                DeactivateReward();
            }
        } else {
            // A claim time that cannot be read back (another form, another type, empty, a date outside
            // the years 1 to 9999 that the device's clock shows) counts as
            // "a reward is due": the player is never locked out, and the claim writes a good time.
            if (!reportedBadClaimTime_) {
                reportedBadClaimTime_ = true;
                engine.LogError("Zell_DailyRewards: the stored claim time cannot be read; a reward is due");
            }
            ActivateReward();
        }
        // 3.
        co_await Wait(checkForRewardDelay);
    }
}

void Zell_DailyRewards::ActivateReward() {
    isRewardReady = true;
    UpdateRewardUI();
    Show(remainingTimeObject, false);
    Show(claimButton, true);
    Show(rewardsCanvas, true);
}

void Zell_DailyRewards::DeactivateReward() {
    isRewardReady = false;
    UpdateRewardUI();
    Show(remainingTimeObject, true);
    Show(claimButton, false);
}

void Zell_DailyRewards::UpdateRewardUI() {
    // Faulty day buttons are reported on the first pass after Initialize, not at every check.
    const bool report = !reportedDayButtons_;
    reportedDayButtons_ = true;
    for (size_t i = 0; i < rewardsButton.size(); ++i) {
        Button* button = rewardsButton[i].Get();
        if (!button) {
            if (report)
                GetEngine().LogError("Zell_DailyRewards: day button " + std::to_string(i) + " is missing; skipped");
            continue;
        }
        const bool enabled = isRewardReady && static_cast<int64_t>(i) == nextRewardIndex;
        button->interactable = enabled;
        if (!button->GetObject().GetComponent<Zell_DailyRewardButton>()) {
            if (report)
                GetEngine().LogError("Zell_DailyRewards: day button " + std::to_string(i) + " (" +
                                     button->GetObject().name + ") has no Zell_DailyRewardButton; skipped");
            continue;
        }
        ColourDay(*button, enabled);
    }
}

void Zell_DailyRewards::ScheduleTime() {
    // 1.
    if (GetEngine().Store().GetString(keys::NextReward_Datetime).empty()) return;
    if (!hasNextRewardTime_) return;  // the stored time could not be read: no countdown
    // 2.–3.
    const double remaining = NextRewardTime - GetEngine().GetDevice().LocalNowSeconds();
    FormatCountdown(remaining, timecounter);
    // 4. Written only when it changed; the same length reuses the text's buffer.
    if (Text* timer = Timer.Get()) {
        std::string& shown = timer->text;
        if (shown.size() != kTimerPrefix.size() + timecounter.size() || !shown.starts_with(kTimerPrefix) ||
            !shown.ends_with(timecounter)) {
            shown.assign(kTimerPrefix);
            shown.append(timecounter);
        }
    }
}

void Zell_DailyRewards::ClaimReward() {
    Engine& engine = GetEngine();
    PreferenceStore& store = engine.Store();
    const Device& device = engine.GetDevice();

    // 1.–2. Local now is read once for each key.
    store.SetString(keys::Reward_Claim_Datetime, date_time_text::Format(NowToTheSecond(device)));
    store.SetString(keys::NextReward_Datetime, date_time_text::Format(NowToTheSecond(device) + kSecondsPerDay));
    reportedBadClaimTime_ = false;

    // 3. The time just stored, read back.
    if (const auto next = date_time_text::Parse(store.GetString(keys::NextReward_Datetime))) {
        NextRewardTime = static_cast<double>(*next);
        hasNextRewardTime_ = true;
    } else {
        hasNextRewardTime_ = false;
        engine.LogError("Zell_DailyRewards: the next reward time " + store.GetString(keys::NextReward_Datetime) +
                        " cannot be read back; no countdown");
    }

    // 4. The claimed day goes off.
    const int32_t day = SafeDayIndex();
    Button* button = day >= 0 ? rewardsButton[static_cast<size_t>(day)].Get() : nullptr;
    const Zell_DailyRewardButton* dayButton =
        button ? button->GetObject().GetComponent<Zell_DailyRewardButton>() : nullptr;
    if (button) {
        button->interactable = false;
        ColourDay(*button, false);
    }

    // 5. One payout, by the day's reward type.
    Zell_CustomRewardMethods* methods = rewardMethods.Get();
    if (day < 0) {
        engine.LogError("Zell_DailyRewards: no day to claim; nothing paid");
    } else if (!dayButton) {
        engine.LogError("Zell_DailyRewards: day " + std::to_string(day) +
                        " has no Zell_DailyRewardButton; nothing paid");
    } else if (!methods) {
        engine.LogError("Zell_DailyRewards: no Zell_CustomRewardMethods; nothing paid");
    } else {
        switch (dayButton->_reward) {
            case Zell_DailyRewardButton::_Reward::Cash: methods->GiveCashReward(); break;
            case Zell_DailyRewardButton::_Reward::Diamond: methods->GiveDiamondReward(); break;
            case Zell_DailyRewardButton::_Reward::Special: methods->GiveSpecialReward(); break;
            default:
                engine.LogError("Zell_DailyRewards: day " + std::to_string(day) +
                                " has an unknown reward type; nothing paid");
                break;
        }
    }

    // 6. The next day, back to the first after the last.
    const int64_t lastDay = static_cast<int64_t>(rewardsButton.size()) - 1;
    nextRewardIndex = nextRewardIndex < lastDay ? nextRewardIndex + 1 : 0;
    store.SetInt(keys::Next_Reward_Index, nextRewardIndex);

    // 7. Waiting.
    DeactivateReward();
}

// ---- helpers --------------------------------------------------------------------------------------

int32_t Zell_DailyRewards::SafeDayIndex() {
    if (rewardsButton.empty()) {
        GetEngine().LogError("Zell_DailyRewards: the calendar has no day buttons");
        nextRewardIndex = 0;
        return -1;
    }
    if (nextRewardIndex < 0 || static_cast<size_t>(nextRewardIndex) >= rewardsButton.size()) {
        GetEngine().LogError("Zell_DailyRewards: day index " + std::to_string(nextRewardIndex) + " is outside the " +
                             std::to_string(rewardsButton.size()) + " day buttons; day 0 is used");
        nextRewardIndex = 0;
    }
    return nextRewardIndex;
}

void Zell_DailyRewards::ColourDay(Button& button, bool enabled) {
    const Zell_DailyRewardButton* day = button.GetObject().GetComponent<Zell_DailyRewardButton>();
    if (!day) return;
    const Color colour = enabled ? button.colors.normalColor : button.colors.disabledColor;
    if (Image* icon = day->rewardIcon.Get()) icon->color = colour;
    if (Text* text = day->rewardText.Get()) text->color = colour;
    if (Text* text = day->dayText.Get()) text->color = colour;
}

}  // namespace th
