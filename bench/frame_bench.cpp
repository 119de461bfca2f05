// One drawn frame of the window at 1280×720 on whatever GL the machine has (Mesa's software
// rasteriser offscreen, where there is no GPU): the stock hunt with its full population, and the
// main menu. Each iteration draws the frame and waits for the rasteriser to finish it.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/play.h"
#include "app/run_session.h"
#include "front/window.h"
#include "platform/packages/creature_ai.h"
#include "scenes/content.h"

namespace th {
namespace {

void DrawnFrame(benchmark::State& state, const char* scene, int seconds) {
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
    session->Launch(std::string(scene));
    for (int i = 0; i < seconds * 60; ++i) session->StepFrame();
    const front::Platforms p{session->engine.get(), session->ads.get(), session->consent.get()};
    window.Draw(p);  // the first frame rasterises its glyphs
    glFinish();
    for (auto _ : state) {
        window.Draw(p);
        glFinish();
    }
    int creatures = 0;
    session->engine->ForEach<CreatureAI>([&](CreatureAI&) { ++creatures; });
    state.counters["draw_calls"] = window.DrawCalls();
    state.counters["creatures"] = creatures;
    state.SetLabel(std::string(window.ContextName()) + ", " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void HuntFrame(benchmark::State& state) { DrawnFrame(state, "GamePlay", 40); }
void MenuFrame(benchmark::State& state) { DrawnFrame(state, "MainMenu", 3); }

BENCHMARK(HuntFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(MenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace th

BENCHMARK_MAIN();
