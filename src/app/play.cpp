#include "app/play.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/recorder.h"
#include "app/run_session.h"
#include "front/window.h"
#include "game/rewards/date_time_text.h"

namespace th {

namespace {

// The same step that Session::StepFrame gives the engine. Frame subtracts it from the owed time
// once per step, so the two must stay equal or the game would drift from the clock.
constexpr double kStep = run::kFrame;

// The device's local clock, set from the computer's at the start of a played session.
LocalDateTime LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

front::Platforms PlatformsOf(run::Session& s) { return {s.engine.get(), s.ads.get(), s.consent.get()}; }

// The window as the runner's presenter: it draws what the script makes happen, at most at the
// display's rate, and takes the script's screenshots. The player's input does not reach the game.
class WindowPresenter : public WindowFollower {
public:
    WindowPresenter(front::GameWindow& window, std::optional<std::string> finalShot, std::ostream& err)
        : WindowFollower(window), finalShot_(std::move(finalShot)), err_(err) {}

    void Stepped(run::Session& s) override {
        window_.BeforeStep(PlatformsOf(s), false);
        // A long `advance` steps many frames: the window shows one in every sixtieth of a second.
        const uint64_t now = SDL_GetTicks64();
        // After a draw at 1000 ms, a step ending at 1010 leaves here and one ending at 1016 draws.
        // BeforeStep has run in both cases.
        if (now - lastDraw_ < 16) return;
        lastDraw_ = now;
        if (!window_.PumpEvents(PlatformsOf(s), false)) closed_ = true;
        window_.Draw(PlatformsOf(s));
        window_.Present();
    }
    std::optional<std::string> Screenshot(run::Session& s, const std::string& file) override {
        std::string error;
        window_.BeforeStep(PlatformsOf(s), false);
        if (!window_.SavePng(PlatformsOf(s), file, error)) return "screenshot: " + error;
        return std::nullopt;
    }
    // Session's destructor calls this before it lets the engine go, so there is still a world to
    // picture. A failure is reported but does not change the script's result.
    void Ended(run::Session& s) override {
        if (!finalShot_) return;
        std::string error;
        if (!window_.SavePng(PlatformsOf(s), *finalShot_, error)) err_ << "tigerhunt play: " << error << "\n";
    }
    bool Closed() const { return closed_; }

private:
    std::optional<std::string> finalShot_;
    std::ostream& err_;
    uint64_t lastDraw_ = 0;
    bool closed_ = false;
};

}  // namespace

void WindowFollower::Launched(run::Session& s) { window_.Attach(s.game->looks); }

void WindowFollower::Event(run::Session& s, std::string_view kind, std::string_view text, std::string_view extra) {
    // A store write can be recorded while no engine exists, before the first launch for instance;
    // it gets time 0.
    window_.OnEvent(kind, text, extra, s.engine ? s.engine->RealtimeSinceStartup() : 0.0);
}

std::optional<std::string> DefaultStoreFile() {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is passed over, as an empty one is. With HOME=/home/me alone the
    // result is /home/me/.local/share/tigerhunt/tigerhunt.db.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return (base / "tigerhunt" / "tigerhunt.db").string();
}

int Play(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    RunnerOptions run;
    run.contentDir = options.contentDir;
    run.seed = options.seed;
    run.analyticsLog = options.analyticsLog;
    run.trace = options.trace;
    run.narrate = options.narrate;
    std::optional<std::string> storeFile = options.storeFile;
    // A script starts, as `tigerhunt run` does, on a fresh store of its own unless it names one;
    // the player's store is for playing.
    if (!storeFile && !options.script) {
        storeFile = DefaultStoreFile();
        if (!storeFile) {
            err << "tigerhunt play: no HOME or XDG_DATA_HOME for the player's store; name one with --store FILE\n";
            return 2;
        }
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(*storeFile).parent_path(), ec);
        if (ec) {
            err << "tigerhunt play: cannot make the folder of " << *storeFile << ": " << ec.message() << "\n";
            return 1;
        }
    }
    run.storeFile = storeFile;

    front::GameWindow window;
    front::WindowOptions look;
    look.width = options.width;
    look.height = options.height;
    look.fullscreen = options.fullscreen;
    look.fontFile = options.fontFile;
    look.bakedDir = options.bakedDir;
    look.sound = options.sound;
    // Frames counted out for a test draw as fast as they can.
    look.vsync = !options.frames && !options.script;
    std::string error;
    if (!window.Open(look, error)) {
        err << "tigerhunt play: " << error << "\n";
        return 3;
    }

    // A script's or a counted run opens no browser: its links stay events, as headless.
    if (options.script || options.frames) window.SetUrlOpener({});
    // A script's pictures are the same on every machine: English unless its store says otherwise.
    if (options.script) window.SetLocales({});
    if (options.script) {
        WindowPresenter presenter(window, options.screenshot, err);
        run.presenter = &presenter;
        Runner runner(run, out, err);
        return runner.RunAll({*options.script});
    }

    // The player's own session. Unless a recording was asked for, the game records itself into
    // the store's folder: recordings/last.scn, the game before it in last-1.scn, and the one
    // before that in last-2.scn, for a problem found after the fact.
    int status = 0;
    PlayOptions played = options;
    played.storeFile = storeFile;
    const std::string folder = storeFile ? std::filesystem::path(*storeFile).parent_path().string() : std::string();
    if (!played.record && storeFile) played.record = RollRecordings(folder);
#if !defined(__EMSCRIPTEN__)
    // A crash from here on writes its report beside the store.
    if (options.crashReports && storeFile && crash::Arm(folder, TH_BUILD_ID, played.record.value_or("")))
        played.traceRing = &crash::Ring();
#endif
    std::unique_ptr<PlayedGame> game = PlayedGame::Start(played, window, out, err, status);
    if (!game) return status;
#if !defined(__EMSCRIPTEN__)
    // The crash reports written since the last launch on this store, told once (this launch holds
    // the store: another copy of the game that could not start has told nothing).
    if (options.crashReports && storeFile) {
        const std::vector<std::string> crashed = crash::TakeUntold(folder);
        for (const std::string& report : crashed)
            err << "tigerhunt: the game crashed; its crash report: " << report << "\n";
        if (!crashed.empty()) {
            const std::string name = "reports/" + std::filesystem::path(crashed.back()).filename().string();
            const std::string text = crashed.size() == 1 ? "The game crashed last time. Crash report saved: " + name
                                                         : "The game crashed " + std::to_string(crashed.size()) +
                                                               " times. The last crash report: " + name;
            window.OnEvent("toast", text, "\"pos\":\"top\",\"secs\":8", game->session().engine->RealtimeSinceStartup());
        }
    }
#endif
    // QA's crash on purpose, once the game has taken its steps.
    const auto crashDue = [&] {
#if !defined(__EMSCRIPTEN__)
        if (options.crashTest && static_cast<int64_t>(game->Steps()) >= options.crashTest->steps)
            crash::CrashOnPurpose(options.crashTest->signal);
#endif
    };
    if (options.frames) {
        for (int64_t i = 0; i < *options.frames && game->CountedFrame(); ++i) crashDue();
    } else {
        while (game->Frame()) crashDue();
    }
    if (options.screenshot) {
        if (!window.SavePng(PlatformsOf(game->session()), *options.screenshot, error)) {
            err << "tigerhunt play: " << error << "\n";
            status = 1;
        } else {
            out << "screenshot: " << *options.screenshot << "\n";
        }
    }
    game->End();
    return status;
}

std::optional<std::string> RollRecordings(const std::string& folderName) {
    const std::filesystem::path folder(folderName);
    namespace fs = std::filesystem;
    const fs::path recordings = folder / "recordings";
    std::error_code ec;
    fs::create_directories(recordings, ec);
    if (ec) return std::nullopt;
    fs::rename(recordings / "last-1.scn", recordings / "last-2.scn", ec);
    fs::rename(recordings / "last.scn", recordings / "last-1.scn", ec);
    const fs::path last = recordings / "last.scn";
    if (!std::ofstream(last, std::ios::binary | std::ios::trunc)) return std::nullopt;  // read-only: unrecorded
    return last.string();
}

std::unique_ptr<PlayedGame> PlayedGame::Start(const PlayOptions& options, front::GameWindow& window, std::ostream& out,
                                              std::ostream& err, int& status) {
    std::unique_ptr<PlayedGame> game(new PlayedGame(window));
    game->run_.contentDir = options.contentDir;
    game->run_.seed = options.seed;
    game->run_.analyticsLog = options.analyticsLog;
    game->run_.trace = options.trace;
    game->run_.narrate = options.narrate;
    game->run_.storeFile = options.storeFile;
    game->run_.presenter = &game->shower_;
    game->run_.traceRing = options.traceRing;
    game->content_ = std::make_unique<Content>(Content::LoadDirectory(options.contentDir));
    ReadGameContent(*game->content_);  // content that cannot be read stops here, with its reason
    if (!options.storeFile) {
        err << "tigerhunt play: no store to play on\n";
        status = 2;
        return nullptr;
    }
    try {
        game->store_ =
            PreferenceStore::OpenFile(*options.storeFile, [&err](std::string_view line) { err << line << "\n"; });
    } catch (const StoreInUse&) {
        err << "tigerhunt play: another copy of the game is playing on " << *options.storeFile << "\n";
        status = 1;
        return nullptr;
    }
    game->session_ = std::make_unique<run::Session>(game->run_, *game->content_, game->store_.get(), out);
    run::Session& session = *game->session_;
    if (!options.frames) session.device.SetClock(LocalNow());
    session.adsCap = true;  // the ad network paces its full-screen ads as the content sets it
    if (options.bot) {      // it plays inside each step
        BotSettings settings;
        settings.novice = options.novice;
        session.bot = std::make_unique<Bot>(settings);
    }
    if (options.record) {
        game->recordFile_ = *options.record;
        game->recording_ = std::make_unique<std::ofstream>(*options.record, std::ios::binary | std::ios::trunc);
        if (!*game->recording_) {
            err << "tigerhunt play: cannot write the recording " << *options.record << "\n";
            status = 1;
            return nullptr;
        }
        game->run_.secondDigests = true;  // the recording checks the world once a second
        game->recorder_ = std::make_unique<Recorder>(*game->recording_, session, *game->store_,
                                                     ContentHash(options.contentDir), TH_BUILD_ID);
    }
    if (auto e = session.Launch(std::nullopt)) {
        err << "tigerhunt play: " << *e << "\n";
        status = 1;
        return nullptr;
    }
    if (Recorder* recorder = game->recorder_.get())
        session.engine->SetActionWatch([recorder](std::string_view line) { recorder->Action(line); });
    game->last_ = SDL_GetPerformanceCounter();
    return game;
}

PlayedGame::PlayedGame(front::GameWindow& window) : window_(window), shower_(window) {}

PlayedGame::~PlayedGame() { End(); }

void PlayedGame::Step() {
    const uint64_t start = SDL_GetPerformanceCounter();
    const bool focused = !window_.PlayerAway();  // the game stands still while the player is away
    if (recorder_ && focused != session_->focused) recorder_->Focus(focused);
    session_->focused = focused;
    window_.BeforeStep(PlatformsOf(*session_), true);
    session_->StepFrame();
    if (recorder_) recorder_->Stepped(*session_);
    ++steps_;
    stepSeconds_ +=
        static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void PlayedGame::Show() {
    window_.Draw(PlatformsOf(*session_));
    window_.Present();
}

bool PlayedGame::CountedFrame() {
    if (!session_->Running() || !window_.PumpEvents(PlatformsOf(*session_), true)) return false;
    Step();
    if (window_.TakeReportRequest()) WriteReport();
    window_.SetBlend(1);  // each frame as it left the world
    Show();
    return session_->Running();
}

bool PlayedGame::Frame() {
    if (!session_->Running() || !window_.PumpEvents(PlatformsOf(*session_), true)) return false;
    // The game's clock is the fixed step; the display shows the latest state at its own rate.
    const uint64_t now = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    owed_ = std::min(owed_ + static_cast<double>(now - last_) / frequency, 0.25);  // a stall is not caught up
    last_ = now;
    int steps = 0;
    while (owed_ >= kStep && session_->Running() && steps < 8) {
        Step();
        owed_ -= kStep;
        ++steps;
    }
    if (session_->Running() && window_.TakeReportRequest()) WriteReport();
    if (!session_->Running()) return false;
    // The display stands between the game's last frame and its next: it shows the world that far
    // along every step, so that motion is smooth at any display rate.
    window_.SetBlend(static_cast<float>(owed_ / kStep));
    Show();
    if (steps == 0 && !paced_) SDL_Delay(1);
    return true;
}

void PlayedGame::WriteReport() {
    namespace fs = std::filesystem;
    if (!session_ || !session_->Running() || !run_.storeFile) return;
    run::Session& s = *session_;
    const fs::path storeFile(*run_.storeFile);
    ProblemReportParts parts;
    parts.folder = (storeFile.parent_path() / "reports").string();
    parts.build = TH_BUILD_ID;
    parts.platform = std::string(SDL_GetPlatform()) + ", " + window_.ContextName() + ", device " + s.device.platform +
                     " with " + std::to_string(s.device.memoryMB) + " MB";
    parts.madeAt = date_time_text::Format(ToEpochSeconds(s.device.LocalNow()));
    parts.frame = s.engine->FrameCount();
    if (recording_) {
        recording_->flush();
        std::ifstream in(recordFile_, std::ios::binary);
        parts.recording.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ostringstream events;
    for (const run::RecordedEvent& e : s.events)
        events << nlohmann::json{{"kind", e.kind}, {"text", e.text}}.dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace)
               << "\n";
    parts.events = events.str();
    // The store's file and what lies beside it under its name (its journal, a copy moved aside).
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(storeFile.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.starts_with(storeFile.filename().string()) && !name.ends_with(".lock"))
            parts.storeFiles.push_back(entry.path().string());
    }
    std::sort(parts.storeFiles.begin(), parts.storeFiles.end());
    const fs::path shot = storeFile.parent_path() / "report-screen.png";
    std::string error;
    if (window_.SavePng(PlatformsOf(s), shot.string(), error)) {
        std::ifstream in(shot, std::ios::binary);
        parts.screenshot.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(shot, ec);
    }
    const std::string written = WriteProblemReport(parts, error);
    writtenReport_ = written;
    s.engine->Emit("toast",
                   written.empty() ? "The problem report could not be saved" : "Problem report saved: " + written,
                   "\"pos\":\"bottom\",\"secs\":5");
    if (written.empty()) SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "problem report: %s", error.c_str());
}

void PlayedGame::End() {
    if (recorder_) recorder_->Finish();
    if (!session_) return;
    if (session_->Running()) session_->engine->Shutdown();
    session_.reset();
    store_->Close();
}

}  // namespace th
