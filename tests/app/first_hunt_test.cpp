// A new player's first ten minutes, from a fresh store through the splash, the consent question and
// the menu into the hunt, played by the novice autoplayer (it walks to the nearest animal a mission
// counts and bites it, and never keeps away from anything) with the ad network's frequency caps on:
// it hardly dies, kills soon, completes a mission, and is not shown advertisement after
// advertisement it did not ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/run_session.h"
#include "engine/content/content.h"

namespace th {
namespace {

struct FirstMinutes {
    int deaths = 0;
    double firstKill = std::numeric_limits<double>::infinity();  // seconds from the hunt's start
    int missions = 0;
    int unaskedAds = 0;  // full-screen advertisements that opened without the player asking
    int kills = 0;
};

FirstMinutes Play(uint64_t seed, double minutes = 10) {
    static const Content content = Content::LoadDirectory(TH_CONTENT_DIR);
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    options.seed = seed;
    std::ostringstream out;
    run::Session session(options, content, nullptr, out);
    session.adsCap = true;
    BotSettings novice;
    novice.novice = true;
    session.bot = std::make_unique<Bot>(novice);
    EXPECT_EQ(session.Launch(std::nullopt), std::nullopt);
    FirstMinutes m;
    double huntStart = -1;
    bool opened = false;
    const int64_t frames = run::Session::FramesFor(minutes * 60);
    for (int64_t f = 0; f < frames && session.Running(); ++f) {
        session.StepFrame();
        const double now = static_cast<double>(f + 1) * run::kFrame;
        for (const run::RecordedEvent& e : session.events) {
            if (e.kind == "scene" && e.text == "GamePlay" && huntStart < 0) huntStart = now;
            if (e.kind != "hunt") continue;
            if (e.text == "tiger died") ++m.deaths;
            if (e.text.rfind("mission ", 0) == 0) ++m.missions;
            if (e.text.rfind("kill ", 0) == 0) {
                ++m.kills;
                if (huntStart >= 0) m.firstKill = std::min(m.firstKill, now - huntStart);
            }
        }
        session.events.clear();
        const bool openNow = session.ads && session.ads->AdOnScreenOpened();
        if (openNow && !opened && session.ads->FormatOnScreen() != AdFormat::Rewarded) ++m.unaskedAds;
        opened = openNow;
    }
    return m;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Check(uint64_t first, uint64_t last) {
    std::vector<double> deaths, firstKills;
    for (uint64_t seed = first; seed <= last; ++seed) {
        const FirstMinutes m = Play(seed);
        std::printf("seed %2llu: %d deaths, first kill after %.0f s, %d kills, %d missions, %d unasked ads\n",
                    static_cast<unsigned long long>(seed), m.deaths, m.firstKill, m.kills, m.missions, m.unaskedAds);
        deaths.push_back(m.deaths);
        firstKills.push_back(m.firstKill);
        EXPECT_GE(m.missions, 1) << "seed " << seed << ": no mission completed in ten minutes";
        EXPECT_LE(m.unaskedAds, 3) << "seed " << seed << ": too many advertisements the player did not ask for";
    }
    EXPECT_LE(Median(deaths), 1.0) << "the novice dies too often";
    EXPECT_LE(Median(firstKills), 45.0) << "the first kill comes too late";
}

TEST(FirstHunt, ANewPlayersFirstTenMinutes) { Check(1, 3); }

// All ten seeds, with the table printed: --gtest_also_run_disabled_tests.
TEST(FirstHunt, DISABLED_TenSeeds) { Check(1, 10); }

}  // namespace
}  // namespace th
