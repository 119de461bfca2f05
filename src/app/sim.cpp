/*
 * Plays a set of simulated players through the game and writes a report on them, or merges the
 * reports of several slices. SimCommand reads the arguments and content, takes the lock on the
 * output place, then lets a pool of threads call PlayPlayer for one player index after another. A
 * Player owns a store file, a session and its books; hooks on each launched engine and the
 * session's store events feed the books while frames are stepped, and the store is checked again
 * once closed. The workers share a stop flag, a counter for the next player, a slot per record,
 * and tallies under a mutex. The report is written only when every player of the slice has
 * finished.
 */
#include "app/sim.h"

#include <sched.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "app/digest.h"
#include "app/run_session.h"
#include "app/sim_books.h"
#include "engine/content/content_reader.h"
#include "engine/engine.h"
#include "engine/hash.h"
#include "engine/number_text.h"
#include "engine/random.h"
#include "engine/store/preference_store.h"
#include "game/hunting/free_mode.h"
#include "game/menu/main_menu.h"
#include "game/progress/balance.h"
#include "game/progress/keys.h"
#include "game/rewards/daily_reward_button.h"
#include "report/record_io.h"
#include "report/report.h"
#include "report/report_dir.h"
#include "scenes/game_content.h"
#include "sdk/ads_sdk.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th::sim {

namespace {

// Seconds of game time per stepped frame; sitting lengths and Now() are both derived from it, so
// played time never depends on the real clock.
constexpr double kFrame = run::kFrame;
constexpr int kPurchasesPerVisit = 3;  // at most, one after another, while the coins last

// The signal that asked the run to stop (SIGINT, SIGTERM), or 0 while it plays on.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Polled before each frame, sitting, day and player. Relaxed order is enough because the flag
// announces no other data: the workers' results are handed over by join().
bool Stopping() { return stopSignal.load(std::memory_order_relaxed) != 0; }

// Runs as a signal handler, so it does nothing beyond one lock-free store.
void AskToStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

// While it lives, SIGINT and SIGTERM ask the run to stop: the players stop within a frame, and
// nothing is written. A second one ends the process at once, as it would have without the run; a
// signal the process was started to ignore stays ignored. What they did before comes back after.
class StopOnSignals {
public:
    StopOnSignals() {
        // Clears a stop left by an earlier run in the same process, which would otherwise end this
        // one before its first player.
        stopSignal = 0;
        struct sigaction ask {};
        ask.sa_handler = AskToStop;
        sigemptyset(&ask.sa_mask);
        // SA_RESTART lets interrupted system calls such as file reads resume instead of failing
        // with EINTR. SA_RESETHAND puts the signal's default action back as the handler is
        // entered, so the same signal sent again kills the process.
        ask.sa_flags = SA_RESTART | SA_RESETHAND;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            // The first call only reads the old action, so an ignored signal can be recognised
            // before anything is replaced. It is also what the destructor puts back.
            sigaction(kSignals[i], nullptr, &before_[i]);
            if (before_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &ask, nullptr);
        }
    }
    ~StopOnSignals() {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before_[i], nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    // Parallel to kSignals: entry i holds the earlier action of signal i.
    struct sigaction before_[std::size(kSignals)]{};
};

std::string SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
}

// The CPUs this process may run on: its affinity mask, which a batch system's allocation, a
// container's cpuset or `taskset` narrows (`nproc` counts the same), rather than every CPU of the
// machine. At least 1.
int32_t UsableCpus() {
    // The kernel answers EINVAL when the mask is smaller than its own, so the size doubles from
    // 1024 up to 1048576 CPUs until the call succeeds. Any other error ends the search and the
    // fallback below is used.
    for (int cpus = 1024; cpus <= 1 << 20; cpus *= 2) {  // a mask large enough for the kernel's
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) break;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        // Saved at once, since CPU_FREE may change errno before it is compared.
        const int error = errno;
        CPU_FREE(set);
        if (result == 0) return std::max(1, count);
        if (error != EINVAL) break;
    }
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Accepts a decimal integer only when it fills the whole text: "-3" gives -3, while "", "12x",
// "+5" and a number beyond 64 bits give nullopt. The end pointer is compared because from_chars
// stops quietly at the first character it can't use.
std::optional<int64_t> ParseInt(std::string_view text) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The keys whose type the game fixes, and that type's index in StoreValue.
struct TypedKey {
    std::string_view key;
    size_t type;  // 0 int, 1 float, 2 string
};
// CheckTypes compares these indices with what the store holds as a life ends. A key that was never
// written is not a breach.
constexpr TypedKey kTypedKeys[] = {
    {keys::Coins, 0},
    {keys::Start, 0},
    {keys::Level, 0},
    {keys::Health, 0},
    {keys::Defence, 0},
    {keys::AttackSpeed, 0},
    {keys::MoveSpeed, 0},
    {keys::HealthMultiplier, 0},
    {keys::DefenceMultiplier, 0},
    {keys::AttackMultiplier, 0},
    {keys::SpeedMultiplier, 0},
    {keys::Mission1, 0},
    {keys::Mission2, 0},
    {keys::Mission3, 0},
    {keys::Mission4, 0},
    {keys::Character, 0},
    {keys::Skil, 0},
    {keys::Volume, 1},
    {keys::Quality, 2},
};

// `PRAGMA integrity_check` of the store file: "ok" or what SQLite found.
std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    // Opened read-only without the create flag, so an absent file is reported as an error instead
    // of being made anew as an empty, valid database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the error text
        // and still has to be closed; closing a null one does nothing.
        std::string e = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return e;
    }
    std::string result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        // A sound file gives the single row "ok", otherwise there is a row for each problem,
        // joined here with "; ". If the first step fails, the result stays empty, which the caller
        // also counts as a failure because it isn't "ok".
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!result.empty()) result += "; ";
            result += text ? text : "";
        }
    } else {
        result = sqlite3_errmsg(db);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// For each day of the reward calendar, whether its claim pays into a balance (a special day grants
// nothing through the store).
std::vector<bool> PayingDays(const Content& content) {
    std::vector<bool> pays;
    for (const auto& day : ReadGameContent(content).rewards.calendar)
        pays.push_back(day->_reward != Zell_DailyRewardButton::_Reward::Special);
    return pays;
}

// Draws a profile with a chance proportional to its share. With shares 3 and 1 and a Unit() of
// 0.8, pick is 3.2: it isn't below 3, so 3 is taken off, and 0.2 is below 1, which chooses the
// second profile. The list must not be empty, which ReadProfiles ensures.
const Profile& ChooseProfile(const std::vector<Profile>& profiles, uint64_t seed) {
    double total = 0;
    for (const Profile& p : profiles) total += p.share;
    // The constant sets this generator apart from the Player's own, which starts from the same
    // seed; without it the profile draw would repeat the player's first number.
    SplitMix64 rng(seed ^ 0x51afd6ed4e2b1c3dull);
    double pick = rng.Unit() * total;
    for (const Profile& p : profiles) {
        if (pick < p.share) return p;
        pick -= p.share;
    }
    // Reached when rounding in the subtractions leaves pick at or just above the last share.
    return profiles.back();
}

// One player's life: the session it plays in, and the books it keeps.
class Player {
public:
    // Keeps references to the content, profile, catalogue and settings, so all four must outlive
    // the Player.
    Player(const Content& content, const Profile& profile, const ItemCatalogue& catalogue, const RunSettings& run,
           int32_t index, const std::string& storePath)
        : content_(content),
          profile_(profile),
          catalogue_(catalogue),
          run_(run),
          storePath_(storePath),
          books_(record_, catalogue_, PayingDays(content)) {
        record_.index = index;
        record_.seed = PlayerSeed(run.seed, index);
        record_.profile = profile.name;
        rng_ = SplitMix64(record_.seed);
    }

    // Plays the whole life and hands over the record. The order matters: the final balance goes to
    // the books while the store is open, and the file is examined only after Close(). To be called
    // once, as the record is moved out at the end.
    PlayerRecord Play() {
        std::error_code ignored;
        std::filesystem::remove(storePath_, ignored);
        // A rollback journal left from an earlier file of the same name could be replayed by
        // SQLite into the new one, so it goes together with the database.
        std::filesystem::remove(storePath_ + "-journal", ignored);
        std::filesystem::remove(storePath_ + ".lock", ignored);
        {
            auto store = PreferenceStore::OpenFile(
                storePath_, [this](std::string_view line) { Violation("the store reported: " + std::string(line)); });
            // Complaints from the store become violations of this player, and so reach the report
            // instead of a console.
            store->SetErrorLog(
                [this](std::string_view line) { Violation("a stored value of the wrong type: " + std::string(line)); });
            RunnerOptions options;
            // The game gets the player's seed too, but rng_ is a separate generator: a choice made
            // by the sim doesn't shift the game's own random numbers.
            options.seed = record_.seed;
            options.secondDigests = false;  // the sim reads the world's digest once, as a sitting ends
            // The books' hooks belong to each launch's engine, and go with it however the player stops.
            options.prepareEngine = [this, &store](Engine& engine) { Watch(engine, *store); };
            // Takes the session's output, which is not read again.
            std::ostringstream quiet;
            run::Session session(options, content_, store.get(), quiet);
            // The device is fixed for every player, so differences between records come from seed
            // and profile and not from the machine running the sim.
            session.device.memoryMB = 4096;
            session.adsCap = true;
            // The first point of the coin curve: the balance at minute 0, before any launch.
            record_.coins.push_back({0, store->GetInt(keys::Coins)});
            for (int32_t day = 0; day < run_.days && !Stopping(); ++day) {
                // Drawn once a day, so all sittings of that day share the decision to claim or
                // not.
                claimToday_ = rng_.Unit() < profile_.claimDaily;
                for (int32_t sitting = 0; sitting < run_.sessionsPerDay && !Stopping(); ++sitting)
                    PlaySession(session, *store, day, sitting);
            }
            CheckTypes(*store);
            // Reads the balance through the store that is still open; the comparison after
            // reopening then shows whether the file kept the same amount.
            books_.Close(store->GetInt(keys::Coins));
            store->Close();
        }
        const std::string integrity = IntegrityOf(storePath_);
        if (integrity != "ok") Violation("the store file failed its integrity check: " + integrity);
        {  // What was committed is what the game held.
            auto reopened = PreferenceStore::OpenFile(storePath_, [this](std::string_view line) {
                Violation("the store reported on reopening: " + std::string(line));
            });
            // A fresh store object has to get the balance from the file, so this catches coins
            // that were held in memory but not committed.
            if (reopened->GetInt(keys::Coins) != books_.Coins())
                Violation("the store file holds " + std::to_string(reopened->GetInt(keys::Coins)) +
                          " coins after closing, not " + std::to_string(books_.Coins()));
            reopened->Close();
        }
        std::error_code e;
        std::filesystem::remove(storePath_, e);
        std::filesystem::remove(storePath_ + "-journal", e);
        std::filesystem::remove(storePath_ + ".lock", e);
        // record_ is left moved-from, and books_ was built on it, so neither may be used after
        // this.
        return std::move(record_);
    }

private:
    void Violation(std::string what) { books_.Violation(std::move(what)); }
    // Minutes of play over all sittings so far. The hours and days skipped between sittings add
    // nothing, as only stepped frames count.
    PlayMinute Now() const { return static_cast<double>(playedFrames_) * kFrame / 60.0; }
    static std::array<bool, 4> Completed(const FreeMode* t) {
        // Without a tracker, all four slots count as not completed.
        if (!t) return {};
        return {t->isMission1Completed, t->isMission2Completed, t->isMission3Completed, t->isMission4Completed};
    }

    // Passed to the session as prepareEngine, to connect an engine with this player's books and
    // record. The lambdas hold `this` and the store by reference, so both must outlive the engine.
    void Watch(Engine& engine, PreferenceStore& store) {
        Balance::SetLedger(engine, [this, &store](std::string_view key, int64_t change, std::string_view who) {
            // The balance is read back from the store during the callback, so the books get the
            // change together with what the store says at that moment.
            books_.Changed(key, change, who, store.GetInt(key), Now());
        });
        CreatureAI::SetDeathWatch(engine, [this](const CreatureAI& ai) {
            // Rivals are counted under one word, whatever their creature name; MakeCatalogue lists
            // the same word among the species.
            ++record_.kills[ai.isRival ? std::string("rival") : ai.creatureName];
        });
        AnimalController::SetDeathWatch(engine, [this](const AnimalController&) { ++record_.deaths; });
    }

    // Plays one sitting: sets the clock, launches, steps frames with a bot, then takes the closing
    // figures before the engine is shut down. A failed launch is a violation, and that sitting is
    // not added to the session count.
    void PlaySession(run::Session& session, PreferenceStore& store, int32_t day, int32_t sitting) {
        // Sittings spread over the waking day, the first at 8 in the morning.
        const int hour = 8 + (run_.sessionsPerDay > 1 ? sitting * 14 / run_.sessionsPerDay : 0);
        // Going through epoch seconds lets the calendar roll over by itself: day 31, counted from
        // 0, becomes 1 February.
        LocalDateTime start =
            FromEpochSeconds(ToEpochSeconds(LocalDateTime{2026, 1, 1, 0, 0, 0}) + int64_t{day} * 86400 + hour * 3600);
        // Set before the launch, so that the game already sees this sitting's date while it
        // starts.
        session.device.SetClock(start);
        if (auto e = session.Launch(std::nullopt)) {
            Violation("day " + std::to_string(day + 1) + ": the game did not start: " + *e);
            return;
        }
        BotSettings settings;
        settings.claimDailyReward = claimToday_;
        settings.novice = profile_.novice;
        settings.earnRewards = true;
        session.bot = std::make_unique<Bot>(settings);
        const double minutes = run_.minutes * profile_.sessionLength;
        // Rounded to whole frames. A run of 10 minutes and a sessionLength of 1.5 give 15 minutes,
        // or 900 seconds divided by the frame time.
        const int64_t frames = static_cast<int64_t>(std::llround(minutes * 60.0 / kFrame));
        // Limits shopping to once per visit to the menu; it is reset on any frame outside the
        // menu, so coming back allows another round.
        bool menuSeen = false;
        for (int64_t f = 0; f < frames && session.Running() && !Stopping(); ++f) {
            const Scene* scene = session.engine->ActiveScene();
            const bool inMenu = scene && scene->Name() == kMainMenuScene && MainMenu::instance.Get();
            // With an ad on screen the flag stays false, so the shopping is only put off to a
            // later frame.
            if (inMenu && !menuSeen && !session.ads->AdOnScreen()) {
                menuSeen = true;
                Shop(store);
            }
            if (!inMenu) menuSeen = false;
            // Remembers the tracker and its flags before the step, since a completion shows only
            // as a change from false to true across the frame.
            const FreeMode* tracker = FreeMode::instance.Get();
            const std::array<bool, 4> before = Completed(tracker);
            session.StepFrame();
            ++playedFrames_;
            ReadEvents(session, day);
            // Compared only if the same tracker object is still there. After a scene change, the
            // flags of a new tracker would be set against those of the old one and could look like
            // completions.
            if (const FreeMode* t = FreeMode::instance.Get(); t && t == tracker) {
                const std::array<bool, 4> after = Completed(t);
                // The flags count from 0 and the store's mission keys from 1, hence slot + 1. The
                // value stored under that key goes to the books along with the time.
                for (int slot = 0; slot < 4; ++slot)
                    if (after[slot] && !before[slot])
                        books_.Completed(store.GetInt(keys::MissionSlot(slot + 1)), Now());
            }
            // A purchase at the menu, before the frame, counts in it.
            books_.EndFrame();
        }
        // Read before the bot is destroyed a few lines below.
        const int64_t earned = session.bot ? session.bot->Done().rewardsEarned : 0;
        if (session.ads)
            record_.interstitials +=
                session.ads->OpenedCount(AdFormat::Interstitial) + session.ads->OpenedCount(AdFormat::AppOpen);
        session.bot.reset();
        // The world as the sitting ends, folded into the player's digest: the same run gives the
        // same digest, whatever process or job played it.
        if (session.engine) digest_.Word(WorldDigest(*session.engine));
        // Overwritten after every sitting with the running value, so the last one covers the whole
        // life and a life cut short still has a digest of what it played.
        record_.digest = FormatDigest(digest_.Value());
        // The digest above needs a live world, so the shutdown comes after it. It is skipped when
        // the game has already stopped running.
        if (session.Running()) session.engine->Shutdown();
        session.EndRun();
        // Drops events raised while shutting down; otherwise the next sitting would read them as
        // its own.
        session.events.clear();
        ++record_.sessions;
        record_.minutesPlayed = Now();
        record_.coins.push_back({Now(), store.GetInt(keys::Coins)});
        books_.EndSitting(day, earned);
    }

    // Passes the frame's store writes on to the books and then empties the list, so that no event
    // is counted twice. Events of other kinds are dropped.
    void ReadEvents(run::Session& session, int32_t day) {
        for (const run::RecordedEvent& e : session.events) {
            if (e.kind == "store") {
                // Split at the first '=', so a value may contain more of them: "a=b=c" gives the
                // key "a" and the value "b=c". Both are views into the event's text and end with
                // the clear() below.
                const size_t eq = e.text.find('=');
                if (eq == std::string::npos) continue;
                const std::string_view key = std::string_view(e.text).substr(0, eq),
                                       value = std::string_view(e.text).substr(eq + 1);
                books_.Stored(key, value, day);
            }
        }
        session.events.clear();
    }

    // At the menu: perhaps a rewarded video for coins, then the purchases it wants and can afford.
    void Shop(PreferenceStore& store) {
        MainMenu* menu = MainMenu::instance.Get();
        if (!menu) return;
        int bought = 0;
        // Goes through the profile's wishes in order of preference. `continue` passes over a wish
        // that is malformed, already owned or not in the catalogue, while `break` ends the
        // shopping so that coins are kept for the wish in hand.
        for (const std::string& want : profile_.buyFirst) {
            if (bought >= kPurchasesPerVisit) break;
            const size_t colon = want.find(':');
            if (colon == std::string::npos) continue;
            const std::string_view kind = std::string_view(want).substr(0, colon),
                                   arg = std::string_view(want).substr(colon + 1);
            // Read again for each wish, because the purchase before it has changed the balance.
            const int32_t coins = store.GetInt(keys::Coins);
            const auto index = ParseInt(arg);
            const ItemCatalogue::Item* item = nullptr;
            for (const auto& it : catalogue_.items)
                if (it.id == want) item = &it;
            // The id must match a catalogue entry in full, such as "skin:2". Items with a price of
            // 0 are not listed there, so a wish for one is passed over.
            if (!item) continue;
            if (kind == "skin" && index) {
                if (store.GetString(keys::CharacterOwned(static_cast<int32_t>(*index))) == keys::kUnlocked) continue;
                if (coins < item->price) break;  // it saves up for what it wants most
                menu->TigerButton();
                // Steps back once per tiger to bring the selection to the first one from wherever
                // it stood, then forward `index` times. BuyTigerSkin() takes no index, so it
                // depends on this selection.
                for (size_t i = 0; i < menu->tigers.size(); ++i) menu->Previous();
                for (int64_t i = 0; i < *index; ++i) menu->Next();
                menu->BuyTigerSkin();
                ++bought;
            } else if (kind == "skill" && index) {
                if (store.GetString(keys::SkilOwned(static_cast<int32_t>(*index))) == keys::kUnlocked) continue;
                if (coins < item->price) break;
                // The calls follow the screen's own order: open the panel, select the skill,
                // unlock it, close the panel. SkillUnlocked() takes no index and depends on the
                // selection just made.
                menu->Skil();
                menu->SkilButtoon(static_cast<int32_t>(*index));
                menu->SkillUnlocked();
                menu->CloseSkillUnlockPanel();
                ++bought;
            } else if (kind == "attribute") {
                // Attributes have no owned mark and can be bought again and again. The price isn't
                // compared beforehand: the level-up is tried, and an unchanged balance shows that
                // it didn't happen.
                const int32_t before = coins;
                menu->Atribute();
                if (arg == "health")
                    menu->HealthPlus();
                else if (arg == "defence")
                    menu->DefencePlus();
                else if (arg == "attack")
                    menu->AttackPlus();
                else if (arg == "speed")
                    menu->SpeedPlus();
                // Called after every try, so a refusal doesn't leave its panel open over the menu.
                menu->CloseLowCoinsPanel();
                if (store.GetInt(keys::Coins) == before) break;  // too few coins: it saves up
                ++bought;
            }
        }
        menu->Skin();  // back to the skin panel, whose Play the autoplayer taps
        // The menu's offer of coins for a rewarded video, last: the video covers the menu.
        ++record_.rewardedOffers;
        // The offer was counted above whether or not it is taken, so the report can set videos
        // watched against offers made.
        if (rng_.Unit() < profile_.watchRewarded) menu->WatchAdToGetCoins();
    }

    // Looks for values stored under the wrong type, by comparing the index of the StoreValue with
    // the expected one. Keys the store doesn't hold are skipped.
    void CheckTypes(const PreferenceStore& store) {
        for (const TypedKey& k : kTypedKeys) {
            const StoreValue* v = store.Find(k.key);
            if (v && v->index() != k.type)
                Violation("the store holds " + std::string(k.key) + " as the wrong type (" + FormatStoreValue(*v) +
                          ")");
        }
        // Ownership marks must be strings, index 2. The key comes from the item's id: "skin:4"
        // loses its first 5 characters and "skill:4" its first 6, leaving "4". Attribute items
        // have no ownership key, so theirs stays empty and is skipped.
        for (const ItemCatalogue::Item& it : catalogue_.items) {
            std::string key;
            if (it.id.rfind("skin:", 0) == 0)
                key = keys::CharacterOwned(static_cast<int32_t>(ParseInt(it.id.substr(5)).value_or(-1)));
            if (it.id.rfind("skill:", 0) == 0)
                key = keys::SkilOwned(static_cast<int32_t>(ParseInt(it.id.substr(6)).value_or(-1)));
            if (key.empty()) continue;
            if (const StoreValue* v = store.Find(key); v && v->index() != 2)
                Violation("the store holds " + key + " as the wrong type (" + FormatStoreValue(*v) + ")");
        }
    }

    const Content& content_;
    const Profile& profile_;
    const ItemCatalogue& catalogue_;
    const RunSettings& run_;
    std::string storePath_;
    // Must be declared before books_, which is constructed from it; members are initialised in the
    // order of declaration.
    PlayerRecord record_;
    Books books_;
    SplitMix64 rng_{0};  // the player's own numbers, from its seed (the sim's choices, never the game's)
    bool claimToday_ = true;
    int64_t playedFrames_ = 0;
    Fnv1a64 digest_;  // the sittings' world digests, folded a word at a time
};

// ---- the command ------------------------------------------------------------------------------------

struct Options {
    // The defaults when no option is given, in the order of RunSettings' members.
    RunSettings run{100, 7, 3, 10, 1};
    std::string contentDir;
    // 0 means one thread for each usable CPU.
    int32_t jobs = 0;
    // Slice 0 of 1 is the whole run.
    int32_t shard = 0, shards = 1;
    bool quiet = false;
    std::string out;
};

void Usage(std::ostream& err) { PrintUsage(err); }

}  // namespace

void PrintUsage(std::ostream& err) {
    err << "usage: tigerhunt sim [--players N] [--days D] [--sessions-per-day S] [--minutes M] [--seed N]\n"
           "                     [--content DIR] [--jobs J] [--shard I/N] [--quiet] --out DIR\n"
           "       tigerhunt sim merge [--partial] DIR... --out DIR\n";
}

namespace {

// Draws the progress line on a terminal: players done, the rate and the time left.
class Progress {
public:
    Progress(int64_t total, bool shown) : total_(total), shown_(shown), start_(std::chrono::steady_clock::now()) {}
    // The rate is the average since the start, not a recent one. With 40 of 100 players done after
    // 20 seconds it is 2 per second, so 30 seconds are left and 12 of the 30 cells are filled.
    void Done(int64_t done) {
        if (!shown_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
        constexpr int kWidth = 30;
        // A slice without players shows a full bar and avoids dividing by zero.
        const int filled = total_ > 0 ? static_cast<int>(kWidth * done / total_) : kWidth;
        char rateText[32];
        // The text is printed by its length, from the end pointer, and so needs no terminating
        // zero.
        const auto rateEnd = FixedText(rateText, rateText + sizeof rateText, rate, 1).ptr;
        // The carriage return redraws the same line. Writing to stderr keeps the bar out of
        // redirected standard output.
        std::fprintf(stderr, "\r[%.*s%.*s] %lld/%lld players  %.*s/s  %02d:%02d left ", filled,
                     "##############################", kWidth - filled, "                              ",
                     static_cast<long long>(done), static_cast<long long>(total_), static_cast<int>(rateEnd - rateText),
                     rateText, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        if (done == total_) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    int64_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
};

// Parses the folders and the target, then merges under the same lock a run takes. Returns 0 when
// merged, 1 when the merge fails, and 2 for wrong arguments or a target that can't be used.
int Merge(int argc, char** argv, int first, std::ostream& out, std::ostream& err) {
    std::vector<std::filesystem::path> dirs;
    std::string to;
    bool partial = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Without a following value, "--out" falls through to the usage message, as it begins with
        // a dash and is not taken for a folder.
        if (a == "--out" && i + 1 < argc) {
            to = argv[++i];
        } else if (a == "--partial") {
            partial = true;
        } else if (!a.empty() && a[0] != '-') {
            dirs.emplace_back(a);
        } else {
            Usage(err);
            return 2;
        }
    }
    if (dirs.empty() || to.empty()) {
        Usage(err);
        return 2;
    }
    std::string error;
    const std::filesystem::path place = ReportPlace(to);
    // Held until the function returns, so no other run or merge that takes this lock can work on
    // the same target meanwhile.
    const std::unique_ptr<ReportLock> lock = ReportLock::Take(place, error);
    if (!lock || !MayHoldReport(place, error)) {
        err << "tigerhunt sim merge: " << error << "\n";
        return 2;
    }
    // Only after the lock is taken: before that, the leftovers could be the working files of a run
    // still in progress.
    RemoveLeftovers(place);
    if (!MergeSlices(dirs, to, error, partial)) {
        err << "tigerhunt sim merge: " << error << "\n";
        return 1;
    }
    out << "merged " << dirs.size() << (dirs.size() == 1 ? " folder" : " folders") << " of slices into " << to << "\n";
    return 0;
}

}  // namespace

// Depends on nothing but the run's seed and the index, so a player lives the same life in any
// slice and on any thread. The multiplication spreads nearby run seeds apart and wraps harmlessly,
// being unsigned. Changing this formula changes every player of every seed.
uint64_t PlayerSeed(uint64_t runSeed, int32_t index) {
    SplitMix64 rng(runSeed * 0x2545f4914f6cdd1dull + static_cast<uint64_t>(index));
    rng.Next();
    return rng.Next();
}

// Reads and checks the profiles. On failure it returns an empty list and fills `error`, which is
// the sign the caller tests. On success there is at least one profile and the shares add up to
// more than 0, as ChooseProfile requires.
std::vector<Profile> ReadProfiles(const Content& content, std::string& error) {
    constexpr std::string_view kFile = "players.json";
    std::vector<Profile> profiles;
    try {
        const nlohmann::json* doc = content.File(kFile);
        if (!doc) throw ContentError(std::string(kFile), "", "expected a content file of that name");
        Reader file(*doc, std::string(kFile), "");
        for (Reader p : file["profiles"].List()) {
            Profile profile;  // what a profile leaves out keeps its default
            profile.name = p["name"].String();
            // Reads an optional number and tests its range. An absent key leaves the default
            // untouched and untested. The tests are plain function pointers, so the lambdas passed
            // in can't capture anything.
            const auto number = [&](std::string_view key, double& value, bool (*fits)(double),
                                    std::string_view expected) {
                if (std::optional<Reader> r = p.Optional(key)) {
                    value = r->Number();
                    if (!fits(value))
                        r->Fail("expected " + std::string(expected) + " (profile '" + profile.name + "')");
                }
            };
            number(
                "share", profile.share, [](double v) { return v >= 0; }, "a share of 0 or more");
            number(
                "watchRewarded", profile.watchRewarded, [](double v) { return v >= 0 && v <= 1; },
                "a chance from 0 to 1");
            number(
                "claimDaily", profile.claimDaily, [](double v) { return v >= 0 && v <= 1; }, "a chance from 0 to 1");
            number(
                "sessionLength", profile.sessionLength, [](double v) { return v > 0 && v <= 10; },
                "a share of the run's minutes above 0, up to 10");
            if (std::optional<Reader> buy = p.Optional("buyFirst")) profile.buyFirst = buy->Strings();
            if (std::optional<Reader> bot = p.Optional("bot")) {
                const std::string kind = bot->String();
                if (kind != "novice" && kind != "expert")
                    bot->Fail("expected \"novice\" or \"expert\" (profile '" + profile.name + "')");
                profile.novice = kind == "novice";
            }
            p.Done();
            profiles.push_back(std::move(profile));
        }
        file.Done();
    } catch (const ContentError& e) {
        error = e.what();
        return {};
    }
    double total = 0;
    for (const Profile& p : profiles) total += p.share;
    // Written as !(total > 0), not total <= 0, so that a total that is not a number is refused
    // too.
    if (profiles.empty() || !(total > 0)) {
        error = "players.json: at least one profile with a share above 0 is needed";
        return {};
    }
    return profiles;
}

// Lists what can be bought, with its price, and the names of missions and species. The ids are
// shared with the buyFirst wishes and with Shop, so their form must stay the same in all three.
ItemCatalogue MakeCatalogue(const Content& content) {
    const GameContent game = ReadGameContent(content);
    ItemCatalogue c;
    // The id keeps the item's position in the content even when free ones are left out: prices of
    // 0, 50 and 80 give "skin:1" and "skin:2". Shop steps to the skin by that number.
    for (size_t i = 0; i < game.skins.size(); ++i)
        if (game.skins[i].price > 0)  // the first skin is owned from the start
            c.items.push_back({"skin:" + std::to_string(i), "skin " + game.skins[i].name, game.skins[i].price});
    // Shop needs these entries to recognise an attribute wish but doesn't use their price; it
    // watches the balance instead.
    for (const std::string_view a : {"health", "defence", "attack", "speed"})
        c.items.push_back({"attribute:" + std::string(a), std::string(a) + " level", 20});
    for (size_t i = 0; i < game.menu.skills.size(); ++i)
        if (game.menu.skills[i].price > 0)
            c.items.push_back(
                {"skill:" + std::to_string(i), "skill " + game.menu.skills[i].name, game.menu.skills[i].price});
    for (const QuestMissions& m : game.missions) c.missions.push_back(m.missionMessage);
    for (const std::string_view s : SpeciesWords()) c.species.emplace_back(s);
    c.species.emplace_back("rival");
    return c;
}

PlayerRecord PlayPlayer(const Content& content, const std::vector<Profile>& profiles, const ItemCatalogue& catalogue,
                        const RunSettings& run, int32_t index, const std::string& scratch) {
    // Chosen from the player's seed, so the profile belongs to the index and not to the order of
    // play. The reference points into `profiles`, which stays alive during the call.
    const Profile& profile = ChooseProfile(profiles, PlayerSeed(run.seed, index));
    // The index in the file name keeps players running at the same time out of each other's
    // stores.
    Player player(content, profile, catalogue, run, index, scratch + "/player-" + std::to_string(index) + ".db");
    return player.Play();
}

// Runs the command and returns its exit code: 0 for a written report without violations, 1 for a
// failed run or broken game rules, 2 for bad arguments, content or output place, and 128 plus the
// signal number when stopped.
int SimCommand(int argc, char** argv, int first, const std::string& defaultContentDir, std::ostream& out,
               std::ostream& err) {
    if (first < argc && std::string_view(argv[first]) == "merge") return Merge(argc, argv, first + 1, out, err);
    Options o;
    o.contentDir = defaultContentDir;
    for (int i = first; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Moves past the value only if it is an integer within the range. Otherwise the condition
        // that called it is false, no later branch matches the option, and the usage message ends
        // the command.
        auto number = [&](int64_t lo, int64_t hi) -> std::optional<int64_t> {
            if (!v) return std::nullopt;
            auto n = ParseInt(v);
            if (!n || *n < lo || *n > hi) return std::nullopt;
            ++i;
            return n;
        };
        std::optional<int64_t> n;
        if (a == "--players" && (n = number(1, kMostPlayers))) {
            o.run.players = static_cast<int32_t>(*n);
        } else if (a == "--days" && (n = number(1, kMostDays))) {
            o.run.days = static_cast<int32_t>(*n);
        } else if (a == "--sessions-per-day" && (n = number(1, kMostSessionsPerDay))) {
            o.run.sessionsPerDay = static_cast<int32_t>(*n);
        } else if (a == "--minutes" && v) {
            double m = 0;
            const auto [end, ec] = ReadDouble(v, v + std::strlen(v), m);
            // The text must be used up entirely, so "10x" is refused. The negated range test also
            // turns away a value that is not a number.
            if (ec != std::errc() || *end != '\0' || !(m > 0 && m <= kMostMinutes)) {
                err << "tigerhunt sim: --minutes takes a number of minutes above 0\n";
                return 2;
            }
            o.run.minutes = m;
            ++i;
        } else if (a == "--seed" && (n = number(0, INT64_MAX))) {
            o.run.seed = static_cast<uint64_t>(*n);
        } else if (a == "--jobs" && (n = number(1, 1024))) {
            o.jobs = static_cast<int32_t>(*n);
        } else if (a == "--content" && v) {
            o.contentDir = v;
            ++i;
        } else if (a == "--out" && v) {
            o.out = v;
            ++i;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--shard" && v) {
            const std::string_view s = v;
            const size_t slash = s.find('/');
            // Slices count from 0, so "0/4" to "3/4" are valid and "4/4" is not. "1/4/2" fails
            // too, because "4/2" is not an integer.
            const auto index = slash == std::string_view::npos ? std::nullopt : ParseInt(s.substr(0, slash));
            const auto count = slash == std::string_view::npos ? std::nullopt : ParseInt(s.substr(slash + 1));
            if (!index || !count || *count < 1 || *index < 0 || *index >= *count || *count > kMostSlices) {
                err << "tigerhunt sim: --shard takes I/N with 0 <= I < N\n";
                return 2;
            }
            o.shard = static_cast<int32_t>(*index);
            o.shards = static_cast<int32_t>(*count);
            ++i;
        } else {
            Usage(err);
            return 2;
        }
    }
    if (o.out.empty()) {
        Usage(err);
        return 2;
    }
    Content content;
    std::vector<Profile> profiles;
    ItemCatalogue catalogue;
    try {
        // Loaded once and then shared by all threads through const references.
        content = Content::LoadDirectory(o.contentDir);
        std::string error;
        profiles = ReadProfiles(content, error);
        if (!error.empty()) {
            err << "tigerhunt sim: " << error << "\n";
            return 2;
        }
        catalogue = MakeCatalogue(content);
    } catch (const std::exception& e) {
        err << "tigerhunt sim: " << e.what() << "\n";
        return 2;
    }
    std::vector<int32_t> mine;  // this shard's players
    // Takes every N-th player: slice 1 of 4 with 10 players gets 1, 5 and 9. The slices never
    // overlap and together cover everyone. A slice number at or above the player count gets an
    // empty list.
    for (int32_t i = o.shard; i < o.run.players; i += o.shards) mine.push_back(i);

    // One run at a time into --out: a second one refuses while the first works, rather than play
    // for nothing and then replace a newer report with its own.
    const std::filesystem::path place = ReportPlace(o.out);
    std::string placeError;
    const std::unique_ptr<ReportLock> lock = ReportLock::Take(place, placeError);
    if (!lock || !MayHoldReport(place, placeError)) {
        err << "tigerhunt sim: " << placeError << "\n";
        return 2;
    }
    RemoveLeftovers(place);
    // The report in --out stays as it is until this run's is complete; if this run fails, it says
    // whose report --out holds.
    std::error_code ec;
    // Settled before anything is played, for use in the later failure messages. With the error
    // code, a path that can't be examined counts as holding no report instead of throwing.
    const std::string earlier = std::filesystem::exists(place / "run.json", ec)
                                    ? "; " + o.out + " still holds the report of an earlier run"
                                    : "; nothing was written to " + o.out;
    // Set before the work folder is made, so that a first signal from here on leads through the
    // normal return, where the folder is removed.
    const StopOnSignals stopOnSignals;
    // The players' store files, while they play: the run's own folder beside --out.
    const std::filesystem::path scratch = MakeBeside(place, "work", placeError);
    if (scratch.empty()) {
        err << "tigerhunt sim: " << placeError << "\n";
        return 2;
    }
    // Never more threads than players: 16 CPUs and 5 players give 5 threads. An empty slice still
    // gets 1.
    const int32_t jobs = std::max<int32_t>(
        1,
        std::min<int32_t>(o.jobs > 0 ? o.jobs : UsableCpus(), static_cast<int32_t>(std::max<size_t>(1, mine.size()))));
    Progress progress(static_cast<int64_t>(mine.size()), !o.quiet && isatty(STDERR_FILENO));
    progress.Done(0);

    // A pool of `jobs` threads: each plays one player at a time on an engine of its own, taking the
    // next player of the shard as it finishes one. Every world lives in its engine, so the players
    // never meet; each record lands in its player's place, so the report is the same for any jobs.
    std::vector<std::optional<PlayerRecord>> records(mine.size());
    // The atomic increment gives each index to exactly one thread. It may end up past the last
    // player, as each worker steps beyond the end once before leaving.
    std::atomic<size_t> next{0};
    std::mutex progressLock;
    int64_t done = 0, whole = 0;  // players played; of them, those a stop did not cut short
    std::vector<std::string> failures;
    auto work = [&] {
        // The stop flag is tested first, so a stopped worker takes no new player.
        for (size_t k; !Stopping() && (k = next++) < mine.size();) {
            std::optional<PlayerRecord> record;
            std::string failure;
            // An exception leaving a thread would terminate the process; here it costs one player
            // and is reported at the end.
            try {
                record = PlayPlayer(content, profiles, catalogue, o.run, mine[k], scratch.string());
            } catch (const std::exception& e) {
                failure = "player " + std::to_string(mine[k]) + ": " + e.what();
            }
            // Covers the counters, the list of failures and the drawing of the bar, which all
            // workers share.
            std::lock_guard lock(progressLock);
            // A player ending after the signal is not counted, because its life may have been cut
            // off at any frame.
            if (!Stopping()) ++whole;
            if (record) records[k] = std::move(record);
            if (!failure.empty()) failures.push_back(std::move(failure));
            progress.Done(++done);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is the first worker; with one job no thread is
    // created.
    for (int32_t j = 1; j < jobs; ++j) pool.emplace_back(work);
    work();  // this thread plays too
    // The records and counters are read without the lock below, which is right only once every
    // worker has ended.
    for (std::thread& t : pool) t.join();
    // Done before the outcome is looked at, so stopped, failed and finished runs all remove the
    // stores. A failure to delete doesn't change the result.
    std::filesystem::remove_all(scratch, ec);
    // Looked at once: a signal arriving later no longer prevents the report. The exit code follows
    // the shell's custom, 130 for SIGINT and 143 for SIGTERM.
    if (const int signal = stopSignal.load()) {
        // The players that were cut short are not whole: none of it is written.
        err << "tigerhunt sim: stopped by " << SignalName(signal) << " with " << whole << " of " << mine.size()
            << " players played: no report written" << earlier << "\n";
        return 128 + signal;
    }
    for (const std::string& f : failures) err << "tigerhunt sim: " << f << "\n";
    std::vector<PlayerRecord> players;
    // Gathered in slot order, so the players stay in ascending index order whichever thread
    // finished first.
    for (std::optional<PlayerRecord>& r : records)
        if (r) players.push_back(std::move(*r));
    if (players.size() != mine.size()) {
        err << "tigerhunt sim: " << players.size() << " of " << mine.size() << " players finished: no report written"
            << earlier << "\n";
        return 1;
    }
    // Counts players with violations, not the violations. At most three of each player's are
    // printed, so one bad life can't flood the console.
    size_t broken = 0;
    std::string brokenLines;
    for (const PlayerRecord& r : players) {
        broken += r.violations.empty() ? 0 : 1;
        for (size_t k = 0; k < r.violations.size() && k < 3; ++k)
            brokenLines += "  player " + std::to_string(r.index) + ": " + r.violations[k] + "\n";
    }
    // Taken now because `players` is moved into WriteReport.
    const size_t played = players.size();
    std::string reportError;
    Slices slices;
    slices.count = o.shards;
    slices.present = {o.shard};
    if (!WriteReport(o.out, o.run, slices, catalogue, std::move(players), reportError)) {
        err << "tigerhunt sim: " << reportError << earlier << "\n";
        return 1;
    }
    if (!o.quiet)
        out << played << " players played on " << jobs << (jobs == 1 ? " thread" : " threads") << "; report in "
            << (std::filesystem::path(o.out) / "report.html").string() << "\n";
    // The report is already written at this point; the exit code of 1 still lets a calling script
    // notice the broken rules.
    if (broken > 0) {
        err << "tigerhunt sim: " << broken << " players broke the game's rules (see the violations in " << o.out
            << "/summary.json)\n"
            << brokenLines;
        return 1;
    }
    return 0;
}

}  // namespace th::sim
