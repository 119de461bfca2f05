// `tigerhunt play`: the game in a window, on the player's store.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/runner.h"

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
    std::string analyticsLog;
    bool trace = false, narrate = false;  // with a script, as `tigerhunt run` prints
    bool bot = false;                     // the autoplayer plays (app/bot.h); the player may still steer and tap
};

// Where the player's store lives: $XDG_DATA_HOME/tigerhunt/tigerhunt.db, or under
// ~/.local/share; none when neither folder is known.
std::optional<std::string> DefaultStoreFile();

// Plays; the exit status.
int Play(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace th
