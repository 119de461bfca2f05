// A simulated player's books catch the game paying or charging wrongly: each case is a frame of
// events, a sound one or one with a fault, and what the books say of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/sim_books.h"

namespace th::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The ids here have the form that ItemOfSpend and ItemOfWrite return, so a charge, a stored key
// and a price can be matched on one string. The amounts in the cases below depend on these prices:
// a health level costs 20, for instance.
ItemCatalogue Shop() {
    ItemCatalogue c;
    c.items = {
        {"skin:1", "skin Sumatran", 500}, {"skill:2", "skill Stealth", 600}, {"attribute:health", "health level", 20}};
    return c;
}

struct Case {
    const char* name;
    std::function<void(Books&)> play;  // one or more frames, ending with EndFrame / EndSitting / Close
    const char* found;                 // what the first violation says, or null when the books balance
};

class BooksCase : public ::testing::TestWithParam<Case> {};

TEST_P(BooksCase, SaysWhatIsWrong) {
    PlayerRecord record;
    const ItemCatalogue shop = Shop();
    Books books(record, shop);
    GetParam().play(books);
    // A sound case must leave no violation at all. A faulty one is judged by its first violation
    // alone, so its events are arranged for the intended fault to be reported before any other.
    if (!GetParam().found) {
        EXPECT_THAT(record.violations, IsEmpty());
    } else {
        // This has to be an ASSERT: it leaves the test before front() is called on an empty
        // vector, which would be undefined behaviour.
        ASSERT_FALSE(record.violations.empty());
        EXPECT_THAT(record.violations.front(), HasSubstr(GetParam().found));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BooksCase,
    ::testing::Values(
        Case{"AMissionPaidAndASkinBought",
             [](Books& b) {
                 // Completion and reward fall in one frame, as do each charge and its stored key.
                 // The coins run 0 + 600 - 500 - 20 = 80, the figure given to Close.
                 b.Completed(0, 1);
                 b.Changed("Coins", 600, "FreeMode mission reward", 600, 1);
                 b.EndFrame();
                 b.Changed("Coins", -500, "MainMenu skin 1", 100, 2);
                 b.Stored("Character1", "Unlocked", 0);
                 b.EndFrame();
                 b.Changed("Coins", -20, "MainMenu health level", 80, 3);
                 // An upgrade is recognised by its key and stores a level, where skins and skills
                 // store "Unlocked".
                 b.Stored("HealthMultiplier", "1", 0);
                 b.EndFrame();
                 b.EndSitting(0, 0);
                 b.Close(80);
             },
             nullptr},
        Case{"TheFreeFirstSkinIsNoPurchase",
             [](Books& b) {
                 // Number 0 of either kind may be unlocked without a charge; the same write for
                 // Skil2 is a violation in StoredButNotCharged.
                 b.Stored("Character0", "Unlocked", 0);
                 b.Stored("Skil0", "Unlocked", 0);
                 b.EndFrame();
                 b.Close(0);
             },
             nullptr},
        Case{"BelowZero", [](Books& b) { b.Changed("Coins", -20, "MainMenu health level", -20, 1); }, "below zero"},
        Case{"AMissionUnpaid",
             [](Books& b) {
                 b.Completed(2, 1);
                 b.EndFrame();
             },
             "1 missions were completed and 0 mission rewards paid"},
        Case{"AMissionPaidTwice",
             [](Books& b) {
                 b.Completed(2, 1);
                 b.Changed("Coins", 100, "FreeMode mission reward", 100, 1);
                 // The balance adds up, 100 + 100 = 200, so the count of rewards is the sole
                 // fault.
                 b.Changed("Coins", 100, "FreeMode mission reward", 200, 1);
                 b.EndFrame();
             },
             "1 missions were completed and 2 mission rewards paid"},
        Case{"ChargedButNotStored",
             [](Books& b) {
                 // Coins come in first so that the charge leaves 500; from an empty purse it would
                 // be reported as below zero instead.
                 b.Changed("Coins", 1000, "MainMenu coin video", 1000, 1);
                 b.Changed("Coins", -500, "MainMenu skin 1", 500, 1);
                 b.EndFrame();
             },
             "charged skin:1"},
        Case{"StoredButNotCharged",
             [](Books& b) {
                 b.Stored("Skil2", "Unlocked", 0);
                 b.EndFrame();
             },
             "stored skill:2"},
        Case{"ChargedTwiceForOne",
             [](Books& b) {
                 // 2000 covers both charges, leaving 1400 and then 800, so what remains wrong is
                 // two charges against one stored unlock.
                 b.Changed("Coins", 2000, "MainMenu coin video", 2000, 1);
                 b.Changed("Coins", -600, "MainMenu skill 2", 1400, 1);
                 b.Changed("Coins", -600, "MainMenu skill 2", 800, 1);
                 b.Stored("Skil2", "Unlocked", 0);
                 b.EndFrame();
             },
             "not charged exactly once"},
        Case{"TheWrongPrice",
             [](Books& b) {
                 b.Changed("Coins", 1000, "MainMenu coin video", 1000, 1);
                 // The price is checked as the charge arrives, so no EndFrame is needed to get the
                 // violation.
                 b.Changed("Coins", -450, "MainMenu skin 1", 550, 1);
             },
             "skin:1 was charged 450, its price is 500"},
        Case{"TakenForNothing", [](Books& b) { b.Changed("Coins", -5, "GameManager", 0, 1); }, "sells nothing"},
        Case{"AVideoWatchedUnpaid", [](Books& b) { b.EndSitting(0, 1); },
             "1 rewarded videos were watched to the reward and 0 paid"},
        Case{"ADailyRewardClaimedUnpaid",
             [](Books& b) {
                 b.Stored("Reward_Claim_Datetime", "2026-01-01 08:00:05", 0);
                 b.EndSitting(0, 0);
             },
             "1 daily rewards were claimed that pay, and 0 paid"},
        Case{"ADailyRewardPaidIntoAnotherBalance",
             [](Books& b) {
                 b.Stored("Reward_Claim_Datetime", "2026-01-01 08:00:05", 0);
                 // The claim counts as paid although the reward is in diamonds, and the coins stay
                 // at 0 for Close.
                 b.Changed("Diamonds", 5, "Zell_CustomRewardMethods", 5, 1);
                 b.EndSitting(0, 0);
                 b.Close(0);
             },
             nullptr},
        Case{"TheStoreDisagreesAtTheEnd",
             [](Books& b) {
                 b.Changed("Coins", 50, "VideoCoinOffer", 50, 1);
                 // The one video watched matches the one VideoCoinOffer payment, which leaves the
                 // stored total as the first thing to disagree: 70 against 50.
                 b.EndSitting(0, 1);
                 b.Close(70);
             },
             "the coins stored (70) are not what was paid minus what was spent (50)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Books, ASpecialDayOfTheCalendarIsOwedNothing) {
    PlayerRecord record;
    const ItemCatalogue shop = Shop();
    Books books(record, shop, {true, false});  // day 1 pays, day 2 is special
    books.Stored("Reward_Claim_Datetime", "x", 0);
    books.Changed("Coins", 100, "Zell_CustomRewardMethods", 100, 0);
    // The stored index moves the calendar on after the claim: 1 points at the special day, and 0
    // later wraps back to the paying one.
    books.Stored("Next_Reward_Index", "1", 0);
    books.EndSitting(0, 0);
    books.Stored("Reward_Claim_Datetime", "x", 1);  // the special day: nothing is paid, as it should
    books.Stored("Next_Reward_Index", "0", 1);
    books.EndSitting(1, 0);
    EXPECT_THAT(record.violations, IsEmpty());
    books.Stored("Reward_Claim_Datetime", "x", 2);  // day 1 again, and unpaid
    books.EndSitting(2, 0);
    // Claims and payments add up across sittings: days 0 and 2 are owed, only day 0 was paid, and
    // the special day counts in neither. Days are passed from 0 but reported from 1, hence "day
    // 3".
    EXPECT_THAT(record.violations, ElementsAre(HasSubstr("day 3: 2 daily rewards were claimed that pay, and 1 paid")));
}

TEST(Books, CountTheLongestRunOfDaysWithAClaim) {
    PlayerRecord record;
    const ItemCatalogue shop = Shop();
    Books books(record, shop);
    // The runs are 0-1, 3-5 and 7, so the longest is 3. The second claim on day 1 neither
    // lengthens nor breaks its run, yet its coins still count: 7 payments of 10 make 70.
    for (int32_t day : {0, 1, 1, 3, 4, 5, 7}) {
        books.Stored("Reward_Claim_Datetime", "x", day);
        books.Changed("Coins", 10, "Zell_CustomRewardMethods", 10, 0);
    }
    books.Close(70);
    EXPECT_THAT(record.violations, IsEmpty());
    EXPECT_EQ(record.longestStreak, 3);
    EXPECT_EQ(record.coinsPaid, 70);
}

TEST(Books, NamesTheItemsOfSpendsAndWrites) {
    EXPECT_EQ(ItemOfSpend("MainMenu skin 3"), "skin:3");
    EXPECT_EQ(ItemOfSpend("MainMenu defence level"), "attribute:defence");
    // A suffix that is not a plain number, or is negative, names no item, and the result is an
    // empty string.
    EXPECT_EQ(ItemOfSpend("MainMenu skin x"), "");
    EXPECT_EQ(ItemOfSpend("MainMenu skin -1"), "");
    // The stored key is spelled "Skil" while the item id says "skill", so the two spellings must
    // not be unified.
    EXPECT_EQ(ItemOfWrite("Skil4", "Unlocked"), "skill:4");
    EXPECT_EQ(ItemOfWrite("Character2", "unlocked"), "") << "the marker is case-sensitive";
    EXPECT_EQ(ItemOfWrite("Character", "2"), "") << "the selected skin is no purchase";
    EXPECT_EQ(ItemOfWrite("SpeedMultiplier", "3"), "attribute:speed");
}

}  // namespace
}  // namespace th::sim
