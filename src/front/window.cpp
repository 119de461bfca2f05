/*
 * Opens the game's SDL window and runs what passes through it: SDL events become player input,
 * game events become toasts, sounds and links, and the game's state becomes a frame. Open has to
 * succeed first, because it makes the context, renderer and painter that Attach and Draw use
 * without checking; Attach then builds the sprites and hunt views from the content's looks. Draw
 * stacks the hunt, interface, toasts and overlays in that order. It also stores where the tiger
 * listens and the camera looks, which PlayGameSound uses to place sounds until the next frame.
 */
#include "front/window.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/store/preference_store.h"
#include "front/gl.h"
#include "game/menu/settings.h"
#include "game/progress/keys.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace th::front {

namespace {

// SDL reads these attributes when a window and its context are created, so they must be set before
// both. The reset drops what an earlier attempt asked for.
void SetContextAttributes(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// "pos":"top","secs":2 of a toast event's details.
bool ToastAtTop(std::string_view extra) { return extra.find("\"pos\":\"top\"") != std::string_view::npos; }
// Searches the text rather than parsing it. If the key is missing, or no digit follows the colon
// directly, the answer is 2 seconds; otherwise 45 becomes 30, 0 becomes 1, and 2.7 is read as 2.
double ToastSeconds(std::string_view extra) {
    const size_t at = extra.find("\"secs\":");
    if (at == std::string_view::npos) return 2.0;
    int secs = 2;
    // 7 is the length of the key with its quotes and colon.
    const char* from = extra.data() + at + 7;
    std::from_chars(from, extra.data() + extra.size(), secs);
    return std::clamp(secs, 1, 30);
}

// The place of a sound's details ("at":[x,y,z]), if it has one.
std::optional<Vec3> SoundPlace(std::string_view extra) {
    // A cheap test first, so that a sound without a place costs no JSON parsing.
    if (extra.find("\"at\"") == std::string_view::npos) return std::nullopt;
    std::string object;
    // The details arrive as the inside of an object, so braces are put round them before parsing;
    // the 2 is their room.
    object.reserve(extra.size() + 2);
    object.push_back('{');
    object.append(extra);
    object.push_back('}');
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const nlohmann::json j = nlohmann::json::parse(object, nullptr, false);
    if (j.is_discarded() || !j.contains("at")) return std::nullopt;
    const nlohmann::json& at = j["at"];
    // Converting a non-number to float would throw, so the shape and each element's type are
    // checked first.
    if (!at.is_array() || at.size() != 3 || !at[0].is_number() || !at[1].is_number() || !at[2].is_number())
        return std::nullopt;
    return Vec3{at[0].get<float>(), at[1].get<float>(), at[2].get<float>()};
}

// How far left or right a sound is placed at most: never in one ear alone.
constexpr float kWidestPan = 0.8f;

}  // namespace

// SDL needs a terminated string, which a view need not be, hence the copy. SDL_OpenURL returns 0
// on success.
GameWindow::GameWindow() : openUrl_([](std::string_view url) { return SDL_OpenURL(std::string(url).c_str()) == 0; }) {}

bool GameWindow::OpensAsLink(std::string_view url) {
    const auto starts = [url](std::string_view scheme) {
        // Refuses a bare scheme with nothing after it, and keeps the loop below inside the url.
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!starts("https://") && !starts("http://")) return false;  // no file:, javascript: or the like
    // Spaces are refused along with control characters. Without the unsigned cast, bytes above
    // 0x7f would be negative where char is signed, and would count as control characters.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// Members are destroyed only after this body has run, so whatever holds GL objects is reset by
// hand while the context still exists. Each step copes with a window that Open left half made.
GameWindow::~GameWindow() {
    mixer_.Close();
    world_.reset();
    hunt_.reset();
    painter_.reset();
    renderer_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

// On failure, what was already made stays in the members for the destructor to release.
bool GameWindow::Open(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    sdlVideo_ = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // OpenGL ES 3.0 first (the browser's WebGL 2 speaks the same), desktop GL 3.3 core otherwise.
    for (const bool es : {true, false}) {
        SetContextAttributes(es);
        // The window is made anew for each kind of context, since SDL applies the attributes to
        // the window as well.
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(64, options.width), std::max(64, options.height), flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            es_ = es;
            break;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        error = std::string("no OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->Init(es_, error)) return false;
    if (!font_.Load(options.fontFile, error)) return false;
    // Kept before OpenSound below, which hands it to the mixer; Attach uses it later for the
    // sprites.
    bakedDir_ = options.bakedDir;
    // The page: the sprites across the top half; the glyphs, the shapes and the ground below.
    page_ = renderer_->CreateTexture(kPage, kPage, nullptr);
    // With a page of 2048, the glyphs take the lower left quarter, 1024 by 1024 from (0, 1024).
    // The painter's sheet starts at (1024, 1024) and Attach puts the ground at (1024, 1152), so
    // the sheet must stay within 128 rows.
    font_.Attach(*renderer_, Place(0, kPage / 2, kPage / 2, kPage / 2));
    painter_ = std::make_unique<Painter>(*renderer_, font_, sprites_,
                                         Place(kPage / 2, kPage / 2, Painter::kSheetWidth, Painter::kSheetHeight));
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // The system's (or the browser's) languages, best first.
    locales_.clear();
    // SDL may know no locales and return null, which leaves the list empty. The array ends at an
    // entry without a language; language "es" with country "MX" becomes "es-MX".
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (const SDL_Locale* l = locales; l->language; ++l)
            locales_.push_back(l->country ? std::string(l->language) + "-" + l->country : std::string(l->language));
        SDL_free(locales);
    }
    // The result is not checked: a window without sound still counts as open.
    if (options.sound) OpenSound();
    UpdateScreen();
    return true;
}

// Can be called again at will: once open it does nothing, and after a failure the next call tries
// again.
bool GameWindow::OpenSound() {
    if (!soundOpen_) {
        mixer_.UseBaked(bakedDir_);
        std::string why;
        soundOpen_ = mixer_.Open(why);
    }
    return soundOpen_;
}

// Looks are compared by pointer, so relaunching with the same object keeps the sprites and views
// and only clears input, feedback and the pending count.
void GameWindow::Attach(std::shared_ptr<const Looks> looks) {
    if (looks != looks_) {
        looks_ = std::move(looks);
        sprites_.Build(*looks_, bakedDir_);
        sprites_.Attach(*renderer_, Place(0, 0, kPage, kPage / 2));
        hunt_ = std::make_unique<HuntView>(looks_);
        hunt_->Attach(*renderer_, Place(kPage / 2, kPage / 2 + 128, HuntView::kGroundTile, HuntView::kGroundTile));
        world_ = std::make_unique<WorldView>(looks_);
        // Without the 3D view HuntIn3D is false whatever the player chose, so the rest of the
        // class falls back to the map.
        if (!world_->Attach(es_, worldError_)) {
            SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "the hunt is shown from above: %s", worldError_.c_str());
            world_.reset();
        }
    }
    input_.Reset();
    feedback_.Clear();
    counted_ = false;
}

// The window size is in points and the drawable size in pixels: 800 points over 1600 pixels gives
// a pointScale of 2. Sizes are kept at 1 or more, so later divisions and canvas scaling never meet
// a zero.
void GameWindow::UpdateScreen() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    screen_.width = std::max(1, pw);
    screen_.height = std::max(1, ph);
    screen_.pointScale = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    screen_.canvas = CanvasScale::ForScreen(screen_.width, screen_.height);
}

// Divides by the share of the font size that a capital fills. With capitals 0.7 of the size, 12
// points at a pointScale of 2 need 24 / 0.7, about 34 pixels. A font without a cap height gives 0,
// which the interface takes as no minimum.
float GameWindow::MinTextPixels(float cssPixels) const {
    const float cap = font_.CapHeight(100) / 100;
    return cap > 0 ? cssPixels * screen_.pointScale / cap : 0;
}

void GameWindow::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    UpdateScreen();
}

// Each event passes a series of gates: window matters and function keys first, then focus, then
// the cover, then whether the player is in control. A quit is remembered while the rest of the
// queue is still handled.
bool GameWindow::PumpEvents(const Platforms& p, bool play) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
            UpdateScreen();
        // These keys sit above the gates, so they work without play too. Repeats are ignored, or a
        // held key would keep toggling.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) huntIn3D_ = !huntIn3D_;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F9 && !e.key.repeat) reportAsked_ = true;
        // Must come before the focus gate below, or the event that brings the focus back would be
        // skipped.
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {  // this window's own
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: FocusLost(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: FocusBack(); break;
                default: break;
            }
        }
        if (!focused_) continue;  // away: nothing reaches the game
        if (awayCover_) {         // back: the first tap, click, key or button only lifts the cover
            // A click or touch counts on its release, so its press is swallowed as well and the
            // game does not see half a click.
            const bool tap = e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP ||
                             (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_CONTROLLERBUTTONDOWN;
            if (tap) awayCover_ = false;
            continue;
        }
        if (!play || !p.engine || !p.engine->Running()) continue;
        const double now = p.engine->RealtimeSinceStartup();
        const PlayerInput::Context context{
            *p.engine, p.ads, p.consent, ui_, overlay_, screen_, HuntView::Shows(*p.engine), now};
        input_.OnEvent(e, context);
    }
    return open;
}

// Losing focus, minimising and hiding can arrive together, so only the first acts. The cover is
// set here rather than on return, so PlayerAway stays true without a gap until the player taps.
void GameWindow::FocusLost() {
    if (!focused_) return;
    focused_ = false;
    awayCover_ = true;
    input_.Reset();  // what was held down is let go
}

// Leaves the cover up: focus alone does not resume the game.
void GameWindow::FocusBack() { focused_ = true; }

// Runs before the game's step. The overlays are updated even when a script plays; steering and
// rewards need play.
void GameWindow::BeforeStep(const Platforms& p, bool play) {
    counted_ = false;  // a count belongs to the step it came in
    if (!p.engine || !p.engine->Running()) return;
    const double now = p.engine->RealtimeSinceStartup();
    overlay_.Update(p.ads, now);
    if (!play) return;
    // Up on the keys and sticks is where the view looks, as the camera stands at this game frame.
    const bool behind = HuntIn3D() && HuntView::Shows(*p.engine);
    // The camera moves before its yaw is read, so that steering uses the direction of this step.
    // On the map the yaw is 0.
    if (behind) world_->AdvanceCamera(*p.engine);
    input_.SetViewYaw(behind ? world_->CameraYaw() : 0.0f);
    input_.Steer(*p.engine);
    if (p.ads && overlay_.RewardDue(p.ads, now)) {
        p.ads->EarnReward();
        overlay_.RewardGiven();
    }
}

// Kinds not listed here are ignored. The views need not be terminated, so the log lines pass their
// lengths.
void GameWindow::OnEvent(std::string_view kind, std::string_view text, std::string_view extra, double now) {
    if (kind == "report") {
        reportAsked_ = true;  // the platform writes it after the frame
    } else if (kind == "toast") {
        ui_.Toast(text, ToastAtTop(extra), ToastSeconds(extra), now);
    } else if (kind == "sound") {
        PlayGameSound(text, extra, now);
    } else if (kind == "url") {
        if (!OpensAsLink(text)) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "not opened: not a web address: %.*s",
                        static_cast<int>(text.size()), text.data());
        } else if (openUrl_ && !openUrl_(text)) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "the browser did not open %.*s: %s",
                        static_cast<int>(text.size()), text.data(), SDL_GetError());
        }
    } else if (kind == "hunt" && text.starts_with("mission ") && text.find(" counts ") != std::string_view::npos) {
        // Relies on the count event arriving before the kill's sound; BeforeStep clears a count
        // that no kill used.
        counted_ = true;  // the kill's own sound follows in the same step
    }
}

void GameWindow::PlayGameSound(std::string_view text, std::string_view extra, double now) {
    const std::optional<Vec3> at = SoundPlace(extra);
    const bool kill = text.starts_with("kill ");
    // Feedback comes before the effect is looked up, so a sound with no effect can still show
    // something.
    feedback_.OnSound(text, at, now, kill && counted_);
    // One count serves one kill: a second kill sound in the same step is not marked unless another
    // count came between.
    if (kill) counted_ = false;
    const std::optional<Effect> effect = EffectForSound(text);
    if (!effect) return;
    float pan = 0, gain = 1;
    if (at) {
        // Left or right of where the camera looks, as loud as its distance from the tiger allows;
        // a sound close by comes from the middle.
        const float dx = at->x - listener_.x, dz = at->z - listener_.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        gain = Mixer::DistanceGain(distance);
        // Avoids dividing by almost zero when the sound is at the listener.
        if (distance > 1e-3f) {
            // Projects the offset on the camera's right, ignoring height. At yaw 0, a sound 2
            // units towards +x has side 1 and pan 1 * 0.5 * 0.8 = 0.4; from 4 units on it stays at
            // 0.8.
            const float side = (dx * std::cos(listenerYaw_) - dz * std::sin(listenerYaw_)) / distance;
            pan = side * std::min(1.0f, distance / 4) * kWidestPan;
        }
    }
    mixer_.Play(*effect, pan, gain);
}

void GameWindow::Sounds(const Platforms& p) {
    if (!p.engine || !p.engine->Running()) {
        mixer_.SetAmbient(false);
        return;
    }
    mixer_.SetGain(p.engine->MasterVolume());
    // The game stands still, or a full-screen advertisement covers it: its sound waits.
    const bool fullScreenAd = p.ads && p.ads->AdOnScreen() && p.ads->FormatOnScreen() != AdFormat::Banner;
    // A banner leaves the sound running, since it does not cover the game.
    mixer_.SetPaused(p.engine->Held() || fullScreenAd);
    mixer_.SetAmbient(HuntView::Shows(*p.engine));
    // Without a snapshot the last listening place is kept.
    if (const HuntSnapshot* snap = hunt::Snapshot(*p.engine)) listener_ = snap->cameraTarget;
    listenerYaw_ = HuntIn3D() ? world_->CameraYaw() : 0.0f;
    // The buzz of a wound or a kill, unless the player turned it off.
    if (const std::optional<HuntFeedback::Buzz> buzz = feedback_.TakeBuzz(); buzz && Settings::VibrationOn(*p.engine)) {
        input_.Rumble(buzz->strength, buzz->milliseconds);
#ifdef __EMSCRIPTEN__
        emscripten_vibrate(buzz->milliseconds);
#endif
    }
}

// Fills the back buffer without showing it; Present does that. If no game is running or no looks
// are attached, the frame stays without game content.
void GameWindow::Draw(const Platforms& p) {
    SDL_GL_MakeCurrent(window_, context_);
    UpdateScreen();
    Sounds(p);
    const int w = screen_.width, h = screen_.height;
    const bool running = p.engine && p.engine->Running() && looks_;
    const bool hunt = running && hunt_ && HuntView::Shows(*p.engine);
    const bool world = hunt && HuntIn3D();
    if (world_) world_->SetBlend(blend_);
    if (hunt_) hunt_->SetBlend(blend_);
    if (world) world_->Draw(*p.engine, w, h);
    // Forgets the last frame's model, so DrawModel cannot show an old picture when none is
    // prepared now.
    stageObject_ = 0;
    // The stage is rendered to its own texture before the renderer begins the frame that uses it.
    if (running && !hunt && world_) PrepareModel(*p.engine);
    if (running) ChooseLanguage(*p.engine);
    // The last argument is false only when the 3D hunt has already been drawn, as the interface is
    // laid over it.
    renderer_->Begin(w, h, Color{0, 0, 0, 1}, !world);
    Painter& painter = *painter_;
    if (running) {
        const double now = p.engine->RealtimeSinceStartup();
        if (world) {
            // The map view is not drawn in 3D, but it still paints the minimap for the interface
            // below, so it has to follow the game.
            hunt_->Follow(*p.engine);  // the minimap
            world_->DrawOverlays(painter, *p.engine, screen_.canvas.scale, MinTextPixels(kLabelPoints),
                                 MinTextPixels(kHudTextPoints));
            feedback_.Draw(
                painter, [this](Vec3 at, Vec2& on) { return world_->ToScreen(at, on); }, screen_.canvas,
                MinTextPixels(kHudTextPoints), w, h, now);
        } else if (hunt) {
            hunt_->Draw(painter, *p.engine, w, h);
            feedback_.Draw(
                painter,
                [this](Vec3 at, Vec2& on) {
                    on = hunt_->ToScreen(at);
                    return true;
                },
                screen_.canvas, MinTextPixels(kHudTextPoints), w, h, now);
        }
        const UiInteraction interaction = input_.Interaction(now);
        // Has to be set before the interface is drawn; outside a hunt, 0 lets texts keep their own
        // sizes.
        ui_.SetMinTextPixels(hunt ? MinTextPixels(kHudTextPoints) : 0);
        // Passing this window as the model painter makes the interface call DrawModel when it
        // reaches a model's rectangle.
        ui_.Draw(painter, *p.engine, screen_.canvas, interaction, hunt ? hunt_.get() : nullptr, this);
        const PlayerInput::Stick& stick = input_.TouchStick();
        if (stick.active) {
            painter.Disc(stick.base, stick.radius, Color{1, 1, 1, 0.16f});
            painter.Ring(stick.base, stick.radius, Color{1, 1, 1, 0.5f});
            painter.Disc(stick.knob, stick.radius * 0.42f, Color{1, 1, 1, 0.55f});
        }
        ui_.DrawToasts(painter, screen_.canvas, now);
        overlay_.Draw(painter, p.ads, p.consent, screen_.canvas, w, h, now);
        if (awayCover_) {  // the platform's own cover, over everything
            const float fw = static_cast<float>(w), fh = static_cast<float>(h);
            painter.Fill(Rect{0, 0, fw, fh}, Color{0, 0, 0, 0.62f});
            // At scale 1 the text is 56 pixels; at 0.25 it would be 14, so 24 is used. The box is
            // twice that height, centred on the screen.
            const float size = std::max(24.0f, 56.0f * screen_.canvas.scale);
            painter.ShadowedText("Tap to continue", Rect{0, fh * 0.5f - size, fw, size * 2}, size,
                                 th::Text::Align::Center, Color{1, 1, 1, 1});
        }
    }
    renderer_->End();
}

// Needs world_, which Draw checks before calling. Only the first active model view is staged; with
// none, stageObject_ stays 0.
void GameWindow::PrepareModel(const Engine& engine) {
    const ModelView* shown = nullptr;
    // ForEach is not callable on a const engine; the callback itself changes nothing in the game.
    const_cast<Engine&>(engine).ForEach<ModelView>([&](ModelView& m) {
        if (!shown && m.GetObject().ActiveInHierarchy()) shown = &m;
    });
    if (!shown) return;
    const int model = looks_->CoatModel(shown->material);
    const Rect r = UiView::ScreenRect(shown->GetObject(), screen_.canvas);
    // The stage is drawn at most the size of a screen, however large content makes its rectangle.
    const int w = std::clamp(TruncToInt(std::round(r.w)), 0, 8192),
              h = std::clamp(TruncToInt(std::round(r.h)), 0, 8192);
    // It turns with the game's real time: the same frame drawn twice is the same picture.
    const float yaw =
        static_cast<float>(std::fmod(engine.RealtimeSinceStartup() * shown->turnSpeed, 360.0)) * 3.14159265f / 180.0f;
    stageTexture_ = world_->DrawStage(model, 0.6f + yaw, w, h);
    if (stageTexture_) stageObject_ = shown->GetObject().Id();
}

// The stage holds one object's picture, so any other model draws nothing.
void GameWindow::DrawModel(Painter& painter, const GameObject& object, const Rect& screen, float alpha) {
    if (object.Id() != stageObject_ || !stageTexture_) return;
    painter.gl.Quad(stageTexture_, screen, Rect{0, 1, 1, -1},
                    Color{1, 1, 1, alpha});  // the texture's rows run bottom up
}

// Runs each frame before any text is drawn, so a changed setting shows in the next frame.
void GameWindow::ChooseLanguage(const Engine& engine) {
    const PreferenceStore& store = engine.Store();
    const std::string& chosen = store.GetString(keys::Language);
    const Looks::Language* language = nullptr;
    if (looks_) {
        for (const Looks::Language& l : looks_->languages)
            if (!chosen.empty() && l.code == chosen) language = &l;
        // Reached when nothing is chosen, or when the stored code is not among the content's
        // languages.
        if (!language) language = Translator::Choose(looks_->languages, locales_);
    }
    translator_.Use(language);
    painter_->translator = &translator_;
    static constexpr float kTextScale[Settings::kTextSizes] = {1.0f, 1.15f, 1.3f};
    // The clamp keeps a stray stored value inside the table: 7 gives 1.3 and -1 gives 1.0. If
    // kTextSizes grows, the table needs a value for each new size, or the added ones are 0.
    painter_->textScale = kTextScale[std::clamp(store.GetInt(keys::TextSize), 0, Settings::kTextSizes - 1)];
}

void GameWindow::Present() { SDL_GL_SwapWindow(window_); }

// Reads the pixels before any swap, after which the back buffer's contents are undefined. This is
// a full Draw, so it also updates the sound and takes a pending buzz.
std::vector<uint8_t> GameWindow::Capture(const Platforms& p) {
    Draw(p);
    return renderer_->ReadPixels();
}

bool GameWindow::SavePng(const Platforms& p, const std::string& file, std::string& error) {
    // Capture comes first because its Draw refreshes screen_, whose size must match the pixels.
    // Each pixel is 4 bytes, so a row is width * 4.
    const std::vector<uint8_t> pixels = Capture(p);
    if (!stbi_write_png(file.c_str(), screen_.width, screen_.height, 4, pixels.data(), screen_.width * 4)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace th::front
