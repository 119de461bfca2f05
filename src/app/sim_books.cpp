/*
 * Keeps a running account of one simulated player from the events it is told and turns each
 * mismatch into a sentence in the player's record. Ledger changes and store writes are both
 * translated into the same item ids, so that the end of a frame can compare what was charged with
 * what was stored. Missions are settled per frame too, while rewarded videos and daily rewards are
 * running totals compared after each sitting. Closing compares the coin sum with the store and
 * works out the claim streak.
 */
#include "app/sim_books.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "game/progress/keys.h"

namespace th::sim {

namespace {

constexpr size_t kMostViolations = 50;  // a player's list stops here: the first ones tell the story

// The number after `prefix`, which must fill the rest of the text: "skin 3" after "skin " gives 3,
// while "skin 3x", a missing number, a negative one or one too big for 64 bits gives nothing.
std::optional<int64_t> IndexAfter(std::string_view text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix || text.size() == prefix.size()) return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size() || v < 0) return std::nullopt;
    return v;
}

// Matched by exact text: a payment under another name still adds to the coins paid but not to the
// videos paid, so EndSitting would report a video watched and unpaid.
bool IsRewardedPayer(std::string_view who) {
    return who == "MainMenu coin video" || who == "VideoCoinOffer" || who == "GameManager double reward";
}

constexpr std::string_view kDailyPayer = "Zell_CustomRewardMethods";
constexpr std::string_view kMissionPayer = "FreeMode mission reward";

}  // namespace

std::string ItemOfSpend(std::string_view who) {
    constexpr std::string_view menu = "MainMenu ";
    if (who.substr(0, menu.size()) != menu) return {};
    const std::string_view rest = who.substr(menu.size());
    if (auto i = IndexAfter(rest, "skin ")) return "skin:" + std::to_string(*i);
    if (auto i = IndexAfter(rest, "skill ")) return "skill:" + std::to_string(*i);
    for (const std::string_view a : {"health", "defence", "attack", "speed"})
        if (rest == std::string(a) + " level") return "attribute:" + std::string(a);
    return {};
}

// An unlock counts only when the unlocked value is written, but a write to a level's key counts
// whatever the value.
std::string ItemOfWrite(std::string_view key, std::string_view value) {
    if (value == keys::kUnlocked) {
        if (auto i = IndexAfter(key, keys::Character)) return "skin:" + std::to_string(*i);
        if (auto i = IndexAfter(key, keys::Skil)) return "skill:" + std::to_string(*i);
    }
    if (key == keys::HealthMultiplier) return "attribute:health";
    if (key == keys::DefenceMultiplier) return "attribute:defence";
    if (key == keys::AttackMultiplier) return "attribute:attack";
    if (key == keys::SpeedMultiplier) return "attribute:speed";
    return {};
}

// Violations past the cap are dropped, but the list stays non-empty.
void Books::Violation(std::string what) {
    if (record_.violations.size() < kMostViolations) record_.violations.push_back(std::move(what));
}

bool Books::Sold(const std::string& item) const {
    return std::any_of(catalogue_.items.begin(), catalogue_.items.end(), [&](const auto& it) { return it.id == item; });
}

void Books::Changed(std::string_view key, int64_t change, std::string_view who, int32_t balance, PlayMinute at) {
    if (key != keys::Coins) {  // a daily reward paid into another balance
        if (who == kDailyPayer && change > 0) ++dailyPaid_;
        return;
    }
    // The sum starts at zero, so coins the player begins with must also arrive as a change, or
    // Close finds a difference.
    coins_ += change;
    if (balance < 0)
        Violation("the coins went below zero (" + std::to_string(balance) + ") after '" + std::string(who) + "'");
    record_.coins.push_back({at, balance});
    // A change of zero counts as a payment here, so a mission that pays 0 coins is still matched
    // with its completion.
    if (change >= 0) {
        record_.coinsPaid += change;
        if (who == kMissionPayer)
            ++missionPaidFrame_;
        else if (IsRewardedPayer(who))
            ++rewardedPaid_;
        else if (who == kDailyPayer)
            ++dailyPaid_;
        return;
    }
    record_.coinsSpent += -change;
    const std::string item = ItemOfSpend(who);
    const auto sold =
        std::find_if(catalogue_.items.begin(), catalogue_.items.end(), [&](const auto& it) { return it.id == item; });
    // Returns before the spend joins the frame's list, so EndFrame does not count it as a charge.
    if (item.empty() || sold == catalogue_.items.end()) {
        Violation("coins were taken by '" + std::string(who) + "', which sells nothing on sale");
        return;
    }
    spentFrame_.push_back(item);
    record_.purchases.push_back({item, at, -change});
    // A level's price rises with the levels bought; a skin's or a skill's is fixed.
    if (item.rfind("attribute:", 0) != 0 && sold->price != -change)
        Violation(item + " was charged " + std::to_string(-change) + ", its price is " + std::to_string(sold->price));
}

void Books::Stored(std::string_view key, std::string_view value, int32_t day) {
    if (key == keys::Reward_Claim_Datetime) {
        record_.dailyClaims.push_back(day);
        // Judged by the index stored before this claim, so the claim's write must come before the
        // index moves on. An index outside the calendar counts as a day that pays.
        const bool pays = payingDays_.empty() || nextDay_ < 0 || static_cast<size_t>(nextDay_) >= payingDays_.size() ||
                          payingDays_[static_cast<size_t>(nextDay_)];
        dailyOwed_ += pays ? 1 : 0;
        return;
    }
    if (key == keys::Next_Reward_Index) {
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // A value that is not wholly a number leaves the last known day in place.
        if (ec == std::errc() && end == value.data() + value.size()) nextDay_ = v;
        return;
    }
    // The free first skin and skill, given at the first start, are not on sale.
    if (std::string item = ItemOfWrite(key, value); !item.empty() && Sold(item))
        storedFrame_.push_back(std::move(item));
}

void Books::Completed(int32_t mission, PlayMinute at) {
    ++completedFrame_;
    record_.missions.push_back({mission, at});
}

void Books::EndFrame() {
    if (completedFrame_ != missionPaidFrame_)
        Violation(std::to_string(completedFrame_) + " missions were completed and " +
                  std::to_string(missionPaidFrame_) + " mission rewards paid in one frame");
    // Sorting makes the order within the frame irrelevant but keeps duplicates: skin:3 charged
    // once and stored twice is still a mismatch.
    std::sort(spentFrame_.begin(), spentFrame_.end());
    std::sort(storedFrame_.begin(), storedFrame_.end());
    if (spentFrame_ != storedFrame_) {
        std::string what;
        for (const auto& s : spentFrame_) what += " charged " + s + ";";
        for (const auto& s : storedFrame_) what += " stored " + s + ";";
        Violation("a purchase was not charged exactly once:" + what);
    }
    // Each frame starts empty, so a charge and its store write in different frames are reported in
    // both.
    spentFrame_.clear();
    storedFrame_.clear();
    completedFrame_ = missionPaidFrame_ = 0;
}

// `rewardsEarned` covers this sitting alone, but the totals compared cover the whole life, so a
// difference is reported again after every later sitting until it evens out.
void Books::EndSitting(int32_t day, int64_t rewardsEarned) {
    rewardedEarned_ += rewardsEarned;
    const std::string when = "day " + std::to_string(day + 1) + ": ";
    if (rewardedPaid_ != rewardedEarned_)
        Violation(when + std::to_string(rewardedEarned_) + " rewarded videos were watched to the reward and " +
                  std::to_string(rewardedPaid_) + " paid");
    if (dailyPaid_ != dailyOwed_)
        Violation(when + std::to_string(dailyOwed_) + " daily rewards were claimed that pay, and " +
                  std::to_string(dailyPaid_) + " paid");
    record_.rewardedVideos = rewardedPaid_;
}

void Books::Close(int32_t storedCoins) {
    if (storedCoins != coins_)
        Violation("the coins stored (" + std::to_string(storedCoins) +
                  ") are not what was paid minus what was spent (" + std::to_string(coins_) + ")");
    // The longest run of consecutive days with a claim.
    int32_t streak = 0, best = 0, last = -2;
    // Needs the claims in day order. Days 0, 1, 1, 2, 4 give streaks 1, 2, (skipped), 3, 1, so the
    // longest is 3.
    for (int32_t d : record_.dailyClaims) {
        if (d == last) continue;
        streak = d == last + 1 ? streak + 1 : 1;
        best = std::max(best, streak);
        last = d;
    }
    record_.longestStreak = best;
}

}  // namespace th::sim
