// The autoplayer: plays the game as a person would, through the player's own controls. Called once
// before every frame, it
//   - answers what covers the screen: closes a full-screen ad once it has been on screen a while,
//     answers the consent form;
//   - taps through panels the way the runner's `tap` does (a button that is shown, interactable and
//     not under a cover): the consent question, the daily rewards, the menu's Play, the pause panel;
//   - hunts: walks the tiger (the steering stick's Steer) to the nearest live animal that a mission
//     of the hunt still asks for (any harmless prey when none does), bites it (the bite button) while
//     the jaws can reach it, and keeps away from what is too strong for it: rival tigers, and
//     fighters and stalkers that no mission asks for (every one when its own health runs low). It
//     keeps out of their notice and runs from one that is after it; one that it cannot outrun it
//     turns on while its health allows, and what corners it, it bites back.
// It takes its time from the engine (real time for taps and ads, which run through a pause) and
// draws no random numbers; a run with the bot is as reproducible as the engine's seed. A frame of
// the bot allocates nothing: it holds no list of its own and keeps handles to what it uses.
#pragma once

#include <array>
#include <cstdint>

#include "engine/handle.h"
#include "engine/math.h"

namespace th {

class AdsSdk;
class AnimalController;
class Button;
class ConsentModule;
class CreatureAI;
class Engine;
class TigerControls;

struct BotSettings {
    double reactionTime = 0.6;     // real seconds a panel or form is on screen before it is tapped
    double adWatchTime = 2.0;      // real seconds an opened full-screen ad is watched before it is closed
    double biteInterval = 0.45;    // scaled seconds between two bites (a bite strikes 0.35 s after it starts)
    float lowHealth = 0.35f;       // a share of the tiger's maximum health below which every fighter is avoided
    float wariness = 2.0f;         // units beyond a dangerous creature's notice radius at which it is avoided
    double giveUpAfter = 25.0;     // scaled seconds of chasing one animal without a bite before it is let go
    bool claimDailyReward = true;  // claims the day's reward when offered (else closes the calendar)
    bool earnRewards = false;      // watches a rewarded video to its reward before closing it
    // Plays as a new player does: walks to the nearest animal that a mission counts (any harmless
    // prey when none does) and bites it; never keeps its distance from anything, never runs.
    bool novice = false;
};

// The platforms' overlays the bot answers; either may be absent (a test's bare engine).
struct BotPlatforms {
    AdsSdk* ads = nullptr;
    ConsentModule* consent = nullptr;
};

class Bot {
public:
    // What the bot is doing in the frame just played.
    enum class Activity : int32_t {
        Waiting = 0,   // nothing to do: a loading screen, a respawn, a panel it is looking at
        Watching = 1,  // a full-screen ad or form covers the screen
        Tapping = 2,   // it tapped a button or answered a form in this frame
        Stalking = 3,  // walking to its quarry
        Biting = 4,    // it bit in this frame
        Evading = 5,   // keeping away from a dangerous creature
        Idle = 6,      // in the hunt, nothing to hunt: it stands and waits for animals to come
        Fighting = 7,  // meeting a dangerous creature that it cannot outrun
    };
    // What it has done since it was made.
    struct Tally {
        int32_t taps = 0;           // buttons tapped and forms answered
        int32_t adsClosed = 0;      // full-screen ads closed
        int32_t bites = 0;          // bites started
        int32_t rewardsEarned = 0;  // rewarded videos watched to their reward
    };
    using Platforms = BotPlatforms;

    explicit Bot(BotSettings settings = {});

    // Plays one frame: call before the engine steps it.
    void Tick(Engine& engine, const Platforms& platforms = {});
    // Lets go of the stick, so that the tiger stands when the bot stops playing.
    void Release(Engine& engine);

    Activity CurrentActivity() const { return activity_; }
    // The id of the animal it hunts now; 0 when none.
    uint64_t Quarry() const { return quarry_; }
    const Tally& Done() const { return tally_; }
    const BotSettings& Settings() const { return settings_; }

private:
    bool AnswerCover(Engine& engine, const Platforms& platforms, double now);
    bool TapPanels(Engine& engine, double now);
    void Hunt(Engine& engine);
    void Steer(TigerControls& controls, Vec3 direction);
    // Times in scaled seconds (the hunt's clock).
    bool Bite(Engine& engine, double time);
    bool GivenUp(uint64_t creature, double time) const;
    void GiveUp(uint64_t creature, double time);
    void NewRun(Engine& engine);

    BotSettings settings_;
    Activity activity_ = Activity::Waiting;
    Tally tally_;

    const Engine* engine_ = nullptr;  // the run it plays; a new run starts its memory afresh
    double lastRealtime_ = 0;

    // The cover it is answering and since when.
    bool coverSeen_ = false;
    double coverSince_ = 0;
    // The button it means to tap and since when it has seen it.
    Handle<Button> pending_;
    int32_t pendingRule_ = -1;
    double pendingSince_ = 0;
    double nextLook_ = 0;  // when it next looks at the panels (real seconds)
    // The buttons of the scenes as it last listed them (listed again when the objects change).
    std::vector<Handle<Button>> buttons_;
    uint64_t buttonsVersion_ = ~uint64_t{0};
    // It looks at the hunt every few frames, as a person does, and holds the stick between.
    int64_t nextHunt_ = 0;
    Activity between_ = Activity::Waiting;  // what it does between two looks

    // The hunt.
    Handle<TigerControls> controls_;
    Handle<Button> biteButton_;
    uint64_t quarry_ = 0;     // the id of the animal it is after
    double quarrySince_ = 0;  // scaled seconds: when it took this quarry or last bit it
    double lastBite_ = -1e9;
    Vec3 steered_{};
    bool steerSent_ = false;
    struct Dropped {
        uint64_t creature = 0;  // an id
        double until = 0;
    };
    std::array<Dropped, 8> dropped_{};  // animals it gave up on, for a while
    size_t nextDropped_ = 0;
};

}  // namespace th
