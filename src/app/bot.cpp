#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/ui/widgets.h"
#include "game/hunting/tiger_controls.h"
#include "game/view/hunt_snapshot.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent_module.h"

namespace th {

namespace {

// The buttons the bot taps, most pressing first: the operation a button's click is bound to (and
// its argument, when it matters), as the runner's `tap TYPE.OP [ARG]` names it.
struct TapRule {
    std::string_view type, op, arg;
};
constexpr TapRule kTapRules[] = {
    {"UserConcent", "Continue", "Accept"},     // the consent question: yes
    {"UserConcent", "Cancel", ""},             // the rating prompt: not now
    {"Zell_DailyRewards", "ClaimReward", ""},  // the day's reward, when it can be claimed
    {"Zell_DailyRewards", "CloseDailyRewards", ""},
    {"PanelCloser", "Close", ""},  // the menu's reward message
    {"MainMenu", "CloseLowCoinsPanel", ""},
    {"MainMenu", "CloseSkillUnlockPanel", ""},
    {"MainMenu", "CloseSettings", ""},
    {"MainMenu", "PlayCharacterSelection", ""},  // the skin panel's play: into the hunt
    {"MainMenu", "Play", ""},                    // the menu bar's play: the skin panel
    {"GameManager", "Resume", ""},               // the pause panel
};
constexpr int32_t kRuleCount = static_cast<int32_t>(std::size(kTapRules));
constexpr int32_t kClaimRule = 2;  // the day's reward
static_assert(kTapRules[kClaimRule].op == "ClaimReward");

constexpr double kLookEvery = 0.1;   // real seconds between two looks at the panels
constexpr double kAfterTap = 1.5;    // real seconds it waits after a tap to see what it did
constexpr float kBiteSlack = 0.25f;  // it bites when the animal is this far inside the jaws' reach
constexpr float kOnTop = 0.6f;       // closer than this (flat) it stops walking: it would overrun
constexpr float kKeepQuarry = 1.5f;  // another animal must be this many times closer to be taken instead
constexpr float kOutrun = 0.85f;     // a creature slower than this share of the tiger's speed can be outrun
constexpr float kChaseShare = 0.6f;  // while evading, the pull of its quarry against the push away
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int64_t kHuntEvery = 3;  // frames between two looks at the hunt: a twentieth of a second

Vec3 FlatUnit(Vec3 from, Vec3 to) {
    const Vec3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float length = Length(d);
    return length > 1e-4f ? d * (1.0f / length) : Vec3{};
}

bool Pressable(const Button& b) { return b.interactable && b.IsActiveAndEnabled(); }

// The rule that `b` answers (the most pressing of its bindings), or -1.
int32_t RuleOf(const Button& b) {
    int32_t best = -1;
    for (const Binding& binding : b.onClick.Bindings()) {
        const Component* target = binding.target.Get();
        if (!target || !binding.op) continue;
        for (int32_t i = 0; i < kRuleCount && (best < 0 || i < best); ++i) {
            const TapRule& rule = kTapRules[i];
            if (target->Type().name != rule.type || binding.op->name != rule.op) continue;
            if (!rule.arg.empty()) {
                const auto* arg = std::get_if<std::string>(&binding.arg);
                if (!arg || *arg != rule.arg) continue;
            }
            best = i;
        }
    }
    return best;
}

// The shown bite button: the button bound to the tiger's bite.
Button* FindBiteButton(const Engine& engine) {
    Button* found = nullptr;
    engine.ForEach<Button>([&](Button& b) {
        if (found) return;
        for (const Binding& binding : b.onClick.Bindings()) {
            const Component* target = binding.target.Get();
            if (target && binding.op && target->Type().name == "TigerControls" && binding.op->name == "Bite")
                found = &b;
        }
    });
    return found;
}

}  // namespace

Bot::Bot(BotSettings settings) : settings_(settings) {}

void Bot::NewRun(Engine& engine) {
    engine_ = &engine;
    coverSeen_ = false;
    pending_.Reset();
    pendingRule_ = -1;
    nextLook_ = 0;
    controls_.Reset();
    biteButton_.Reset();
    quarry_ = 0;
    lastBite_ = -1e9;
    steered_ = Vec3{};
    steerSent_ = false;
    dropped_ = {};
    nextDropped_ = 0;
    buttons_.clear();
    buttonsVersion_ = ~uint64_t{0};
    nextHunt_ = 0;
    between_ = Activity::Waiting;
}

void Bot::Tick(Engine& engine, const Platforms& platforms) {
    const double now = engine.RealtimeSinceStartup();
    // A new application run (another engine, or this one launched again) starts the bot's memory afresh.
    if (&engine != engine_ || now < lastRealtime_) NewRun(engine);
    lastRealtime_ = now;
    activity_ = Activity::Waiting;
    if (!engine.Running()) return;
    if (AnswerCover(engine, platforms, now)) {
        // Nothing under the cover can be reached: the stick is let go.
        if (TigerControls* controls = controls_.Get(); controls && steerSent_) Steer(*controls, Vec3{});
        return;
    }
    if (TapPanels(engine, now)) return;
    const HuntSnapshot* hunt = engine.FindRunState<HuntSnapshot>();
    if (!hunt || !hunt->live) return;
    if (engine.FrameCount() < nextHunt_) {  // between two looks: the stick stays where it was
        activity_ = between_;
        return;
    }
    nextHunt_ = engine.FrameCount() + kHuntEvery;
    if (hunt::Snapshot(engine)) Hunt(engine);
    between_ = activity_ == Activity::Biting ? Activity::Stalking : activity_;
}

void Bot::Release(Engine& engine) {
    TigerControls* controls = &engine == engine_ ? controls_.Get() : nullptr;
    if (!controls) controls = engine.FindComponent<TigerControls>();
    if (controls) controls->Steer(0, 0);
    steered_ = Vec3{};
}

bool Bot::AnswerCover(Engine&, const Platforms& platforms, double now) {
    const bool ad = platforms.ads && platforms.ads->AdOnScreen();
    const bool form = !ad && platforms.consent && platforms.consent->FormOnScreen();
    if (!ad && !form) {
        coverSeen_ = false;
        return false;
    }
    if (!coverSeen_) {
        coverSeen_ = true;
        coverSince_ = now;
    }
    activity_ = Activity::Watching;
    if (ad) {
        // The close control appears once the ad has opened; a person watches it a little first.
        const bool watched = platforms.ads->AdOnScreenOpened() && now - coverSince_ >= settings_.adWatchTime;
        if (watched && settings_.earnRewards && platforms.ads->FormatOnScreen() == AdFormat::Rewarded &&
            platforms.ads->EarnReward())
            ++tally_.rewardsEarned;
        if (watched && platforms.ads->CloseShownAd()) {
            ++tally_.adsClosed;
            coverSeen_ = false;
            activity_ = Activity::Tapping;
        }
    } else if (now - coverSince_ >= settings_.reactionTime && platforms.consent->Answer(true)) {
        ++tally_.taps;
        coverSeen_ = false;
        activity_ = Activity::Tapping;
    }
    return true;
}

bool Bot::TapPanels(Engine& engine, double now) {
    if (now < nextLook_) return false;
    nextLook_ = now + kLookEvery;
    if (engine.ObjectsVersion() != buttonsVersion_) {
        buttonsVersion_ = engine.ObjectsVersion();
        buttons_.clear();
        engine.ForEach<Button>([&](Button& b) { buttons_.emplace_back(&b); });
    }
    Button* best = nullptr;
    int32_t bestRule = kRuleCount;
    for (const Handle<Button>& h : buttons_) {
        Button* b = h.Get();
        if (!b || b->GetObject().PendingDestroy() || !Pressable(*b)) continue;
        const int32_t rule = RuleOf(*b);
        if (rule == kClaimRule && !settings_.claimDailyReward) continue;  // it lets the calendar close
        if (rule >= 0 && rule < bestRule) {
            best = b;
            bestRule = rule;
        }
    }
    if (!best) {
        pending_.Reset();
        pendingRule_ = -1;
        return false;
    }
    // A person sees a panel before tapping it: the same button must stay on offer for a while.
    if (pending_.Get() != best || pendingRule_ != bestRule) {
        pending_ = Handle<Button>(best);
        pendingRule_ = bestRule;
        pendingSince_ = now;
        return false;
    }
    if (now - pendingSince_ < settings_.reactionTime) return false;
    pending_.Reset();
    pendingRule_ = -1;
    if (!best->Click()) return false;  // something covers the screen
    ++tally_.taps;
    activity_ = Activity::Tapping;
    nextLook_ = now + kAfterTap;
    return true;
}

void Bot::Steer(TigerControls& controls, Vec3 direction) {
    // Told every frame while it walks, once when it stops (as the window's stick does).
    const bool still = direction.x == 0.0f && direction.z == 0.0f;
    if (still && steerSent_ && steered_.x == 0.0f && steered_.z == 0.0f) return;
    controls.Steer(direction.x, direction.z);
    steered_ = direction;
    steerSent_ = true;
}

bool Bot::Bite(Engine& engine, double time) {
    if (time - lastBite_ < settings_.biteInterval) return false;
    Button* button = biteButton_.Get();
    if (!button) {
        button = FindBiteButton(engine);
        biteButton_ = Handle<Button>(button);
    }
    if (!button || !Pressable(*button) || !button->Click()) return false;
    lastBite_ = time;
    ++tally_.bites;
    return true;
}

bool Bot::GivenUp(uint64_t creature, double time) const {
    for (const Dropped& d : dropped_)
        if (d.until > time && d.creature == creature) return true;
    return false;
}

void Bot::GiveUp(uint64_t creature, double time) {
    dropped_[nextDropped_] = Dropped{creature, time + 2 * settings_.giveUpAfter};
    nextDropped_ = (nextDropped_ + 1) % dropped_.size();
}

void Bot::Hunt(Engine& engine) {
    // The hunt as the screen shows it: its snapshot.
    const HuntSnapshot* snap = hunt::Snapshot(engine);
    const SnapshotCreature* tiger = snap ? snap->Player() : nullptr;
    TigerControls* controls = controls_.Get();
    if (!controls) {
        controls = engine.FindComponent<TigerControls>();
        controls_ = Handle<TigerControls>(controls);
    }
    if (!controls || !tiger || tiger->Dead() || !controls->GetObject().ActiveInHierarchy()) {
        steerSent_ = false;  // a respawned tiger has not heard anything yet
        return;
    }
    const double time = engine.Time();
    const Vec3 at = tiger->position;
    const float jaws = snap->jawsRadius;
    const bool weak = tiger->health < settings_.lowHealth;  // as its health bar shows it
    const uint32_t wanted = snap->wantedSpecies;
    auto inReach = [&](const SnapshotCreature& c) { return Distance(at, c.position) < jaws + c.radius - kBiteSlack; };

    // The animal it is after: still there, alive?
    const SnapshotCreature* current = nullptr;
    for (const SnapshotCreature& c : snap->creatures)
        if (c.id == quarry_ && !c.Dead() && !c.Player()) current = &c;
    bool currentStays = false;
    int currentTier = 2;
    float currentDistance = kInf;

    Vec3 away{};  // the push away from dangerous creatures
    bool danger = false;
    const SnapshotCreature* foe = nullptr;  // the nearest dangerous creature after the tiger that it cannot outrun
    float foeDistance = kInf;
    const SnapshotCreature* best = nullptr;
    int bestTier = 2;  // 0: a mission's species, 1: any harmless prey
    float bestDistance = kInf;

    for (const SnapshotCreature& c : snap->creatures) {
        if (c.Dead() || c.Player()) continue;
        const Vec3 p = c.position;
        const float flat = FlatDistance(at, p);
        const bool isWanted = c.species >= 0 && ((wanted >> c.species) & 1u);
        const bool harmless = c.Harmless();
        if (!settings_.novice && (c.Rival() || (!harmless && (weak || !isWanted)))) {
            // It keeps out of the creature's notice, and runs from one that is after it; one that it
            // cannot outrun it faces, unless it is too weak to fight.
            const bool after = (c.mode == SnapshotCreature::Mode::Chase || c.mode == SnapshotCreature::Mode::Pounce) &&
                               flat < c.calmRadius;
            const bool outruns = c.runSpeed < kOutrun * snap->tigerSpeed;
            if (after && !outruns && !weak) {
                if (flat < foeDistance) {
                    foe = &c;
                    foeDistance = flat;
                }
                continue;
            }
            const float wary = c.noticeRadius + settings_.wariness;
            if (after || flat < wary) {
                away = away + FlatUnit(p, at) * (after ? 1.5f : (wary - flat) / wary);
                danger = true;
                if (after && inReach(c) && flat < foeDistance) {  // cornered: it bites back
                    foe = &c;
                    foeDistance = flat;
                }
            }
            continue;
        }
        const int tier = isWanted ? 0 : harmless ? 1 : 2;
        if (tier > 1 || GivenUp(c.id, time)) continue;
        if (&c == current) {
            currentStays = true;
            currentTier = tier;
            currentDistance = flat;
        }
        if (tier < bestTier || (tier == bestTier && flat < bestDistance)) {
            best = &c;
            bestTier = tier;
            bestDistance = flat;
        }
    }

    // The quarry: the best animal, unless the one it is after is nearly as good.
    const SnapshotCreature* quarry = best;
    if (currentStays && best && best != current && currentTier <= bestTier &&
        currentDistance < bestDistance * kKeepQuarry)
        quarry = current;
    if (quarry != current) {
        quarry_ = quarry ? quarry->id : 0;
        quarrySince_ = time;
    }
    if (quarry && time - quarrySince_ > settings_.giveUpAfter) {  // it cannot catch this one
        GiveUp(quarry->id, time);
        quarry_ = 0;
        quarry = nullptr;
    }

    Vec3 direction{};
    activity_ = Activity::Idle;
    if (foe && !danger) {
        // Turned on: it meets the foe and bites it.
        if (FlatDistance(at, foe->position) > kOnTop) direction = FlatUnit(at, foe->position);
        activity_ = Activity::Fighting;
    } else if (danger) {
        Vec3 pull{};
        if (quarry) pull = FlatUnit(at, quarry->position) * kChaseShare;
        direction = away + pull;
        const float length = Length(direction);
        direction = length > 1e-4f ? direction * (1.0f / length) : Vec3{};
        activity_ = Activity::Evading;
    } else if (quarry) {
        if (FlatDistance(at, quarry->position) > kOnTop) direction = FlatUnit(at, quarry->position);
        activity_ = Activity::Stalking;
    }
    Steer(*controls, direction);
    const bool quarryInReach = quarry && inReach(*quarry);
    const bool foeInReach = foe && inReach(*foe);
    if ((quarryInReach || foeInReach) && Bite(engine, time)) {
        activity_ = Activity::Biting;
        if (quarryInReach) quarrySince_ = time;  // a bite renews its patience with this animal
    }
}

}  // namespace th
