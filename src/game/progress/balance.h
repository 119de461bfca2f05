// The player's balances in the store: the coins ("Coins") and any other integer balance that a
// reward pays into. Every payer and every spender goes through here, with one rule for the limits:
// a balance never leaves the 32-bit range. A payment that would carry it past a limit stops it at
// the limit and writes an error line; a purchase charges the whole price or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/binding.h"

namespace th {

class Engine;

class Balance {
public:
    Balance(Engine& engine, std::string_view key);
    // The player's coins, "Coins".
    static Balance Coins(Engine& engine);

    // What the store holds under the key (0 when absent).
    int32_t Amount() const;
    // The balance as the coin displays show it: its decimal digits, a minus sign below zero, no
    // grouping ("0", "1250", "-30", "2147483647"). The first reads the store; the second formats
    // an amount already at hand (what a credit returned).
    std::string DisplayText() const;
    static std::string DisplayText(int32_t amount);
    // Adds `amount` (a reward; a negative one lowers the balance) and returns the new balance.
    // `payer` names the payment in the error line of a balance that stops at a limit.
    int32_t Credit(int32_t amount, std::string_view payer);

    enum class Charge {
        Charged,  // the price was taken
        TooFew,   // the balance is below the price: nothing is charged
        Refused,  // a negative price (bad data): nothing is charged, an error line names `item`
    };
    // Takes `price` when the balance is at least the price (equal or more buys).
    Charge Spend(int64_t price, std::string_view item);

    // The coin display of the scene on screen in `engine`'s run (the menu's header, the hunt's coin
    // line). Its controller sets it when it becomes active; a display whose controller is gone does
    // nothing.
    static void SetDisplay(Engine& engine, Callback refresh);
    // Refreshes that display: for a payment that arrives after the scene that asked for it has gone.
    static void RefreshDisplay(Engine& engine);

    // A ledger that hears every change of every balance: the key, the change as applied (after the
    // limits), and who paid or what was bought, in `engine`. For tools that check the books (a soak,
    // a simulation); empty by default.
    using Ledger = std::function<void(std::string_view key, int64_t change, std::string_view who)>;
    static void SetLedger(Engine& engine, Ledger ledger);

private:
    Engine& engine_;
    std::string key_;
};

// `a + b`, stopped at the 32-bit limits; `clamped` tells whether it had to stop. The operands are
// 32-bit values or prices computed from them, far inside the 64-bit range. Counters of the progress
// (levels, statistics) use it as the balances do.
int32_t SaturatingSum(int64_t a, int64_t b, bool* clamped = nullptr);

}  // namespace th
