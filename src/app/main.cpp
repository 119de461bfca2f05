// tigerhunt: the game's command.
//
//   tigerhunt run [--store FILE] [--seed N] [--trace] [--narrate] [--content DIR] SCRIPT...
//       plays scenario scripts on the headless runtime and checks their expectations
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/runner.h"

#ifndef TH_CONTENT_DIR
#define TH_CONTENT_DIR "content"
#endif

namespace {

int Usage(std::ostream& out, int status) {
    out << "usage: tigerhunt run [--store FILE] [--seed N] [--trace] [--narrate] [--content DIR] [--analytics-log FILE]\n"
           "                     SCRIPT...\n"
           "  --store FILE   an SQLite store carried across scripts and runs (default: a fresh\n"
           "                 in-memory store for each script)\n"
           "  --seed N       the engine's random seed for launches (default 1)\n"
           "  --trace        print every event as one JSON object a line\n"
           "  --narrate      print a readable account of every command and event\n"
           "  --content DIR  the designer content folder (default: the game's content/)\n"
           "  --analytics-log FILE  where the analytics SDK appends its events (default: none)\n";
    return status;
}

int Run(int argc, char** argv) {
    th::RunnerOptions options;
    if (const char* dir = std::getenv("TIGERHUNT_CONTENT")) {
        options.contentDir = dir;
    } else {
        options.contentDir = TH_CONTENT_DIR;
    }
    // A script run writes no analytics log unless asked: tests never write into the user's folder.
    options.analyticsLog.clear();
    std::vector<std::string> scripts;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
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
            if (*v == '\0') {
                std::cerr << "tigerhunt run: --store needs a file name\n";
                return 2;
            }
            options.storeFile = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return 2;
            // Digits only, and within 64 bits: "-1" or a 30-digit seed is refused, not bent.
            const std::string_view text(v);
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.seed);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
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
        } else if (a == "--trace") {
            options.trace = true;
        } else if (a == "--narrate") {
            options.narrate = true;
        } else if (a == "--help" || a == "-h") {
            return Usage(std::cout, 0);
        } else if (a.rfind("--", 0) == 0) {
            std::cerr << "tigerhunt run: unknown option " << a << "\n";
            return Usage(std::cerr, 2);
        } else {
            scripts.push_back(a);
        }
    }
    if (scripts.empty()) return Usage(std::cerr, 2);
    try {
        th::Runner runner(options, std::cout, std::cerr);
        return runner.RunAll(scripts);
    } catch (const std::exception& e) {
        std::cerr << "tigerhunt: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    return Usage(argc >= 2 && (std::strcmp(argv[1], "--help") == 0) ? std::cout : std::cerr,
                 argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2);
}
