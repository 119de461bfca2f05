/*
 * Reads and writes integer balances in the store. A Balance holds only the engine and a key, never
 * an amount, so two objects on the same key agree. Credit and Spend follow one order: read the
 * balance, write the new one, tell the ledger, then play a sound if the key is the coins. Neither
 * refreshes the coin display; that is left to the caller.
 */
#include "game/progress/balance.h"

#include <limits>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

namespace {
// The coin display of the run's scene on screen.
struct CoinDisplay {
    // Kept in the engine's run state, whereas the ledger below is kept in its world state.
    Callback refresh;
};
// A tool's ledger, for the engine's life.
struct BalanceLedger {
    Balance::Ledger ledger;
};
}  // namespace

// Adds in 64 bits so that two 32-bit operands cannot wrap before the limits are tested. For
// 2147483600 and 100 the sum is 2147483700, the result 2147483647 and clamped true.
int32_t SaturatingSum(int64_t a, int64_t b, bool* clamped) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const int64_t sum = a + b;
    const int64_t result = sum < kMin ? kMin : (sum > kMax ? kMax : sum);
    if (clamped) *clamped = result != sum;
    return static_cast<int32_t>(result);
}

Balance::Balance(Engine& engine, std::string_view key) : engine_(engine), key_(key) {}

Balance Balance::Coins(Engine& engine) { return Balance(engine, keys::Coins); }

int32_t Balance::Amount() const { return engine_.Store().GetInt(key_, 0); }

std::string Balance::DisplayText() const { return DisplayText(Amount()); }

std::string Balance::DisplayText(int32_t amount) { return std::to_string(amount); }

int32_t Balance::Credit(int32_t amount, std::string_view payer) {
    bool clamped = false;
    const int32_t before = Amount();
    const int32_t balance = SaturatingSum(before, amount, &clamped);
    if (clamped) {
        engine_.LogError(std::string(payer) + ": " + key_ + " would leave the 32-bit range; it stops at " +
                         std::to_string(balance));
    }
    engine_.Store().SetInt(key_, balance);
    // The ledger hears the difference actually stored, not the amount asked for: a credit of 100
    // on 2147483600 reports 47.
    if (const Ledger& ledger = engine_.WorldState<BalanceLedger>().ledger)
        ledger(key_, static_cast<int64_t>(balance) - before, payer);
    if (key_ == keys::Coins && balance > before) engine_.PlaySound("coin " + std::to_string(balance - before));
    return balance;
}

Balance::Charge Balance::Spend(int64_t price, std::string_view item) {
    // Checked before the balance, since a negative price would pass the comparison below and then
    // raise the balance.
    if (price < 0) {
        engine_.LogError(std::string(item) + ": a price of " + std::to_string(price) +
                         " is not a price; nothing is charged");
        return Charge::Refused;
    }
    const int32_t balance = Amount();
    // A balance equal to the price buys and leaves 0. A price of 0 succeeds from a balance of 0
    // but is too much for a negative one.
    if (balance < price) return Charge::TooFew;
    engine_.Store().SetInt(key_, static_cast<int32_t>(balance - price));  // 0 <= price <= balance
    if (const Ledger& ledger = engine_.WorldState<BalanceLedger>().ledger) ledger(key_, -price, item);
    if (key_ == keys::Coins) engine_.PlaySound("purchase " + std::string(item));
    return Charge::Charged;
}

void Balance::SetLedger(Engine& engine, Ledger ledger) {
    engine.WorldState<BalanceLedger>().ledger = std::move(ledger);
}

// Replaces the display set before it; there is one per run.
void Balance::SetDisplay(Engine& engine, Callback refresh) {
    engine.RunState<CoinDisplay>().refresh = std::move(refresh);
}

void Balance::RefreshDisplay(Engine& engine) {
    if (const Callback& display = engine.RunState<CoinDisplay>().refresh) display();
}

}  // namespace th
