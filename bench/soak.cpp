// A soak: many hours of game time of a scripted hunt on the real game, with the store on disk and
// the simulated ad network. Every minute of game time it checks that the process's memory does not
// grow and that the coin ledger balances: "Coins" on disk equals what it held at the start plus
// every change that the coin balance's owner made. Not part of the quick suite:
//
//   soak [--hours H] [--store FILE] [--seed N]      (default: 24 hours, a fresh temporary store)
//
// The hunt: every 2 seconds the tiger kills the oldest prey (missions complete and pay); every 10
// minutes it dies and comes back; every 20 minutes it pauses, takes the double reward and resumes;
// every hour it goes home to the menu and back into the hunt; every ad that covers the screen is
// closed a second later, as a player would.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/hunt_queries.h"
#include "engine/engine.h"
#include "engine/number_text.h"
#include "engine/store/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/hunting/game_manager.h"
#include "game/menu/main_menu.h"
#include "game/progress/balance.h"
#include "scenes/scenes.h"
#include "sdk/ads_sdk.h"
#include "sdk/analytics_sdk.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace {

using namespace th;

constexpr double kFrame = 1.0 / 60.0;
constexpr int64_t kFramesPerMinute = 60 * 60;
constexpr double kAllowedGrowthMB = 4.0;  // after the first hour's warm-up

// Resident memory of this process now, in MB.
double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool ParseNumber(std::string_view text, uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

template <class T>
T* Find(Engine& engine) {
    return engine.FindComponent<T>();
}

// Megabytes to a tenth.
std::string Megabytes(double mb) {
    char text[32];
    return std::string(text, FixedText(text, text + sizeof text, mb, 1).ptr);
}

int Soak(uint64_t hours, const std::string& storePath, uint64_t seed) {
    auto content = std::make_shared<const GameContent>(ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR)));
    int errors = 0;
    auto store = PreferenceStore::OpenFile(storePath, [&](std::string_view line) {
        std::fprintf(stderr, "store: %.*s\n", static_cast<int>(line.size()), line.data());
        ++errors;
    });
    int64_t ledger = store->GetInt("Coins");
    int64_t credited = 0, spent = 0;
    Device device;
    device.memoryMB = 8192;
    Engine engine(device, *store, seed);
    Balance::SetLedger(engine, [&](std::string_view key, int64_t change, std::string_view) {
        if (key != "Coins") return;
        ledger += change;
        (change >= 0 ? credited : spent) += change >= 0 ? change : -change;
    });
    AdsSdk ads(engine);
    engine.ProvideService(&ads);
    AnalyticsSdk analytics(engine, {});  // events are counted, no log file is written
    engine.ProvideService(&analytics);
    int engineErrors = 0;
    engine.SetEventSink([&](const EngineEvent& e) {
        if (e.kind != "error") return;
        if (++engineErrors <= 5)
            std::fprintf(stderr, "error line: %.*s\n", static_cast<int>(e.text.size()), e.text.data());
    });
    engine.SetBuildList(MakeBuildList(content));
    engine.Launch(std::string(kGamePlayScene), [&](Engine& e) { CreateRunWideObjects(e, *content); });

    double baselineMB = 0, peakMB = 0;
    int64_t kills = 0, deaths = 0, doubleRewards = 0, homeTrips = 0, adsClosed = 0;
    int64_t adOnScreenSince = -1;
    const int64_t totalFrames = static_cast<int64_t>(hours) * 60 * kFramesPerMinute;
    bool ok = true;
    for (int64_t frame = 1; frame <= totalFrames; ++frame) {
        engine.Step(kFrame);
        ads.Tick();
        analytics.WaitForWorkers();
        analytics.DeliverPending();
        const Scene* scene = engine.ActiveScene();
        const bool hunting = scene && scene->Name() == kGamePlayScene;

        // A covering ad is closed a second later.
        if (ads.AdOnScreen()) {
            if (adOnScreenSince < 0) adOnScreenSince = frame;
            if (frame - adOnScreenSince >= 60 && ads.CloseShownAd()) ++adsClosed;
        } else {
            adOnScreenSince = -1;
        }
        if (ads.AdOnScreen()) continue;  // nothing under it can be reached

        if (hunting && frame % 120 == 0) {
            if (CreatureAI* prey = OldestLivePrey(engine)) {
                prey->Die();
                ++kills;
            }
        }
        if (hunting && frame % (10 * kFramesPerMinute) == 5 * kFramesPerMinute) {
            if (AnimalController* tiger = Find<AnimalController>(engine); tiger && !tiger->IsDead()) {
                tiger->Die();
                ++deaths;
            }
        }
        if (hunting && frame % (20 * kFramesPerMinute) == 7 * kFramesPerMinute) {
            if (GameManager* hunt = GameManager::instance.Get()) {
                hunt->Pause();
                if (ads.AdOnScreen()) ads.CloseShownAd();  // the pause's interstitial
                hunt->WatchAd2X();
                if (ads.AdOnScreen() && ads.FormatOnScreen() == AdFormat::Rewarded && ads.EarnReward()) ++doubleRewards;
                if (ads.AdOnScreen()) ads.CloseShownAd();
                hunt->Resume();
            }
        }
        if (frame % (60 * kFramesPerMinute) == 30 * kFramesPerMinute) {
            if (GameManager* hunt = hunting ? GameManager::instance.Get() : nullptr) {
                hunt->Home();
                ++homeTrips;
            }
        }
        if (scene && scene->Name() == kMainMenuScene && frame % (60 * kFramesPerMinute) == 31 * kFramesPerMinute) {
            if (MainMenu* menu = MainMenu::instance.Get()) {  // a level of health, when the coins suffice
                menu->Atribute();
                menu->HealthPlus();
                menu->CloseLowCoinsPanel();
            }
            engine.LoadScene(kGamePlayScene);
        }

        if (frame % kFramesPerMinute != 0) continue;
        // ---- the minute's checks ----
        const int64_t minute = frame / kFramesPerMinute;
        const double rss = ResidentMB();
        if (minute == 60) baselineMB = rss;
        if (rss > peakMB) peakMB = rss;
        if (minute > 60 && rss > baselineMB + kAllowedGrowthMB) {
            std::fprintf(stderr, "minute %lld: memory grew from %s MB to %s MB\n", static_cast<long long>(minute),
                         Megabytes(baselineMB).c_str(), Megabytes(rss).c_str());
            ok = false;
        }
        const int32_t coins = store->GetInt("Coins");
        if (coins != ledger || coins < 0) {
            std::fprintf(stderr, "minute %lld: the coin ledger does not balance: %d stored, %lld on the books\n",
                         static_cast<long long>(minute), coins, static_cast<long long>(ledger));
            ok = false;
        }
        if (minute % 60 == 0) {
            std::printf("hour %3lld: %s MB resident, %d coins (credited %lld, spent %lld), %lld kills, %lld deaths\n",
                        static_cast<long long>(minute / 60), Megabytes(rss).c_str(), coins,
                        static_cast<long long>(credited), static_cast<long long>(spent), static_cast<long long>(kills),
                        static_cast<long long>(deaths));
            std::fflush(stdout);
        }
    }
    engine.Shutdown();
    store->Close();
    std::printf(
        "%llu hours: %lld kills, %lld deaths, %lld double rewards, %lld trips home, %lld ads closed; "
        "memory %s MB after the first hour, at most %s MB; %d store errors, %d error lines\n",
        static_cast<unsigned long long>(hours), static_cast<long long>(kills), static_cast<long long>(deaths),
        static_cast<long long>(doubleRewards), static_cast<long long>(homeTrips), static_cast<long long>(adsClosed),
        Megabytes(baselineMB).c_str(), Megabytes(peakMB).c_str(), errors, engineErrors);
    if (errors > 0) ok = false;
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t hours = 24, seed = 1;
    std::string storePath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--hours" && value && ParseNumber(value, hours) && hours > 0) {
            ++i;
        } else if (a == "--seed" && value && ParseNumber(value, seed)) {
            ++i;
        } else if (a == "--store" && value && *value) {
            storePath = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: soak [--hours H] [--store FILE] [--seed N]\n");
            return 2;
        }
    }
    std::filesystem::path temporary;
    if (storePath.empty()) {
        std::string folder = (std::filesystem::temp_directory_path() / "tigerhunt_soak_XXXXXX").string();
        if (!mkdtemp(folder.data())) return 2;
        temporary = folder;
        storePath = (temporary / "progress.db").string();
    }
    const int status = Soak(hours, storePath, seed);
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    return status;
}
