// The hunting scene's costs: one steady frame with the full population, and an hour of hunting
// played through the script runner.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/quest_missions.h"
#include "game/progress/first_run.h"
#include "game/progress/keys.h"
#include "scenes/scenes.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th {
namespace {

// The CPU time this thread has used, in ms.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Resident memory high-water mark of this process, in MB.
double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// The hunting scene launched on the headless runtime, on a device with the most memory, on the store
// of a player who has been through the first run: its tiger has the first run's health (on an empty
// store it would have none and die at the first bite).
struct StockHunt {
    StockHunt() {
        device.memoryMB = 8192;
        RunFirstTimeSetup(engine);
        engine.SetBuildList(MakeBuildList(content));
        engine.Launch(std::string(kGamePlayScene), [&](Engine& e) { CreateRunWideObjects(e, *content); });
    }
    Device device;
    PreferenceStore store;
    std::shared_ptr<const GameContent> content =
        std::make_shared<const GameContent>(ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR)));
    Engine engine{device, store, 1};
};

// The health the first run gives the tiger.
int32_t FirstRunHealth() {
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
    RunFirstTimeSetup(engine);
    return store.GetInt(keys::Health);
}

// One frame of the stock hunt with its full population, in which nothing is spawned or ends.
void SteadyHuntFrame(benchmark::State& state) {
    StockHunt stock;  // the largest population: 25 prey (up to 27) and 2 rival tigers
    Engine& engine = stock.engine;
    for (int i = 0; i < 60 * 40; ++i) engine.Step(1.0 / 60.0);  // the fill ends and both rivals arrive
    // Steady: the creatures wander, herd and keep apart but notice no tiger, so that nothing
    // fights, dies or respawns however long the benchmark runs.
    engine.ForEach<CreatureAI>([](CreatureAI& ai) {
        ai.noticeRadius = 0;
        ai.curiosity = 0;
        ai.roamRadius = 1e9f;
    });
    for (int i = 0; i < 60 * 5; ++i) engine.Step(1.0 / 60.0);
    int prey = 0, rivals = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) { ++(ai.isRival ? rivals : prey); });
    for (auto _ : state) engine.Step(1.0 / 60.0);
    int resting = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) { resting += ai.Resting() ? 1 : 0; });
    state.counters["resting"] = resting;
    state.counters["prey"] = prey;
    state.counters["rivals"] = rivals;
}
BENCHMARK(SteadyHuntFrame);

// The frame's cost as the population grows: the stock hunt with `state.range(0)` animals (the fill's
// own and more, spread over the forest about the tiger). Reported: the median frame (the time) and
// the worst frame of the run; the frame that brought them all in, and the worst frame in the five
// seconds after the player's tiger dies (every creature loses its quarry), are reported apart, each
// by the wall clock and by this thread's CPU clock.
void PopulationFrame(benchmark::State& state) {
    const int population = static_cast<int>(state.range(0));
    StockHunt stock;
    Engine& engine = stock.engine;
    for (int i = 0; i < 60 * 40; ++i) engine.Step(1.0 / 60.0);
    using Clock = std::chrono::steady_clock;
    // A frame's wall time and this thread's CPU time, in ms: on a loaded machine the wall clock
    // counts other processes' turns too.
    struct Took {
        double wall, cpu;
    };
    // (The wall clock is read inside the CPU clock's reads: reading the CPU clock is a system call,
    // as long as a small population's frame.)
    auto timed = [&] {
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        engine.Step(1.0 / 60.0);
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return Took{wall, ThreadCpuMs() - cpuStart};
    };
    GameManager& hunt = *GameManager::instance.Get();
    int alive = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) { alive += ai.isRival ? 0 : 1; });
    const Vec3 centre = hunt.player ? hunt.player->position : Vec3{};
    for (int i = alive; i < population; ++i) {  // spread evenly over a disc of 300 units about the tiger
        const float r = 300.0f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(population));
        const float a = static_cast<float>(i) * 2.3999632f;
        const Prefab& kind = *hunt.enemyAi[static_cast<size_t>(i) % hunt.enemyAi.size()];
        engine.Instantiate(kind, centre + Vec3{std::cos(a) * r, 0, std::sin(a) * r}, Vec3{}).SetActive(true);
    }
    const Took spawnFrame = timed();
    for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60.0);
    Took worst{0, 0};
    for (auto _ : state) {
        const Took took = timed();
        worst = {std::max(worst.wall, took.wall), std::max(worst.cpu, took.cpu)};
        state.SetIterationTime(took.wall / 1000.0);
    }
    // The share of the creatures that think every few frames (far from the tiger and every stalker).
    int resting = 0, counted = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) {
        ++counted;
        resting += ai.Resting() ? 1 : 0;
    });
    state.counters["resting_share"] = counted > 0 ? static_cast<double>(resting) / counted : 0.0;
    // The player's tiger dies: every creature loses it.
    Took afterDeath{0, 0};
    if (GameObject* tiger = hunt.player.Get())
        if (auto* controller = tiger->GetComponent<AnimalController>()) controller->Die();
    for (int i = 0; i < 300; ++i) {
        const Took took = timed();
        afterDeath = {std::max(afterDeath.wall, took.wall), std::max(afterDeath.cpu, took.cpu)};
    }
    int creatures = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI&) { ++creatures; });
    state.counters["creatures"] = creatures;
    state.counters["worst_ms"] = worst.wall;
    state.counters["worst_cpu_ms"] = worst.cpu;
    state.counters["spawn_frame_ms"] = spawnFrame.wall;
    state.counters["spawn_frame_cpu_ms"] = spawnFrame.cpu;
    state.counters["worst_after_death_ms"] = afterDeath.wall;
    state.counters["worst_after_death_cpu_ms"] = afterDeath.cpu;
    state.counters["time_per_creature"] = benchmark::Counter(
        static_cast<double>(creatures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PopulationFrame)->Arg(25)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One hour of game time on the headless runtime: 216,000 frames of 1/60 s, and every 2 seconds
// the tiger kills one of the animals alive (the oldest), as a player would.
void HourOfHunting(benchmark::State& state) {
    int deaths = 0;  // of the player's tiger: a living tiger is what the hour measures
    for (auto _ : state) {
        StockHunt stock;
        Engine& engine = stock.engine;
        AnimalController::SetDeathWatch(engine, [&](const AnimalController&) { ++deaths; });
        int prey = 0;
        for (int frame = 1; frame <= 216000; ++frame) {
            engine.Step(1.0 / 60.0);
            if (frame % 120 != 0) continue;
            CreatureAI* victim = nullptr;
            engine.ForEach<CreatureAI>([&](CreatureAI& ai) {
                if (!victim && !ai.isRival && !ai.IsDead()) victim = &ai;
            });
            if (victim) victim->Die();
        }
        engine.ForEach<CreatureAI>([&](CreatureAI& ai) { prey += (!ai.isRival && !ai.IsDead()) ? 1 : 0; });
        state.counters["prey_at_end"] = prey;
    }
    state.counters["tiger_deaths"] = deaths;
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(HourOfHunting)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same hour as a scenario script through `tigerhunt run`: `kill SPECIES` names the species in
// turn, and brings one in when none is alive, so the population grows over the hour.
void HourOfHuntingScript(benchmark::State& state) {
    std::ostringstream text;
    text << "device memory 8192\nstore Health int " << FirstRunHealth() << "\nlaunch GamePlay\nadvance 10s\n";
    const auto words = SpeciesWords();
    for (int k = 0; k < 1800; ++k) text << "advance 2s\nkill " << words[static_cast<size_t>(k) % words.size()] << "\n";
    text << "expect count rival 2\n";
    const std::string script = text.str();
    int deaths = 0;
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    options.prepareEngine = [&](Engine& engine) {
        AnimalController::SetDeathWatch(engine, [&](const AnimalController&) { ++deaths; });
    };
    std::ostringstream out, err;
    Runner runner(options, out, err);
    for (auto _ : state) {
        if (!runner.RunText("hour.scn", script)) state.SkipWithError(err.str().c_str());
    }
    state.counters["tiger_deaths"] = deaths;
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(HourOfHuntingScript)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace th

BENCHMARK_MAIN();
