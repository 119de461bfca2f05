// `tigerhunt play`: the game in a window, on the player's store.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace th {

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
};

// Where the player's store lives: $XDG_DATA_HOME/tigerhunt/tigerhunt.db, or under
// ~/.local/share; none when neither folder is known.
std::optional<std::string> DefaultStoreFile();

// Plays; the exit status.
int Play(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace th
