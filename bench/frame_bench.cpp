// One drawn frame of the window at 1280×720 on whatever GL the machine has (Mesa's software
// rasteriser offscreen, where there is no GPU): the stock hunt with its full population at each
// quality level, the hunt with a thousand creatures about the tiger, and the main menu. Each
// iteration draws the frame and waits for the rasteriser to finish it.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/play.h"
#include "app/run_session.h"
#include "engine/content/content.h"
#include "front/window.h"
#include "game/hunting/game_manager.h"
#include "game/progress/keys.h"
#include "sdk/creature_ai.h"

namespace th {
namespace {

void DrawnFrame(benchmark::State& state, const char* scene, int seconds, const char* quality = "High", int crowd = 0) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    const Content content = Content::LoadDirectory(options.contentDir);
    std::ostringstream out;
    front::GameWindow window;
    front::WindowOptions look;
    look.vsync = false;
    look.sound = false;
    look.fontFile = std::string(TH_FONT_DIR) + "/DejaVuSans.ttf";
    std::string error;
    if (!window.Open(look, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    WindowFollower follower(window);
    options.presenter = &follower;
    auto session = std::make_unique<run::Session>(options, content, nullptr, out);
    session->device.memoryMB = 8192;  // the largest population
    session->adsInit = AdInitMode::Never;
    session->store->SetString(keys::Quality, quality);
    session->Launch(std::string(scene));
    for (int i = 0; i < seconds * 60; ++i) session->StepFrame();
    if (crowd > 0) {  // rings of every kind of prey about the tiger, out to 60 units
        const GameManager& hunt = *GameManager::instance.Get();
        const Vec3 tiger = hunt.player->position;
        for (int i = 0; i < crowd; ++i) {
            const float angle = static_cast<float>(i) * 2.3999632f;
            const float r = 6.0f + 54.0f * std::sqrt(static_cast<float>(i) / static_cast<float>(crowd));
            const Prefab& kind = *hunt.enemyAi[static_cast<size_t>(i) % hunt.enemyAi.size()];
            session->engine->Instantiate(kind, tiger + Vec3{std::cos(angle) * r, 0, std::sin(angle) * r}, Vec3{})
                .SetActive(true);
        }
        session->engine->ForEach<CreatureAI>([](CreatureAI& ai) {
            ai.noticeRadius = 0;
            ai.curiosity = 0;
        });
        session->StepFrame();
    }
    const front::Platforms p{session->engine.get(), session->ads.get(), session->consent.get()};
    window.Draw(p);  // the first frame rasterises its glyphs
    glFinish();
    for (auto _ : state) {
        window.Draw(p);
        glFinish();
    }
    int creatures = 0;
    session->engine->ForEach<CreatureAI>([&](CreatureAI&) { ++creatures; });
    state.counters["draw_calls"] = window.DrawCalls() + (window.World() ? window.World()->LastFrame().drawCalls : 0);
    if (window.World()) {
        const front::WorldView::Stats& world = window.World()->LastFrame();
        state.counters["drawn_creatures"] = world.creatures;
        state.counters["creature_calls"] = world.creatureCalls;
        state.counters["triangles"] = static_cast<double>(world.triangles);
        state.counters["props"] = world.props;
        state.counters["trees"] = world.trees + world.cards;
    }
    state.counters["creatures"] = creatures;
    state.SetLabel(std::string(window.ContextName()) + ", " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void HuntFrameLow(benchmark::State& state) { DrawnFrame(state, "GamePlay", 40, "Low"); }
void HuntFrameMedium(benchmark::State& state) { DrawnFrame(state, "GamePlay", 40, "Medium"); }
void HuntFrame(benchmark::State& state) { DrawnFrame(state, "GamePlay", 40, "High"); }
void HuntFrameThousandCreatures(benchmark::State& state) { DrawnFrame(state, "GamePlay", 40, "Medium", 1000); }
void MenuFrame(benchmark::State& state) { DrawnFrame(state, "MainMenu", 3); }

BENCHMARK(HuntFrameLow)->Unit(benchmark::kMillisecond);
BENCHMARK(HuntFrameMedium)->Unit(benchmark::kMillisecond);
BENCHMARK(HuntFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(HuntFrameThousandCreatures)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace th

BENCHMARK_MAIN();
