// Two games in one process. Everything a run keeps lives in its engine, so two scripts played on two
// threads, one frame of each in turn, trace exactly as each does when it plays alone, and neither
// sees the other's controllers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/run_session.h"
#include "app/runner.h"
#include "game/hunting/game_manager.h"
#include "game/menu/main_menu.h"

namespace th {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Script {
    std::string name;
    std::string text;
    uint64_t seed;
};

// Hands the turn from one world to the other after every frame: the two threads never step at the
// same moment, and each frame of one stands between two frames of the other.
class Turns {
public:
    void Wait(int me) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return turn_ == me || done_[1 - me]; });
    }
    void Pass(int me) {
        {
            std::lock_guard lock(mutex_);
            turn_ = 1 - me;
            ++handovers_;
        }
        changed_.notify_all();
        Wait(me);
    }
    void Finish(int me) {
        {
            std::lock_guard lock(mutex_);
            done_[me] = true;
            turn_ = 1 - me;
        }
        changed_.notify_all();
    }
    int Handovers() const { return handovers_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int turn_ = 0;
    bool done_[2] = {false, false};
    int handovers_ = 0;
};

// One world's side of the turns; it also checks, every frame, that the controllers it reaches
// through the class-wide slots are its own world's.
class Turn : public Presenter {
public:
    Turn(Turns& turns, int me) : turns_(turns), me_(me) {}
    void Launched(run::Session& session) override {
        if (!started_) turns_.Wait(me_);
        started_ = true;
        CheckOwnWorld(session);
    }
    void Event(run::Session&, std::string_view, std::string_view, std::string_view) override {}
    void Stepped(run::Session& session) override {
        CheckOwnWorld(session);
        turns_.Pass(me_);
    }
    void Ended(run::Session&) override {}
    std::optional<std::string> Screenshot(run::Session&, const std::string&) override { return std::nullopt; }
    bool SawForeign() const { return sawForeign_; }

private:
    void CheckOwnWorld(run::Session& session) {
        if (!session.engine) return;
        const auto ours = [&](const Component* c) { return !c || &c->GetEngine() == session.engine.get(); };
        if (!ours(GameManager::instance.Get()) || !ours(MainMenu::instance.Get())) sawForeign_ = true;
    }
    Turns& turns_;
    int me_;
    bool started_ = false;
    bool sawForeign_ = false;
};

// The trace of `script` played alone, or with `presenter`.
std::string Trace(const Script& script, Presenter* presenter = nullptr) {
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    options.seed = script.seed;
    options.trace = true;
    options.presenter = presenter;
    std::ostringstream out, err;
    Runner runner(options, out, err);
    EXPECT_TRUE(runner.RunText(script.name, script.text)) << err.str();
    return out.str();
}

TEST(TwoWorlds, TwoGamesOnTwoThreadsTakingTurnsPlayAsEachPlaysAlone) {
    const Script scripts[2] = {
        {"hunt.scn", ReadFile(TH_SOURCE_DIR "/demo/hunt.scn"), 1},
        {"bot.scn", ReadFile(TH_SOURCE_DIR "/tests/scenarios/bot.scn"), 3},
    };
    ASSERT_FALSE(scripts[0].text.empty());
    ASSERT_FALSE(scripts[1].text.empty());
    const std::string alone[2] = {Trace(scripts[0]), Trace(scripts[1])};
    ASSERT_NE(alone[0].find("\"digest\""), std::string::npos) << "the hunt writes the world's digest each second";
    ASSERT_NE(alone[1].find("\"digest\""), std::string::npos);
    ASSERT_NE(alone[0], alone[1]);

    Turns turns;
    Turn turn[2] = {Turn(turns, 0), Turn(turns, 1)};
    std::string together[2];
    std::thread players[2];
    for (int w = 0; w < 2; ++w)
        players[w] = std::thread([&, w] {
            together[w] = Trace(scripts[w], &turn[w]);
            turns.Finish(w);
        });
    for (std::thread& p : players) p.join();

    EXPECT_GT(turns.Handovers(), 1000) << "the two worlds stepped in turn, frame by frame";
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(together[w], alone[w]) << scripts[w].name
                                         << ": its trace beside the other world is not its trace alone";
        EXPECT_FALSE(turn[w].SawForeign())
            << scripts[w].name << ": a class-wide slot held the other world's controller";
    }
}

}  // namespace
}  // namespace th
