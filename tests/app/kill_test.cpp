// Progress survives the game being killed at any moment: a script earns coins and spends them on a
// real store file, the process is killed with SIGKILL at many moments (during commits too), and
// after each kill the file passes SQLite's integrity check, the game starts on it, and it holds
// the state after some commit: the coins and the purchases moved together.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "engine/store/preference_store.h"

namespace th {
namespace {

namespace fs = std::filesystem;

// Every round of the script: four coin videos (2000 coins) and one health level, in one frame.
constexpr int kRoundsPerRun = 1;
constexpr int32_t kCoinsPerRound = 4 * 500;
constexpr int32_t kStopAtLevel = 95;  // the writer idles from here on: every level stays affordable

std::string WriterScript() {
    std::ostringstream s;
    s << "launch MainMenu\nframes 1\ncall MainMenu.Atribute\n";  // the prices follow the stored levels
    for (int i = 0; i < kRoundsPerRun; ++i) {
        s << "call MainMenu.GiveCoins\ncall MainMenu.GiveCoins\ncall MainMenu.GiveCoins\ncall MainMenu.GiveCoins\n"
             "call MainMenu.HealthPlus\nframes 1\n";
    }
    s << "quit\n";
    return s.str();
}

// A plain read-only look at the file, as another program would take it.
struct Look {
    std::string integrity;
    std::optional<int32_t> level, coins, health, start;
};

Look LookAt(const std::string& path) {
    Look look;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        look.integrity = "cannot open";
        sqlite3_close(db);
        return look;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        look.integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM store_values", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const auto value = static_cast<int32_t>(sqlite3_column_int(stmt, 1));
            if (key == "HealthMultiplier") look.level = value;
            if (key == "Coins") look.coins = value;
            if (key == "Health") look.health = value;
            if (key == "Start") look.start = value;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return look;
}

int32_t CoinsAfter(int32_t level) {
    // What the levels bought so far cost: 20, 60, 100, ...
    return kCoinsPerRound * level - (20 * level + 20 * level * (level - 1));
}

[[noreturn]] void RunWriterUntilKilled(const std::string& store) {
    alarm(60);  // never outlive a test that failed to kill us
    std::ostringstream out, err;
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    options.storeFile = store;
    Runner runner(options, out, err);
    const std::string script = WriterScript();
    for (;;) {
        const Look look = LookAt(store);
        if (look.level.value_or(0) >= kStopAtLevel) pause();
        if (!runner.RunText("writer.scn", script)) {
            std::fprintf(stderr, "writer: %s\n", err.str().c_str());
            _exit(3);
        }
    }
}

TEST(KillSafety, AKilledGameLeavesTheStoreWholeAndItsCoinsAndPurchasesTogether) {
    std::string folder = ::testing::TempDir() + "tigerhunt_kill_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = (fs::path(folder) / "progress.db").string();
    std::mt19937 random(20261223);  // the same moments every run
    // Each writer is killed at a moment after it has stored some progress: anywhere within the
    // frames and commits that follow.
    std::uniform_int_distribution<int> delayMicros(0, 2000);
    int kills = 0, levelsSeen = 0;
    int32_t lastLevel = 0;
    for (int round = 0; round < 100 && lastLevel < kStopAtLevel; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) RunWriterUntilKilled(path);
        for (int waited = 0; waited < 4000 && LookAt(path).level.value_or(0) <= lastLevel; ++waited) usleep(500);
        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;
        ++kills;

        if (!fs::exists(path)) continue;  // killed before the store file was made
        const Look look = LookAt(path);
        EXPECT_EQ(look.integrity, "ok");
        // The game starts on the file: nothing moved aside, nothing reported.
        std::vector<std::string> errors;
        auto store = PreferenceStore::OpenFile(path, [&](std::string_view line) { errors.emplace_back(line); });
        EXPECT_TRUE(errors.empty()) << errors.front();
        store->Abandon();
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        // The state after some commit.
        const int32_t level = look.level.value_or(0);
        EXPECT_GE(level, lastLevel) << "a committed purchase was lost";
        EXPECT_EQ(look.coins.value_or(0), CoinsAfter(level)) << "level " << level;
        if (look.start.value_or(0) == 1) {
            EXPECT_EQ(look.health.value_or(-1), 500 + 31 * level) << "level " << level;
        }
        if (level > lastLevel) ++levelsSeen;
        lastLevel = level;
    }
    EXPECT_GE(kills, 20);
    EXPECT_GE(levelsSeen, 5) << "the writer made progress between the kills";
    std::printf("%d kills, the last at level %d, progress seen after %d of them\n", kills, lastLevel, levelsSeen);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace th
