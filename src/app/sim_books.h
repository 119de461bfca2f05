// A simulated player's books: what the game paid and charged, checked against what happened. The
// simulation tells them every change of a balance (the balance owner's ledger), every store write,
// every mission completed and the end of every frame and sitting; each broken rule becomes a
// sentence among the player's violations:
//   - the coins never go below zero;
//   - every mission completed is paid in the frame that completes it, once;
//   - every coin taken buys an item on sale, at its price, and the store records the purchase in
//     the same frame; every purchase the store records was charged once;
//   - every rewarded video watched to its reward, and every daily reward claimed, is paid once (a
//     special day of the calendar grants nothing through the store, and is paid nothing);
//   - at the end, the coins stored are what was paid minus what was spent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/records.h"

namespace th::sim {

class Books {
public:
    // `payingDays`: for each day of the reward calendar, whether its claim pays into a balance
    // (empty: every day pays).
    Books(PlayerRecord& record, const ItemCatalogue& catalogue, std::vector<bool> payingDays = {})
        : record_(record), catalogue_(catalogue), payingDays_(std::move(payingDays)) {}

    // A balance changed by `change` for `who` (the payer, or the item bought); `balance` is what the
    // store holds for it now.
    void Changed(std::string_view key, int64_t change, std::string_view who, int32_t balance, PlayMinute at);
    // The store wrote `value` under `key`, on day `day` of the player's life.
    void Stored(std::string_view key, std::string_view value, int32_t day);
    // A mission (its index in the mission list) was completed.
    void Completed(int32_t mission, PlayMinute at);
    // The frame ended.
    void EndFrame();
    // A sitting ended, in which the player watched `rewardsEarned` rewarded videos to their reward.
    void EndSitting(int32_t day, int64_t rewardsEarned);
    // The player stopped; the store holds `storedCoins`.
    void Close(int32_t storedCoins);

    void Violation(std::string what);
    int64_t Coins() const { return coins_; }

private:
    bool Sold(const std::string& item) const;

    PlayerRecord& record_;
    const ItemCatalogue& catalogue_;
    int64_t coins_ = 0;
    int64_t rewardedPaid_ = 0, rewardedEarned_ = 0;
    std::vector<bool> payingDays_;
    int64_t nextDay_ = 0;  // the calendar day the next claim pays, as the store last said
    int64_t dailyPaid_ = 0, dailyOwed_ = 0;
    int completedFrame_ = 0, missionPaidFrame_ = 0;
    std::vector<std::string> spentFrame_, storedFrame_;  // items, this frame
};

// The item a spend names ("MainMenu skin 3" → "skin:3", "MainMenu health level" →
// "attribute:health", "MainMenu skill 2" → "skill:2"); empty for anything else.
std::string ItemOfSpend(std::string_view who);
// The item a store write records (an unlock, or a level bought); empty for anything else.
std::string ItemOfWrite(std::string_view key, std::string_view value);

}  // namespace th::sim
