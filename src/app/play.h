// `tigerhunt play`: the game in a window, on the player's store.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/crash_report.h"
#include "app/runner.h"
#include "engine/content/content.h"
#include "engine/store/preference_store.h"

namespace th {

namespace front {
class GameWindow;
}

// Keeps a window following a session: each launch's content and every event (its toasts and
// sounds). It draws nothing by itself and takes no pictures; whoever steps the session draws.
class WindowFollower : public Presenter {
public:
    explicit WindowFollower(front::GameWindow& window) : window_(window) {}
    void Launched(run::Session& session) override;
    void Event(run::Session& session, std::string_view kind, std::string_view text, std::string_view extra) override;
    void Stepped(run::Session&) override {}
    void Ended(run::Session&) override {}
    std::optional<std::string> Screenshot(run::Session&, const std::string&) override { return std::nullopt; }

protected:
    front::GameWindow& window_;
};

struct PlayOptions {
    std::optional<std::string> storeFile;  // default: the XDG data folder's store (a script: a fresh one in memory)
    int width = 1280, height = 720;
    bool fullscreen = false;
    uint64_t seed = 1;
    bool sound = true;
    std::optional<int64_t> frames;          // play exactly this many frames, as fast as they draw, then stop
    std::optional<std::string> screenshot;  // a PNG of the last frame
    std::optional<std::string> script;      // drive the window with a scenario script
    std::string contentDir;
    std::string fontFile;
    std::string bakedDir;  // the pictures painted at build time (none: painted at start)
    std::string analyticsLog;
    bool trace = false, narrate = false;  // with a script, as `tigerhunt run` prints
    bool bot = false;                     // the autoplayer plays (app/bot.h); the player may still steer and tap
    bool novice = false;                  // and plays as a new player does
    std::optional<std::string> record;    // write what the player does as a replayable script (app/recorder.h)
    // A fatal signal writes a crash report beside the store, and the launch tells of the last
    // ones (app/crash_report.h): the game's own command, not a test that plays in its process.
    bool crashReports = false;
    std::optional<crash::CrashTest> crashTest;  // QA's crash on purpose
    TraceRing* traceRing = nullptr;             // keeps the trace's last lines
};

namespace run {
class Session;
}
class Recorder;

// The player's own game in a window: launched on the player's store, stepped at the game's fixed
// step and drawn once per display frame. The desktop loops on Frame(); a browser calls it once
// per animation frame.
class PlayedGame {
public:
    // Launches the game on `options.storeFile`; null (with the reason written to `err` and the exit
    // status in `status`) when it cannot start.
    static std::unique_ptr<PlayedGame> Start(const PlayOptions& options, front::GameWindow& window, std::ostream& out,
                                             std::ostream& err, int& status);
    ~PlayedGame();
    PlayedGame(const PlayedGame&) = delete;
    PlayedGame& operator=(const PlayedGame&) = delete;

    // One display frame: the player's input, the steps the real time since the last frame owes
    // (at most 8: a stall is not caught up), and the picture. False once the game is over or the
    // window was closed.
    bool Frame();
    // One step and one picture, however long it took (frames counted out for a test).
    bool CountedFrame();
    // The display paces the frames (a browser's animation frames): Frame() never sleeps.
    void SetPaced(bool paced) { paced_ = paced; }
    // Shuts the game down and closes the store (once; also on destruction).
    void End();

    run::Session& session() { return *session_; }
    PreferenceStore& store() { return *store_; }
    uint64_t Steps() const { return steps_; }
    // The file of a problem report written since the last call, once (a browser downloads it).
    std::string TakeWrittenReport() { return std::exchange(writtenReport_, std::string()); }
    // The time the steps took so far (the game's work, without drawing), in seconds.
    double StepSeconds() const { return stepSeconds_; }

private:
    explicit PlayedGame(front::GameWindow& window);
    void Step();
    void Show();
    // Writes a problem report (F9, or the game's "Report a problem") beside the store, and says so.
    void WriteReport();
    std::string writtenReport_;  // the last report written, until taken

    front::GameWindow& window_;
    WindowFollower shower_;
    RunnerOptions run_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<PreferenceStore> store_;
    std::unique_ptr<run::Session> session_;
    std::unique_ptr<std::ofstream> recording_;  // the file a recording goes to
    std::unique_ptr<Recorder> recorder_;
    std::string recordFile_;
    uint64_t last_ = 0;
    double owed_ = 0;
    uint64_t steps_ = 0;
    double stepSeconds_ = 0;
    bool paced_ = false;
};

// Where the player's store lives: $XDG_DATA_HOME/tigerhunt/tigerhunt.db, or under
// ~/.local/share; none when neither folder is known.
std::optional<std::string> DefaultStoreFile();

// Plays; the exit status.
int Play(const PlayOptions& options, std::ostream& out, std::ostream& err);

// Makes room in `folder`/recordings for a new game's recording, keeping the last two games as
// last-1.scn and last-2.scn; the new one's file (last.scn), or none when the folder cannot be made
// or written (the game then plays unrecorded).
std::optional<std::string> RollRecordings(const std::string& folder);

}  // namespace th
