// The game's window: an SDL window with an OpenGL ES 3.0 context (a desktop GL 3.3 core context
// where ES is not offered), and everything drawn in it, heard from it and done through it: the
// hunt's map view, the interface, the platforms' overlays, the player's input and the sound. The
// window reads the game's state and acts on it only through the player's operations.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "front/audio.h"
#include "front/font.h"
#include "front/gl_renderer.h"
#include "front/hunt_feedback.h"
#include "front/hunt_view.h"
#include "front/input.h"
#include "front/overlay_view.h"
#include "front/painter.h"
#include "front/sprites.h"
#include "front/translator.h"
#include "front/ui_view.h"
#include "front/world_view.h"

struct SDL_Window;

namespace th::front {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool sound = true;
    std::string fontFile;  // the TrueType font of every text
    std::string bakedDir;  // the pictures painted at build time (none: painted at start)
    std::string title = "Tiger Hunt";
};

// The platforms the window shows and drives; any may be null.
struct Platforms {
    Engine* engine = nullptr;
    AdsSdk* ads = nullptr;
    ConsentModule* consent = nullptr;
};

class GameWindow : private ModelPainter {
public:
    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window; false, with the reason, when it cannot (no display, no GL).
    bool Open(const WindowOptions& options, std::string& error);
    // A launch of the game: the pictures and the hunt views follow its content's looks; input
    // starts afresh.
    void Attach(std::shared_ptr<const Looks> looks);

    // Handles the window's pending events. With `play`, the player's input reaches the game;
    // without (a script drives it), only closing the window does. False once the window was closed.
    bool PumpEvents(const Platforms& p, bool play);
    // Once per game step, before it: the steering reaches the tiger and a rewarded video that has
    // played long enough gives its reward (with `play`); the overlays follow the platforms.
    void BeforeStep(const Platforms& p, bool play);
    // Opens a web address in the platform's browser (SDL's URL opening: the desktop's browser, a new
    // tab in the browser build); tests put a fake one here. True when it opened.
    using UrlOpener = std::function<bool(std::string_view url)>;
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    // The player's locales, best first ("es-MX"): the game is drawn in the first of content's
    // languages they ask for, unless the store's "Language" chooses one. The window starts with the
    // system's; a script's run with none (English), so its pictures do not depend on the machine.
    void SetLocales(std::vector<std::string> locales) { locales_ = std::move(locales); }
    Translator& Language() { return translator_; }
    // The texts drawn since the last call that did not fit their boxes (the last of them).
    int TakeTextOverflows(std::string* last = nullptr) {
        const int n = painter_ ? painter_->overflows : 0;
        if (painter_) {
            if (last) *last = painter_->lastOverflow;
            painter_->overflows = 0;
        }
        return n;
    }
    // Whether the game may open `url`: an http or https address with no control characters.
    static bool OpensAsLink(std::string_view url);
    // An event of the game (toasts show, sounds play, links open).
    void OnEvent(std::string_view kind, std::string_view text, std::string_view extra, double now);

    // Draws a frame of the game's state into the back buffer, and shows it.
    void Draw(const Platforms& p);
    // How far the display stands (0 to 1) from the game's last frame towards its next: the hunt is
    // drawn that share of a frame back along every creature's step and the camera's (1, the start,
    // draws each frame as it left the world: scripts, counted frames and pictures).
    void SetBlend(float blend) { blend_ = blend; }
    void Present();
    // Draws a frame and writes it as a PNG.
    bool SavePng(const Platforms& p, const std::string& file, std::string& error);
    // Draws a frame and returns its RGBA pixels, top row first.
    std::vector<uint8_t> Capture(const Platforms& p);

    void ToggleFullscreen();
    const Screen& CurrentScreen() const { return screen_; }
    int DrawCalls() const { return renderer_ ? renderer_->DrawCalls() : 0; }
    const char* ContextName() const { return es_ ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }
    UiView& Ui() { return ui_; }
    HuntView* Hunt() { return hunt_.get(); }
    WorldView* World() { return world_.get(); }
    // The hunt in 3D behind the tiger (the default) or the map seen from above.
    void SetHuntIn3D(bool on) { huntIn3D_ = on; }
    // The player is away: the window is minimised, hidden or without the focus, or back but not yet
    // tapped ("Tap to continue" covers it). The game stands still meanwhile. A window starts here.
    bool PlayerAway() const { return !focused_ || awayCover_; }
    // What the window's system says (a test says it too): the focus went or came back.
    void FocusLost();
    void FocusBack();
    // The player asked for a problem report (F9, or the game's "Report a problem"): true once,
    // for the platform to write it.
    bool TakeReportRequest() { return std::exchange(reportAsked_, false); }
    bool HuntIn3D() const { return huntIn3D_ && world_; }
    PlayerInput& Input() { return input_; }
    // The smallest pixel size at which a capital letter stands `points` tall in the window's own
    // coordinates (CSS pixels in a browser). The hunt's texts are at least 12 tall, the creatures'
    // names at least 10, on any screen.
    float MinTextPixels(float points) const;
    static constexpr float kHudTextPoints = 12, kLabelPoints = 10;
    Mixer& Audio() { return mixer_; }
    const HuntFeedback& Feedback() const { return feedback_; }
    bool SoundOpen() const { return soundOpen_; }
    // Opens the sound of a window opened without it (WindowOptions::sound false); true when it is
    // open. The mixer is the window's own again from here on (a thread may have made its sounds
    // before: Mixer::Prepare).
    bool OpenSound();
    SDL_Window* Sdl() const { return window_; }

private:
    void UpdateScreen();
    // The menu's tiger: the first model view shown, drawn on its stage before the interface, and
    // put in its rectangle as the interface is drawn.
    void PrepareModel(const Engine& engine);
    void DrawModel(Painter& painter, const GameObject& object, const Rect& screen, float alpha) override;
    void Sounds(const Platforms& p);
    // A sound the game played: its effect, placed from where the tiger listens, and what it shows.
    void PlayGameSound(std::string_view text, std::string_view extra, double now);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool es_ = true;
    bool sdlVideo_ = false;
    std::unique_ptr<Renderer> renderer_;  // its GL objects go before the context
    // The page every picture, glyph and shape is drawn from: a frame is one draw call.
    static constexpr int kPage = 2048;
    TextureId page_ = 0;
    TexturePlace Place(int x, int y, int w, int h) const { return {page_, x, y, w, h, kPage, kPage}; }
    Font font_;
    SpriteAtlas sprites_;
    std::unique_ptr<Painter> painter_;
    UiView ui_;
    std::unique_ptr<HuntView> hunt_;
    std::unique_ptr<WorldView> world_;  // null where its shaders do not compile: the map view serves
    bool huntIn3D_ = true;
    bool focused_ = true;       // the window has the focus (and is shown)
    bool awayCover_ = false;    // "Tap to continue": the focus came back, the player has not tapped yet
    bool reportAsked_ = false;  // F9 or a "Report a problem" entry, not yet written
    std::string worldError_;
    OverlayView overlay_;
    PlayerInput input_;
    Mixer mixer_;
    std::string bakedDir_;  // the pictures painted at build time
    float blend_ = 1;
    bool soundOpen_ = false;
    Screen screen_;
    std::shared_ptr<const Looks> looks_;
    HuntFeedback feedback_;
    UrlOpener openUrl_;
    Translator translator_;
    std::vector<std::string> locales_;
    // Chooses the language and the text size the frame is drawn with (the store's, or the locales').
    void ChooseLanguage(const Engine& engine);
    uint64_t stageObject_ = 0;  // the object whose model the stage's picture shows this frame
    uint32_t stageTexture_ = 0;
    // Where the last frame drawn listened from (the tiger) and looked (radians): a sound of the
    // next step is placed by them.
    Vec3 listener_{};
    float listenerYaw_ = 0;
    bool counted_ = false;  // a mission counted a kill in this step: its kill sound shows "+1"
};

}  // namespace th::front
