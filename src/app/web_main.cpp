// The game in a browser page (web/index.html): the same played game as `tigerhunt play`, its frames
// driven by the browser's animation frames, its store on the page's IndexedDB-backed folder. Each
// commit of the store is handed to the page at once (which journals it in IndexedDB, see the
// page's thStore); before the game starts, what the journal kept of newer commits than the saved
// folder is put back into the store.
//
// The page's address may ask for the autoplayer: index.html?bot.
//
// The page reads a few things of the running game through the module's exported functions (for
// the page itself, and for QA in the browser's console):
//   _th_web_status()      {"scene":"GamePlay","coins":100,"steps":1234,"commits":5,"player":[3.2,-1.05],
//                          "volume":1.0,"ad":false,"stepMs":0.21,"time":12.5,"away":false,
//                          "running":true}: the scene, the purse, the steps and store commits so
//                          far, the player's tiger on the ground, the master volume, whether an
//                          advertisement is up, a running mean of one step's time, the game's
//                          time, and whether the game stands still for the player's absence
//   _th_web_rect(PATH)    "x y w h" of a shown interface object in drawing-buffer pixels, or "":
//                         PATH is the object's place in its scene (Canvas/MenuBar/PlayButton), or
//                         a path as scripts write it (UserConcent.AdPanel); "#ad-close" is the
//                         close button of the advertisement on screen
//   _th_web_value(KEY)    a stored value as the runner shows it, or "" when there is none
//   _th_web_back()        the browser's Back: the game's back
//   _th_web_away(HIDDEN)  the page was hidden (1) or shown again (0)
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/play.h"
#include "app/run_session.h"
#include "app/script.h"
#include "engine/content/content.h"
#include "engine/store/preference_store.h"
#include "front/overlay_view.h"
#include "front/sprites.h"
#include "front/ui_view.h"
#include "front/window.h"
#include "game/progress/keys.h"
#include "scenes/game_content.h"

namespace {

using th::PlayedGame;

// The page's folder that IndexedDB keeps (mounted by the page before the game starts), and what
// --preload-file put in the module's file system.
constexpr const char* kStoreFile = "/data/tigerhunt.db";
constexpr const char* kContentDir = "/content";
constexpr const char* kFontFile = "/fonts/DejaVuSans.ttf";

using Values = std::map<std::string, th::StoreValue, std::less<>>;

struct WebGame {
    th::front::GameWindow window;
    std::unique_ptr<PlayedGame> game;
    uint64_t committed = 0;  // the store's commits already handed to the page
    Values loaded;           // what the store's file held when the page loaded it
    Values handed;           // what the store held at the last commit handed to the page
    double stepSeconds = 0;  // a running mean of one game step's time
    std::string answer;      // what the last exported call returned
    bool shown = false;      // a frame has been drawn
    bool started = false;    // the game has started (and may have ended since)
    std::thread prepare;     // makes the sounds and paints the sprites before the game starts
    std::atomic<bool> prepared{false};
};

WebGame* web = nullptr;

// Has the page save the store's folder to IndexedDB (the page's thStore): at once (`soon`: the
// page is hidden or the game is over), or within a few seconds of a commit.
EM_JS(void, PageSave, (int soon), {
    if (window.thStore) thStore.save(Boolean(soon));
});
void SaveStore(bool soon) { PageSave(soon ? 1 : 0); }

// A store value as the page's journal keeps it: [key, type, value] (a float NaN as null).
nlohmann::json JournalEntry(const std::string& key, const th::StoreValue& value) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) return {key, "int", *i};
    if (const float* f = std::get_if<float>(&value))
        return {key, "float", std::isnan(*f) ? nlohmann::json() : nlohmann::json(static_cast<double>(*f))};
    return {key, "string", std::get<std::string>(value)};
}

std::string JsonText(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EM_JS(void, PageCommit, (const char* keys, const char* values), {
    if (window.thStore) thStore.commit(UTF8ToString(keys), UTF8ToString(values));
});

// Hands the store's last commit to the page, which writes it to its journal at once: the keys it
// changed, and every value that differs from what the page loaded (what a reload puts back).
void HandCommit() {
    const Values& now = web->game->store().Values();
    nlohmann::json keys = nlohmann::json::array(), values = nlohmann::json::array();
    for (const auto& [key, value] : now) {
        const auto was = web->handed.find(key);
        if (was == web->handed.end() || !(was->second == value)) keys.push_back(key);
        const auto loaded = web->loaded.find(key);
        if (loaded == web->loaded.end() || !(loaded->second == value)) values.push_back(JournalEntry(key, value));
    }
    web->handed = now;
    PageCommit(JsonText(keys).c_str(), JsonText(values).c_str());
}

// Whether the JSON number `value` fits T (an integer type, or float for a finite double).
template <class T>
bool InRange(const nlohmann::json& value) {
    if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned())
            return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        const int64_t i = value.get<int64_t>();
        return i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max();
    } else {
        const double d = value.get<double>();
        return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
    }
}

// Before the game opens its store: notes what the store's file holds, and puts back what the
// page's journal kept of commits newer than the file (the page was closed or killed before it
// saved its folder).
void ReplayJournal() {
    const char* journal = emscripten_run_script_string("window.thStore ? thStore.takeReplay() : ''");
    const nlohmann::json entries = nlohmann::json::parse(journal ? journal : "", nullptr, false);
    try {
        std::unique_ptr<th::PreferenceStore> store =
            th::PreferenceStore::OpenFile(kStoreFile, [](std::string_view line) { std::cerr << line << "\n"; });
        web->loaded = store->Values();
        web->handed = web->loaded;
        if (!entries.is_array()) return;
        size_t put = 0;
        for (const nlohmann::json& entry : entries) {
            if (!entry.is_array() || entry.size() != 3 || !entry[0].is_string() || !entry[1].is_string()) continue;
            const std::string key = entry[0].get<std::string>(), type = entry[1].get<std::string>();
            const nlohmann::json& value = entry[2];
            // The journal lies in the page's storage: a value that does not fit its type is skipped.
            if (type == "int" && value.is_number_integer() && InRange<int32_t>(value)) {
                store->SetInt(key, value.get<int32_t>());
            } else if (type == "float" && (value.is_null() || (value.is_number() && InRange<float>(value)))) {
                store->SetFloat(key, value.is_null() ? std::numeric_limits<float>::quiet_NaN() : value.get<float>());
            } else if (type == "string" && value.is_string()) {
                store->SetString(key, value.get<std::string>());
            } else {
                continue;
            }
            ++put;
        }
        store->Close();
        std::cerr << "store: " << put << " value(s) put back from the page's journal\n";
    } catch (const th::StoreInUse&) {
        // The game's own start says so.
    }
}

// The page's part of a problem report (what went wrong in the page, and the store's saving),
// added to the report the game wrote before it is downloaded; the page then lets go of what it
// kept.
void AddPageReport(const std::string& file) {
    const char* text = emscripten_run_script_string("window.thCrashes ? thCrashes.report() : ''");
    nlohmann::json page = nlohmann::json::parse(text ? text : "", nullptr, false);
    if (page.is_discarded()) return;
    nlohmann::json report;
    {
        std::ifstream in(file, std::ios::binary);
        report = nlohmann::json::parse(in, nullptr, false);
    }
    if (!report.is_object()) return;
    report["page"] = std::move(page);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << report.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (out) emscripten_run_script("if (window.thCrashes) thCrashes.reported();");
}

// Hands a problem report the game wrote into its folder to the browser as a download. The name
// is the game's own (letters, digits, '/', '.', '-'); anything else is not put into the script.
void DownloadReport(const std::string& file) {
    for (const char c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '.' && c != '-' && c != '_') return;
    const std::string script =
        "(function (p) { try {"
        " const bytes = new Uint8Array(Module.FS.readFile(p));"
        " const a = document.createElement('a');"
        " a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/json' }));"
        " a.download = p.split('/').pop(); document.body.appendChild(a); a.click(); a.remove();"
        " setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);"
        " } catch (e) { console.warn('report: ' + e); } })('" +
        file + "')";
    emscripten_run_script(script.c_str());
}

// Starts the game once the thread has made the sounds and painted the sprites; false while it
// has not, or when the game cannot start (the page says so).
bool Started() {
    if (web->game) return true;
    if (!web->prepared) return false;
    if (web->prepare.joinable()) web->prepare.join();
    web->window.OpenSound();
    th::PlayOptions options;
    options.contentDir = kContentDir;
    options.storeFile = kStoreFile;
    ReplayJournal();
    options.record = th::RollRecordings("/data");  // the last games, kept with the store
    // index.html?bot: the autoplayer plays, as `tigerhunt play --bot` (the player may still steer and tap).
    options.bot = emscripten_run_script_int("new URLSearchParams(location.search).has('bot') ? 1 : 0") != 0;
    int status = 0;
    web->game = PlayedGame::Start(options, web->window, std::cout, std::cerr, status);
    if (!web->game) {
        emscripten_cancel_main_loop();
        const std::string say =
            "if (Module.onAbort) Module.onAbort('The game could not start (status " + std::to_string(status) + ").');";
        emscripten_run_script(say.c_str());
        return false;
    }
    web->game->SetPaced(true);
    web->committed = web->game->store().Commits();
    HandCommit();  // the launch's own writes (a fresh store's first values), and what was put back
    SaveStore(true);
    return true;
}

void Frame(void*) {
    if (!web || (!web->game && web->started) || !Started()) return;
    web->started = true;
    const uint64_t stepsBefore = web->game->Steps();
    const double secondsBefore = web->game->StepSeconds();
    const bool going = web->game->Frame();
    if (const uint64_t steps = web->game->Steps() - stepsBefore; steps > 0) {
        // A running mean of one step's time (the game's work without drawing), for QA.
        const double each = (web->game->StepSeconds() - secondsBefore) / static_cast<double>(steps);
        web->stepSeconds = web->stepSeconds == 0 ? each : web->stepSeconds * 0.98 + each * 0.02;
    }
    if (!web->shown) {
        web->shown = true;
        // The page's start: from the navigation to the first frame drawn.
        EM_ASM({
            Module.thFirstFrameMs = performance.now();
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
    if (const std::string report = web->game->TakeWrittenReport(); !report.empty()) {
        AddPageReport(report);
        DownloadReport(report);
    }
    if (web->game->store().Commits() != web->committed) {
        web->committed = web->game->store().Commits();
        HandCommit();
    }
    if (!going) {
        // The game is over (it quit): the store is closed and saved once more, and the page says so.
        web->game->End();
        HandCommit();
        web->game.reset();
        SaveStore(true);
        emscripten_cancel_main_loop();
        EM_ASM({
            if (Module.onGameOver) Module.onGameOver();
        });
    }
}

const char* RectText(const th::Rect& r) {
    using th::run::FormatNumber;
    web->answer = FormatNumber(r.x) + " " + FormatNumber(r.y) + " " + FormatNumber(r.w) + " " + FormatNumber(r.h);
    return web->answer.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* th_web_status() {
    if (!web) return "{}";
    nlohmann::json status = nlohmann::json::object();
    if (web->game && web->game->session().Running()) {
        th::run::Session& session = web->game->session();
        const th::Scene* scene = session.engine->ActiveScene();
        status["scene"] = scene ? scene->Name() : std::string();
        status["coins"] = web->game->store().GetInt(th::keys::Coins);
        status["steps"] = web->game->Steps();
        status["commits"] = web->game->store().Commits();
        if (const th::GameObject* player = session.engine->FindWithTag("Player")) {
            const th::Vec3 at = player->WorldPosition();
            status["player"] = {at.x, at.z};
        }
        status["volume"] = session.engine->MasterVolume();
        status["ad"] = session.ads && session.ads->AdOnScreenOpened();
        status["stepMs"] = web->stepSeconds * 1000.0;
        status["time"] = session.engine->Time();
        status["away"] = web->window.PlayerAway();
    }
    status["running"] = web->game != nullptr;
    // Replaced, not thrown at: a text that is not UTF-8 cannot stop the page's status.
    web->answer = status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return web->answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* th_web_rect(const char* path) {
    if (!web || !web->game || !path || !web->game->session().Running()) return "";
    const std::string_view text(path);
    const th::front::Screen& screen = web->window.CurrentScreen();
    if (text == "#ad-close") {
        const th::AdsSdk* ads = web->game->session().ads.get();
        if (!ads || !ads->AdOnScreenOpened()) return "";
        const th::Rect r = th::front::OverlayView::AdCloseButton(screen.width, screen.height);
        return RectText(r);
    }
    const th::GameObject* object = nullptr;
    if (text.find('/') != std::string_view::npos || text.find('.') == std::string_view::npos) {
        object = web->game->session().engine->FindByScenePath(text);
    } else if (const std::optional<th::script::Path> parsed = th::script::ParsePath(text)) {
        const auto target = web->game->session().Resolve(*parsed);
        if (const auto* found = std::get_if<th::run::Target>(&target)) object = found->object;
    }
    if (!object || !object->ActiveInHierarchy()) return "";
    const th::Rect r = th::front::UiView::ScreenRect(*object, screen.canvas);
    return RectText(r);
}

// One stored value as the runner shows it (12, 0.5, a text), or "" when the key holds none.
EMSCRIPTEN_KEEPALIVE const char* th_web_value(const char* key) {
    if (!web || !web->game || !key) return "";
    const th::StoreValue* value = web->game->store().Find(key);
    web->answer = value ? th::FormatStoreValue(*value) : std::string();
    return web->answer.c_str();
}

// The browser's Back button (the page keeps one history entry of its own for it): the game's back,
// as Esc and a phone's Back key are.
EMSCRIPTEN_KEEPALIVE void th_web_back() {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_AC_BACK;
        SDL_PushEvent(&e);
    }
}

// The page was hidden (another app or tab, the screen off, the page closing) or shown again: the
// game stands still, as when the desktop's window loses the focus, and waits under "Tap to
// continue" when it is back. On hiding the store is saved to IndexedDB at once.
EMSCRIPTEN_KEEPALIVE void th_web_away(int hidden) {
    if (!web) return;
    if (hidden) {
        web->window.FocusLost();
        if (web->game) SaveStore(true);
    } else {
        web->window.FocusBack();
    }
}

}  // extern "C"

int main() {
    web = new WebGame();  // lives as long as the page
    // Making the sounds and painting the sprites take longer than the rest of the start: a thread
    // does them while the window opens, and the page keeps drawing its loading screen until it
    // is done; the game then starts on the next animation frame, and its own painting of the same
    // looks takes the thread's. The content's files are read here first: a thread's file reads
    // wait for this thread. (The page's pool has a thread free for it: the analytics check holds
    // at most the other.)
    try {
        auto content = std::make_shared<const th::Content>(th::Content::LoadDirectory(kContentDir));
        web->prepare = std::thread([content] {
            web->window.Audio().Prepare();
            try {
                th::front::SpriteAtlas atlas;
                atlas.Build(*th::ReadGameContent(*content).looks);
            } catch (const std::exception&) {
                // The game reads the content again and says what is wrong with it.
            }
            web->prepared = true;
        });
    } catch (const std::exception&) {
        // No thread (or no content: the game's own start tells): the game paints and makes its own.
        web->prepared = true;
    }
    th::front::WindowOptions look;
    int width = 1280, height = 720;
    emscripten_get_canvas_element_size("#canvas", &width, &height);
    look.width = width > 0 ? width : 1280;
    look.height = height > 0 ? height : 720;
    look.fontFile = kFontFile;
    look.vsync = true;
    look.sound = false;  // opened once the thread is done with the mixer
    std::string error;
    if (!web->window.Open(look, error)) {
        if (web->prepare.joinable()) web->prepare.join();
        std::cerr << "tigerhunt: " << error << "\n";
        return 3;
    }
    emscripten_set_main_loop_arg(Frame, nullptr, 0, false);
    return 0;
}
