// tigerhunt: the game's command.
//
//   tigerhunt [play] [--store FILE] [--window WxH] [--fullscreen] [--seed N] ...
//       opens the game in a window on the player's store
//   tigerhunt run [--store FILE] [--seed N] [--trace] [--narrate] [--content DIR] [--population N] SCRIPT...
//       plays scenario scripts on the headless runtime and checks their expectations
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/runner.h"
// The web build is headless: no window (play) and no simulation (sim plays on threads).
#if !defined(__EMSCRIPTEN__)
#include "app/play.h"
#include "app/sim.h"
#endif

#ifndef TH_CONTENT_DIR
// Used only when the build defines no folder of its own. The path is relative, so it is looked up
// from the directory the command is started in.
#define TH_CONTENT_DIR "content"
#endif
#ifndef TH_FONT_DIR
#define TH_FONT_DIR "fonts"
#endif
#ifndef TH_BAKED_DIR
#define TH_BAKED_DIR "baked"
#endif

namespace {

namespace fs = std::filesystem;

// The game's data folder when it is installed: PREFIX/share/tigerhunt beside PREFIX/bin.
std::optional<fs::path> InstalledData() {
    // With an error code the filesystem calls below report failure through `ec` instead of
    // throwing, so a platform without /proc simply counts as not installed.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // The first parent drops the program's name and the second drops bin: /usr/bin/tigerhunt gives
    // /usr, then /usr/share/tigerhunt.
    const fs::path data = exe.parent_path().parent_path() / "share" / "tigerhunt";
    // The content folder must really be there. A program run from a build folder fails this test,
    // and the callers fall back to the paths fixed at build time.
    if (fs::is_directory(data / "content", ec)) return data;
    return std::nullopt;
}

// The content folder: TIGERHUNT_CONTENT, the installed game's, or the source tree's.
std::string ContentDir() {
    // The variable wins as soon as it is set, and the folder is not checked here. A --content
    // option still replaces the result, since both commands parse their options after taking this
    // default.
    if (const char* dir = std::getenv("TIGERHUNT_CONTENT")) return dir;
    if (auto data = InstalledData()) return (*data / "content").string();
    return TH_CONTENT_DIR;
}

#if !defined(__EMSCRIPTEN__)
// The font: the installed game's, the build's copy, or the system's.
std::string FontFile() {
    std::error_code ec;
    // The first candidate that is a regular file wins. When the game is not installed,
    // /nonexistent stands in for its folder, so that candidate fails the test and the search moves
    // on.
    for (const fs::path& candidate :
         {InstalledData().value_or(fs::path("/nonexistent")) / "fonts" / "DejaVuSans.ttf",
          fs::path(TH_FONT_DIR) / "DejaVuSans.ttf", fs::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")})
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    // With no font found anywhere the build's path is returned all the same, so the result is a
    // full file name and not an empty string.
    return (fs::path(TH_FONT_DIR) / "DejaVuSans.ttf").string();
}

// The pictures painted at build time: the installed game's, or the build's.
std::string BakedDir() {
    if (auto data = InstalledData()) return (*data / "baked").string();
    return TH_BAKED_DIR;
}
#endif

// A seed: digits only, within 64 bits ("-1" or a 30-digit seed is refused, not bent).
bool ParseSeed(std::string_view text, uint64_t& seed) {
    // from_chars skips no spaces and takes no plus sign, and for an unsigned type no minus either.
    // A number over 64 bits comes back as an error in `ec`. For "12x" parsing stops at the x, so
    // `end` falls short of the text's end and the seed is refused, although `seed` already holds
    // 12; callers must not use it after a false.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Hands `status` back so that a caller can print and leave in one statement: 0 on standard output
// for asked-for help, 2 on standard error for a wrong command line.
int Usage(std::ostream& out, int status) {
    out << "usage: tigerhunt run [--store FILE] [--seed N] [--trace] [--narrate] [--content DIR] [--analytics-log "
           "FILE]\n"
           "                     [--population N] SCRIPT...\n"
           "  --store FILE   an SQLite store carried across scripts and runs (default: a fresh\n"
           "                 in-memory store for each script)\n"
           "  --seed N       the engine's random seed for launches (default 1)\n"
           "  --trace        print every event as one JSON object a line\n"
           "  --narrate      print a readable account of every command and event\n"
           "  --content DIR  the designer content folder (default: the game's content/)\n"
           "  --analytics-log FILE  where the analytics SDK appends its events (default: none)\n"
           "  --population N the hunt fills up to N animals whatever the device's memory (for\n"
           "                 benchmarks; a script's `device population N` does the same)\n";
    return status;
}

// Parses everything before any script runs, so a bad option stops the command with status 2 and
// nothing played. An exception from the runner gives 1; otherwise the status is what RunAll
// returns.
int Run(int argc, char** argv) {
    th::RunnerOptions options;
    options.contentDir = ContentDir();
    // A script run writes no analytics log unless asked: tests never write into the user's folder.
    options.analyticsLog.clear();
    std::vector<std::string> scripts;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures `i` by reference and steps it onto the value, so the loop's own ++i then goes
        // past it. For "--seed 7" the 7 is never seen as a script name. The next argument is taken
        // whatever it looks like, even if it starts with "--".
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "tigerhunt run: " << flag << " needs a value\n";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--store") {
            const char* v = value("--store");
            if (!v) return 2;
            // An empty argument, as an unset shell variable in quotes would give, is refused here
            // rather than passed on as a file name.
            if (*v == '\0') {
                std::cerr << "tigerhunt run: --store needs a file name\n";
                return 2;
            }
            options.storeFile = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return 2;
            if (!ParseSeed(v, options.seed)) {
                std::cerr << "tigerhunt run: --seed needs a whole number from 0 to 18446744073709551615, got '" << v
                          << "'\n";
                return 2;
            }
        } else if (a == "--content") {
            const char* v = value("--content");
            if (!v) return 2;
            options.contentDir = v;
        } else if (a == "--analytics-log") {
            const char* v = value("--analytics-log");
            if (!v) return 2;
            options.analyticsLog = v;
        } else if (a == "--population") {
            const char* v = value("--population");
            if (!v) return 2;
            int32_t n = 0;
            const std::string_view text(v);
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // The type is signed, so "-5" does parse and is turned down by n < 1. "12x" fails on
            // `end`, and a number too big for 32 bits fails on `ec`.
            if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 1000000) {
                std::cerr << "tigerhunt run: --population needs a whole number from 1 to 1000000, got '" << v << "'\n";
                return 2;
            }
            options.populationCap = n;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--narrate") {
            options.narrate = true;
        } else if (a == "--help" || a == "-h") {
            // Help ends the command at once, but arguments are read in order, so a wrong option
            // before it is reported first.
            return Usage(std::cout, 0);
        } else if (a.rfind("--", 0) == 0) {
            // Only a leading "--" marks an unknown option. Anything else that reaches the last
            // branch, such as "-x", is taken as a script's path.
            std::cerr << "tigerhunt run: unknown option " << a << "\n";
            return Usage(std::cerr, 2);
        } else {
            scripts.push_back(a);
        }
    }
    // Options alone are not enough: without a script there is nothing to run, and the usage goes
    // out with status 2.
    if (scripts.empty()) return Usage(std::cerr, 2);
    try {
        th::Runner runner(options, std::cout, std::cerr);
        return runner.RunAll(scripts);
    } catch (const std::exception& e) {
        std::cerr << "tigerhunt: " << e.what() << "\n";
        return 1;
    }
}

#if !defined(__EMSCRIPTEN__)
int PlayUsage(std::ostream& out, int status) {
    out << "usage: tigerhunt [play] [--store FILE] [--window WxH] [--fullscreen] [--seed N] [--mute]\n"
           "                        [--frames N] [--screenshot FILE] [--script FILE] [--bot[=novice]] [--content DIR]\n"
           "                        [--record FILE]\n"
           "  --store FILE       the store to play on (default: the player's, in the XDG data folder;\n"
           "                     with --script, a fresh in-memory store)\n"
           "  --window WxH       the window's size (default 1280x720)\n"
           "  --fullscreen       full screen (F11 switches)\n"
           "  --seed N           the engine's random seed (default 1)\n"
           "  --mute             no sound\n"
           "  --frames N         play N frames of 1/60 s as fast as they draw, then stop\n"
           "  --screenshot FILE  write the last frame as a PNG\n"
           "  --script FILE      drive the window with a scenario script (its `screenshot FILE` lines\n"
           "                     take pictures); --trace and --narrate print as `tigerhunt run` does\n"
           "  --bot              the autoplayer plays: it taps through the menus and hunts (a script\n"
           "                     turns it on with `bot on`); --bot=novice hunts as a new player does\n"
           "  --content DIR      the designer content folder\n"
           "  --analytics-log FILE  where the analytics SDK appends its events (default: none)\n"
           "  --record FILE      write what the player does as a scenario script that `tigerhunt run`\n"
           "                     replays headless to the same world\n"
           "Keys: arrows or WASD steer, Space bites, E attack mode, Esc pause and back, F11 full screen.\n";
    return status;
}

// `first` is the index of the first option: 2 after the word play, 1 when the word was left out.
// Statuses follow Run: 2 for a wrong command line, 1 for an exception, otherwise what Play
// returns.
int PlayCommand(int argc, char** argv, int first) {
    th::PlayOptions options;
    // The defaults are set before the loop, so that --content can replace the folder found here.
    options.contentDir = ContentDir();
    options.fontFile = FontFile();
    options.bakedDir = BakedDir();
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "tigerhunt play: " << flag << " needs a value\n";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--store" || a == "--screenshot" || a == "--script" || a == "--content" || a == "--analytics-log" ||
            a == "--record") {
            // These options share one check, since each takes a name that may not be empty; the
            // lines after it sort out which field gets the value. When an option is repeated, the
            // last one counts.
            const char* v = value(a.c_str());
            if (!v) return 2;
            if (*v == '\0') {
                std::cerr << "tigerhunt play: " << a << " needs a file name\n";
                return 2;
            }
            if (a == "--store") options.storeFile = v;
            if (a == "--screenshot") options.screenshot = v;
            if (a == "--script") options.script = v;
            if (a == "--content") options.contentDir = v;
            if (a == "--analytics-log") options.analyticsLog = v;
            if (a == "--record") options.record = v;
        } else if (a == "--window") {
            const char* v = value("--window");
            if (!v) return 2;
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // Exactly three conversions must succeed. "1280x720" gives 3; "1280x" gives 2;
            // "1280x720p" gives 4, because the last %c catches whatever follows the height. Either
            // case of the x between the numbers will do.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 ||
                w > 16384 || h > 16384) {
                std::cerr << "tigerhunt play: --window needs WIDTHxHEIGHT from 64x64 to 16384x16384, got '" << v
                          << "'\n";
                return 2;
            }
            options.width = w;
            options.height = h;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return 2;
            if (!ParseSeed(v, options.seed)) {
                std::cerr << "tigerhunt play: --seed needs a whole number from 0 to 18446744073709551615, got '" << v
                          << "'\n";
                return 2;
            }
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return 2;
            uint64_t n = 0;
            // The seed's parser serves here too, as it refuses signs and trailing text. The upper
            // limit also keeps the cast to a signed 64-bit count exact.
            if (!ParseSeed(v, n) || n > 100000000) {
                std::cerr << "tigerhunt play: --frames needs a whole number from 0 to 100000000, got '" << v << "'\n";
                return 2;
            }
            options.frames = static_cast<int64_t>(n);
        } else if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--mute") {
            options.sound = false;
        } else if (a == "--bot" || a == "--bot=expert") {
            options.bot = true;
        } else if (a == "--bot=novice") {
            options.bot = true;
            // Nothing sets this back, so a plain --bot later on the same command line still leaves
            // the novice chosen.
            options.novice = true;
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--narrate") {
            options.narrate = true;
        } else if (a == "--help" || a == "-h") {
            return PlayUsage(std::cout, 0);
        } else {
            std::cerr << "tigerhunt play: unknown option " << a << "\n";
            return PlayUsage(std::cerr, 2);
        }
    }
    // QA's crash on purpose (docs/crash-reports.md); not for players, so not in the usage.
    if (const char* test = std::getenv("TIGERHUNT_CRASH_TEST"); test && *test) {
        // An empty variable counts as unset. Any other value must parse, so a mistyped test stops
        // the command instead of starting an ordinary game that never crashes.
        options.crashTest = th::crash::CrashTestOf(test);
        if (!options.crashTest) {
            std::cerr << "tigerhunt play: TIGERHUNT_CRASH_TEST takes segv, abort, bus, fpe or ill, with :STEPS if "
                         "wanted; got '"
                      << test << "'\n";
            return 2;
        }
    }
    // Set on every play that gets this far; no option changes it.
    options.crashReports = true;
    // Tested after the loop so that the order of the two options does not matter. --bot=novice
    // sets `bot` as well, so it is refused with a script too.
    if (options.bot && options.script) {
        std::cerr << "tigerhunt play: --bot and --script do not go together; the script says `bot on`\n";
        return 2;
    }
    try {
        return th::Play(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "tigerhunt: " << e.what() << "\n";
        return 1;
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Comes before the platform split, because running scripts is the one command that both builds
    // have.
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
#if defined(__EMSCRIPTEN__)
    // The web build plays scripts only.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(std::cout, 0);
    // With no argument at all there is no command to name, so just the usage is printed; the
    // status is 2 either way.
    if (argc >= 2) std::cerr << "tigerhunt: unknown command " << argv[1] << "\n";
    return Usage(std::cerr, 2);
#else
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return PlayCommand(argc, argv, 2);
    if (argc >= 2 && std::strcmp(argv[1], "sim") == 0)
        return th::sim::SimCommand(argc, argv, 2, ContentDir(), std::cout, std::cerr);
    // Without a command word the options belong to play, so "tigerhunt --seed 5" does the same as
    // "tigerhunt play --seed 5". The argc test must come first, as argv[1] is a null pointer when
    // there are no arguments. Help is kept out so that it can print the usage of all the commands
    // below, whereas "play --help" prints only play's.
    if (argc == 1 || (argv[1][0] == '-' && std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0))
        return PlayCommand(argc, argv, 1);
    // Only a help flag or an unknown word gets this far.
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    if (help) {
        Usage(std::cout, 0);
        th::sim::PrintUsage(std::cout);
        return PlayUsage(std::cout, 0);
    }
    std::cerr << "tigerhunt: unknown command " << argv[1] << "\n";
    // The status Usage returns is dropped here; the one from PlayUsage, also 2, becomes the exit
    // status.
    Usage(std::cerr, 2);
    return PlayUsage(std::cerr, 2);
#endif
}
