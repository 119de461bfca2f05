// The hunting scene's costs: one steady frame with the full population, and an hour of hunting
// played through the script runner.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "hunting/game_manager.h"
#include "hunting/quest_missions.h"
#include "platform/engine/engine.h"
#include "platform/packages/creature_ai.h"
#include "platform/store/preference_store.h"
#include "scenes/scenes.h"

namespace th {
namespace {

// Resident memory high-water mark of this process, in MB.
double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void SteadyHuntFrame(benchmark::State& state) {
    Device device;
    device.memoryMB = 8192;  // the largest population: 25 prey (up to 27) and 2 rival tigers
    PreferenceStore store;
    auto content = std::make_shared<const GameContent>(ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR)));
    Engine engine(device, store, 1);
    engine.SetBuildList(MakeBuildList(content));
    engine.Launch(std::string(kGamePlayScene), [&](Engine& e) { CreateRunWideObjects(e, *content); });
    for (int i = 0; i < 60 * 40; ++i) engine.Step(1.0 / 60.0);  // the fill ends and both rivals arrive
    int prey = 0, rivals = 0;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) { ++(ai.isRival ? rivals : prey); });
    for (auto _ : state) engine.Step(1.0 / 60.0);
    state.counters["prey"] = prey;
    state.counters["rivals"] = rivals;
}
BENCHMARK(SteadyHuntFrame);

// One hour of game time on the headless runtime: 216,000 frames of 1/60 s, and every 2 seconds
// the tiger kills one of the animals alive (the oldest), as a player would.
void HourOfHunting(benchmark::State& state) {
    for (auto _ : state) {
        Device device;
        device.memoryMB = 8192;
        PreferenceStore store;
        auto content = std::make_shared<const GameContent>(ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR)));
        Engine engine(device, store, 1);
        engine.SetBuildList(MakeBuildList(content));
        engine.Launch(std::string(kGamePlayScene), [&](Engine& e) { CreateRunWideObjects(e, *content); });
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
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(HourOfHunting)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same hour as a scenario script through `tigerhunt run`: `kill SPECIES` names the species in
// turn, and brings one in when none is alive, so the population grows over the hour.
void HourOfHuntingScript(benchmark::State& state) {
    std::ostringstream text;
    text << "device memory 8192\nlaunch GamePlay\nadvance 10s\n";
    const auto words = SpeciesWords();
    for (int k = 0; k < 1800; ++k) text << "advance 2s\nkill " << words[static_cast<size_t>(k) % words.size()] << "\n";
    text << "expect count rival 2\n";
    const std::string script = text.str();
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    std::ostringstream out, err;
    Runner runner(options, out, err);
    for (auto _ : state) {
        if (!runner.RunText("hour.scn", script)) state.SkipWithError(err.str().c_str());
    }
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(HourOfHuntingScript)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace th

BENCHMARK_MAIN();
