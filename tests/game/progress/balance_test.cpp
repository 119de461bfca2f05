/*
 * Checks how a balance, a 32-bit integer in the preference store, is credited, spent and turned
 * into text. The credit and spend cases put a starting amount straight into the store, make one
 * call and then compare both the returned result and the stored value. The fixture's sink gathers
 * the engine's error events, and as the cases share one store and one list, those loops set the
 * amount and clear the list first.
 */
#include "game/progress/balance.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"

namespace th {
namespace {

struct Balances : ::testing::Test {
    void SetUp() override {
        engine.SetEventSink([this](const EngineEvent& e) {
            if (e.kind == "error") errors.emplace_back(e.text);
        });
    }
    Device device;
    PreferenceStore store;
    // Built from the two members above, so it has to be declared after them.
    Engine engine{device, store, 1};
    std::vector<std::string> errors;
};

TEST_F(Balances, ACreditStopsAtEitherLimitWithAnErrorLineAndNeverWraps) {
    struct Case {
        int32_t before;
        int32_t amount;
        int32_t after;
        bool clamped;
    };
    // INT_MAX - 500 plus 500 lands exactly on the limit and counts as a normal credit; INT_MAX -
    // 499 plus 500 is one past it, so it is cut to INT_MAX and reported. Negative amounts stop at
    // INT_MIN in the same way.
    for (const Case& c : {Case{0, 500, 500, false}, Case{-30, 50, 20, false}, Case{INT_MAX - 500, 500, INT_MAX, false},
                          Case{INT_MAX - 499, 500, INT_MAX, true}, Case{INT_MAX, INT_MAX, INT_MAX, true},
                          Case{INT_MIN + 5, -10, INT_MIN, true}, Case{INT_MIN, INT_MAX, -1, false}}) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.amount));
        errors.clear();
        store.SetInt("Coins", c.before);
        EXPECT_EQ(Balance::Coins(engine).Credit(c.amount, "test payer"), c.after);
        EXPECT_EQ(store.GetInt("Coins"), c.after);
        if (c.clamped) {
            EXPECT_EQ(errors, std::vector<std::string>{"test payer: Coins would leave the 32-bit range; it stops at " +
                                                       std::to_string(c.after)});
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(Balances, ASpendChargesTheWholePriceOrNothing) {
    struct Case {
        int32_t before;
        int64_t price;
        Balance::Charge result;
        int32_t after;
    };
    // A price equal to the balance is paid down to 0. A debt of -5 cannot pay even a price of 0,
    // and a price of -20 is refused because subtracting it would raise 100 to 120.
    for (const Case& c : {Case{20, 20, Balance::Charge::Charged, 0}, Case{19, 20, Balance::Charge::TooFew, 19},
                          Case{-5, 0, Balance::Charge::TooFew, -5}, Case{INT_MAX, INT_MAX, Balance::Charge::Charged, 0},
                          Case{100, -20, Balance::Charge::Refused, 100}}) {
        SCOPED_TRACE(std::to_string(c.before) + " - " + std::to_string(c.price));
        errors.clear();
        store.SetInt("Coins", c.before);
        EXPECT_EQ(Balance::Coins(engine).Spend(c.price, "a skin"), c.result);
        EXPECT_EQ(store.GetInt("Coins"), c.after);
        // Too few coins is an ordinary answer and leaves no error line.
        EXPECT_EQ(errors.size(), c.result == Balance::Charge::Refused ? 1u : 0u);
    }
}

TEST_F(Balances, TheDisplayTextIsThePlainDecimalBalanceAtEitherLimitAndBelowZero) {
    struct Case {
        int32_t stored;
        std::string text;
    };
    // INT_MIN has no positive counterpart in 32 bits, so text made by negating the number first
    // would fail on it.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{1234567, "1234567"}, Case{-30, "-30"},
                          Case{INT_MAX, "2147483647"}, Case{INT_MIN, "-2147483648"}}) {
        SCOPED_TRACE(c.text);
        store.SetInt("Coins", c.stored);
        EXPECT_EQ(Balance::Coins(engine).DisplayText(), c.text);
        EXPECT_EQ(Balance::DisplayText(c.stored), c.text);
    }
    EXPECT_EQ(Balance(engine, "Diamonds").DisplayText(), "0") << "an absent balance";
}

TEST_F(Balances, AnyKeyHoldsABalanceAndAbsentReadsZero) {
    Balance diamonds(engine, "Diamonds");
    EXPECT_EQ(diamonds.Amount(), 0);
    EXPECT_EQ(diamonds.Credit(5, "daily reward"), 5);
    EXPECT_EQ(store.GetInt("Diamonds"), 5);
    // A credit to one key must not create another.
    EXPECT_FALSE(store.HasKey("Coins"));
}

}  // namespace
}  // namespace th
