// A game played in an offscreen window for the window's tests: a session on a fresh in-memory
// store launched into a scene, the window over it, and the player's hands (SDL events pushed into
// the window's queue, as a mouse, a keyboard or a controller would).
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/play.h"
#include "app/run_session.h"
#include "engine/content/content.h"
#include "front/window.h"

namespace th::testing {

// Mesa's software rasteriser through SDL's offscreen driver: no display and no GPU needed.
inline void UseOffscreenDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An offscreen window never has the focus; a controller's events count all the same.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The GL driver stays loaded for the whole test program (SDL would unload it with each
    // window): what the driver itself keeps is then known by its library's name, and the
    // sanitizer's suppressions can tell it from ours.
    static const bool pinned = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
}

struct Played {
    // `setup` runs before the launch (a store to start from, the ad network's settings).
    explicit Played(std::optional<std::string> scene, int width = 1280, int height = 720,
                    const std::function<void(run::Session&)>& setup = {}) {
        UseOffscreenDrivers();
        options.contentDir = TH_CONTENT_DIR;
        options.presenter = &follower;
        content = Content::LoadDirectory(options.contentDir);
        session = std::make_unique<run::Session>(options, content, nullptr, out);
        session->adsInit = AdInitMode::Never;  // no advertisement comes over the game unless a test asks
        front::WindowOptions look;
        look.width = width;
        look.height = height;
        look.vsync = false;
        look.sound = false;
        look.fontFile = std::string(TH_FONT_DIR) + "/DejaVuSans.ttf";
        std::string error;
        opened = window.Open(look, error);
        window.SetLocales({});  // the tests' pictures are English unless a test asks otherwise
        // The platform's browser, faked: the addresses the game opened.
        window.SetUrlOpener([this](std::string_view url) {
            urlsOpened.emplace_back(url);
            return true;
        });
        openError = error;
        if (setup) setup(*session);
        if (opened) launchError = session->Launch(scene);
    }
    ~Played() { session.reset(); }

    front::Platforms P() { return {session->engine.get(), session->ads.get(), session->consent.get()}; }
    // Frames of the game with the player's hands on it: events first, then the step.
    void Step(int n = 1) {
        for (int i = 0; i < n && session->Running(); ++i) {
            window.PumpEvents(P(), true);
            session->focused = !window.PlayerAway();  // as the played game does
            window.BeforeStep(P(), true);
            session->StepFrame();
        }
    }
    std::vector<uint8_t> Capture() { return window.Capture(P()); }
    Engine& E() { return *session->engine; }

    // ---- the player's hands ----------------------------------------------------------------------
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    static void Mouse(Uint32 type, Vec2 at) {
        SDL_Event e{};
        if (type == SDL_MOUSEMOTION) {
            e.motion.type = type;
            e.motion.x = static_cast<Sint32>(at.x);
            e.motion.y = static_cast<Sint32>(at.y);
        } else {
            e.button.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(at.x);
            e.button.y = static_cast<Sint32>(at.y);
        }
        Push(e);
    }
    void Click(Vec2 at) {
        Mouse(SDL_MOUSEBUTTONDOWN, at);
        Mouse(SDL_MOUSEBUTTONUP, at);
        Step();
    }
    static void Key(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        Push(e);
    }

    // ---- looking at the game ---------------------------------------------------------------------
    GameObject* Shown(std::string_view name) {
        GameObject* found = nullptr;
        E().ForEachObject([&](GameObject& o) {
            if (o.name == name && o.ActiveInHierarchy()) found = &o;
        });
        return found;
    }
    Rect ScreenRect(const GameObject& o) { return front::UiView::ScreenRect(o, window.CurrentScreen().canvas); }
    static Vec2 Centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }
    std::string Scene() { return session->Running() ? session->engine->ActiveScene()->Name() : std::string(); }

    RunnerOptions options;
    Content content;
    std::ostringstream out;
    front::GameWindow window;
    WindowFollower follower{window};
    std::unique_ptr<run::Session> session;
    bool opened = false;
    std::string openError;
    std::vector<std::string> urlsOpened;
    run::Result launchError;
};

// The mean colour of the pixels of `r` (clipped to the picture), 0..255 a channel.
struct Mean {
    double r = 0, g = 0, b = 0;
};
inline Mean MeanOf(const std::vector<uint8_t>& px, int width, int height, const Rect& rect) {
    Mean m;
    int n = 0;
    const int x0 = std::max(0, static_cast<int>(rect.x)), y0 = std::max(0, static_cast<int>(rect.y));
    const int x1 = std::min(width, static_cast<int>(rect.x + rect.w)),
              y1 = std::min(height, static_cast<int>(rect.y + rect.h));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    if (n > 0) m = {m.r / n, m.g / n, m.b / n};
    return m;
}
inline double Distance(Mean a, Mean b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

}  // namespace th::testing
