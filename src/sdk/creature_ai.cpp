#include "sdk/creature_ai.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/cell_grid.h"
#include "engine/engine.h"
#include "engine/exact_math.h"
#include "engine/math.h"
#include "sdk/animal_controller.h"

namespace th {

TH_DEFINE_COMPONENT(CreatureAI)
TH_DEFINE_COMPONENT(AttackHitVolume)

namespace {

constexpr float kGoldenAngle = 2.3999632f;  // radians: successive bearings never repeat a short loop
constexpr float kPi = 3.14159265f;
constexpr int kLookEvery = 4;                    // frames between two looks about
constexpr float kKnockbackTime = 0.15f;          // seconds for a knock-back to fall to 1/e of its speed
constexpr float kKnockbackStop = 0.05f;          // units per second: below this the knock-back is over
constexpr float kStaggerSpeed = 1.0f;            // while knocked back faster than this it does nothing else
constexpr float kKeepApart = 0.6f;               // units of space neighbours keep between their bodies
constexpr float kStepAsideShare = 0.5f;          // the step aside is at most this share of moveSpeed
constexpr float kPounceTime = 0.6f;              // seconds a leap lasts at most
constexpr float kPounceRecovery = 3.0f;          // seconds between two leaps
constexpr float kAnimalChaseLimit = 10.0f;       // a stalker gives up an animal it has not caught by then
constexpr float kHuntRest = 8.0f;                // and leaves animals alone this long after a chase
constexpr float kProvokedTime = 6.0f;            // seconds a creature keeps to whoever hit it
constexpr float kLegLimit = 20.0f;               // a walk that has not arrived by then gives way to the next
constexpr float kClosestCuriousApproach = 3.0f;  // a curious walk ends no closer to the tiger than this
constexpr float kWalkWhileTurning = 45.0f;       // degrees off its way within which a turning creature walks on
constexpr float kStrikeShown = 0.25f;            // seconds a strike's lunge shows
constexpr float kMissedStrikeRest = 0.5f;        // seconds before it tries again when its quarry stepped out of reach
constexpr float kReachSlack = 0.5f;              // a rival's strike still lands this far beyond its range
constexpr float kPassCos = 0.87758256f, kPassSin = 0.47942554f;  // the turn of a step aside: half a radian
constexpr float kContactGap = 0.05f;                             // an attacker stops this far from the tiger's body
constexpr float kBackOffPace = 0.6f;  // a waiting creature too close to the tiger backs off at this share of moveSpeed
constexpr float kOutOfReach = 1.0f;   // a fighter's walks keep this much further off a tiger
constexpr uint8_t kRestEvery = 4;     // frames between two steps of a creature far from everything
constexpr float kRestMargin = 12.0f;  // it is far when the tiger is this much beyond its notice

constexpr std::array<std::string_view, 3> kTemperamentNames = {"flee", "fight", "stalk"};
constexpr std::array<std::string_view, 4> kModeNames = {"wander", "flee", "chase", "pounce"};

float Fraction(float v) { return v - std::floor(v); }
float RadiusOf(const GameObject& o) { return o.body ? o.body->radius : 0.5f; }

Vec3 Flat(Vec3 v) { return Vec3{v.x, 0.0f, v.z}; }
Vec3 Bearing(float angle) { return Vec3{exact::Cos(angle), 0.0f, exact::Sin(angle)}; }

}  // namespace

// The run's creatures, stepped together once a frame, each at its pace; and what every creature
// sees of the others in one frame: one list built by the frame's first creature to move, so that
// looking about costs one pass over a short array.
struct CreatureRoster final : FrameSystem {
    struct Seen {
        const CreatureAI* ai;
        GameObject* object;
        float x, z, radius;
        uint32_t birthOrder;
        CreatureAI::Temperament temperament;
    };
    // The live creatures sorted into square cells, so that one looks only at its neighbourhood: one
    // grid holds every creature, another only the stalkers (the few that the timid look out for
    // from afar).
    static constexpr float kCell = 8.0f;
    void Index() {
        all.Clear(seen.size());
        stalking.Clear(seen.size());
        largest = 0.5f;
        for (size_t i = 0; i < seen.size(); ++i) {
            const Seen& c = seen[i];
            all.Add(i, c.x, c.z);
            // The stalkers' grid numbers them as `seen` does; the others are left out of it.
            if (c.temperament == CreatureAI::Temperament::Stalk) stalking.Add(i, c.x, c.z);
            largest = std::max(largest, c.radius);
        }
    }
    // Calls `f` with every creature of `grid` in the cells within `reach` of (x, z).
    template <class F>
    void Near(const CellGrid& grid, float x, float z, float reach, F&& f) const {
        grid.Near(x, z, reach, [&](size_t i) { f(seen[i]); });
    }
    CellGrid all{kCell}, stalking{kCell};
    float largest = 0.5f;  // the largest body among them

    CreatureRoster() {
        members.reserve(64);
        pace.reserve(64);
        due.reserve(64);
        seen.reserve(64);
        turns.reserve(8);
    }
    ~CreatureRoster() {
        if (engine) engine->RemoveFrameSystem(*this);
    }
    Engine* engine = nullptr;                 // the run's, once a creature has come
    std::vector<Handle<CreatureAI>> members;  // every enabled creature of the run, in the order they were enabled
    // Each member's pace, in the members' order: the frames one of its steps covers (1, or a few for
    // a resting creature, on frames of its own phase) and the scaled seconds it is owed since its last.
    struct Pace {
        CreatureAI* ai;
        float owed;
        uint8_t every, phase;
    };
    std::vector<Pace> pace;
    struct Due {
        CreatureAI* ai;  // null once it has left during the frame's steps
        float dt;
    };
    std::vector<Due> due;  // the frame's steps, in the members' order

    void Join(CreatureAI& ai, Engine& e) {
        if (!engine) {
            engine = &e;
            e.AddFrameSystem(*this);
        }
        ai.slot_ = static_cast<uint32_t>(members.size());
        members.emplace_back(&ai);
        pace.push_back(Pace{&ai, 0.0f, 1, static_cast<uint8_t>(ai.birthOrder % kRestEvery)});
        ++version;
    }
    // Member `i` leaves; the others keep their order.
    void Leave(size_t i) {
        const CreatureAI* leaving = pace[i].ai;
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        pace.erase(pace.begin() + static_cast<std::ptrdiff_t>(i));
        for (size_t k = i; k < members.size(); ++k)
            if (CreatureAI* ai = members[k].Get()) ai->slot_ = static_cast<uint32_t>(k);
        for (Due& d : due)
            if (d.ai == leaving) d.ai = nullptr;
        ++version;
    }
    Pace* PaceOf(const CreatureAI& ai) {
        return ai.slot_ < pace.size() && pace[ai.slot_].ai == &ai ? &pace[ai.slot_] : nullptr;
    }

    // The frame's steps: every creature whose turn it is, with the time since its last step. A
    // creature that has gone (or is going) by its turn takes none.
    void StepFrame() override {
        Engine& e = *engine;
        const float dt = static_cast<float>(e.DeltaTime());
        const int64_t now = e.FrameCount();
        due.clear();
        for (Pace& p : pace) {
            if (p.every > 1 && (now + p.phase) % p.every != 0) {
                p.owed += dt;
                continue;
            }
            if (p.ai->GetObject().PendingDestroy()) continue;
            due.push_back(Due{p.ai, p.owed + dt});
            p.owed = 0.0f;
        }
        for (size_t i = 0; i < due.size(); ++i) {
            CreatureAI* ai = due[i].ai;
            if (!ai || !ai->begun || !ai->IsActiveAndEnabled()) continue;
            try {
                ai->Step(due[i].dt, now);
            } catch (const std::exception& ex) {
                e.LogError(std::string("CreatureAI: ") + ex.what());
            } catch (...) {
                e.LogError("CreatureAI: unknown error");
            }
        }
        due.clear();
    }
    std::vector<Seen> seen;  // this frame's live creatures
    int64_t frame = -1;
    Handle<AnimalController> tiger;  // the player's tiger, alive
    float tigerRadius = 0.5f;        // its body's
    double tigerSince = 0;           // when it was first seen
    bool hasTiger = false;           // this frame's: whether there is one, and where it stood
    float tigerX = 0, tigerZ = 0;
    CreatureRules rules;
    std::vector<Handle<CreatureAI>> turns;  // the creatures that hold a turn at the tiger
    // Whether the tiger's respite is over at game time `now`.
    bool TigerFair(double now) const { return now - tigerSince >= static_cast<double>(rules.respite); }
    double lookAgainAt = 0;  // when to look for a tiger while there is none
    uint32_t born = 0;       // creatures created in this run
    uint64_t version = 0;    // changes whenever a creature joins or leaves `members`

    void Refresh(Engine& e) {
        if (frame == e.FrameCount()) return;
        frame = e.FrameCount();
        seen.clear();
        // A member is enabled on a shown object: it leaves in its OnDisable.
        for (const Pace& p : pace) {
            const CreatureAI* ai = p.ai;
            if (ai->IsDead()) continue;
            GameObject& o = ai->GetObject();
            const Vec3 at = o.WorldPosition();
            seen.push_back(Seen{ai, &o, at.x, at.z, o.body ? o.body->radius : 0.5f, ai->birthOrder, ai->temperament});
        }
        Index();
        std::erase_if(turns, [](const Handle<CreatureAI>& h) { return !h || h->IsDead(); });
        AnimalController* const was = tiger.Get();
        AnimalController* t = was;
        if (t && t->IsDead()) t = nullptr;
        if (!t && e.Time() >= lookAgainAt) {  // looks for a (new) player's tiger once a second
            lookAgainAt = e.Time() + 1.0;
            e.ForEachObject([&](GameObject& o) {
                if (t || o.tag != "Player" || !o.ActiveInHierarchy()) return;
                if (auto* c = o.GetComponent<AnimalController>(); c && !c->IsDead()) t = c;
            });
        }
        tiger = Handle<AnimalController>(t);
        if (t && t != was) tigerSince = e.Time();  // a tiger has come: its respite starts
        if (t) {
            tigerRadius = RadiusOf(t->GetObject());
            tigerX = t->GetObject().position.x;
            tigerZ = t->GetObject().position.z;
        }
        hasTiger = t != nullptr;
    }
};

namespace {
// A tool's ear for every creature's death, for the engine's life.
struct CreatureDeathWatch {
    CreatureAI::DeathWatch watch;
};
}  // namespace

std::span<const std::string_view> EnumNames(CreatureAI::Temperament) { return kTemperamentNames; }

void CreatureRules::Fields(FieldVisitor& v) {
    TH_FIELD(v, attackTurns);
    TH_FIELD(v, rivalTurns);
    TH_FIELD(v, respite);
    TH_FIELD(v, waitingDistance);
}

void CreatureAI::SetRules(Engine& engine, const CreatureRules& rules) {
    engine.RunState<CreatureRoster>().rules = rules;
}
const CreatureRules& CreatureAI::Rules(Engine& engine) { return engine.RunState<CreatureRoster>().rules; }

std::span<const Handle<CreatureAI>> CreatureAI::RunCreatures(Engine& engine, uint64_t* version) {
    CreatureRoster& roster = engine.RunState<CreatureRoster>();
    if (version) *version = roster.version;
    return roster.members;
}
std::span<const std::string_view> EnumNames(CreatureAI::Mode) { return kModeNames; }

void CreatureAI::Describe(TypeBuilder<CreatureAI>& t) { t.Op("Die", &CreatureAI::Die); }

void CreatureAI::Fields(FieldVisitor& v) {
    TH_FIELD(v, creatureName);
    TH_FIELD(v, isRival);
    TH_FIELD(v, maxHealth);
    TH_FIELD_IN(v, moveSpeed, 0, kFastestSpeed);
    TH_FIELD(v, noticeRadius);
    TH_FIELD(v, attackRange);
    TH_FIELD(v, attackCooldown);
    TH_FIELD(v, attackDamage);
    TH_FIELD(v, wanderRadius);
    TH_FIELD(v, temperament);
    TH_FIELD(v, wanderPace);
    TH_FIELD(v, calmRadius);
    TH_FIELD(v, curiosity);
    TH_FIELD(v, roamRadius);
    TH_FIELD(v, settleTime);
    TH_FIELD(v, herdSpread);
    TH_FIELD(v, mass);
    TH_FIELD(v, pounceRange);
    TH_FIELD_IN(v, pounceSpeed, 0, kFastestSpeed);
    TH_FIELD(v, chasePatience);
    TH_FIELD(v, personalSpace);
    TH_FIELD_IN(v, turnSpeed, 0, kFastestTurn);
    TH_FIELD(v, strikeWindUp);
    TH_STATE(v, health);
    TH_STATE(v, dead);
    TH_STATE(v, statusShown);
    TH_STATE(v, mode);
    TH_STATE(v, home);
    TH_STATE(v, wanderGoal);
    TH_STATE(v, threat);
    TH_STATE(v, hasTurn);
    TH_STATE(v, windUp);
    // Its timers, its walk, its pushes and whom it keeps to: a replay's digest compares them.
    TH_STATE(v, wanderAngle);
    TH_STATE(v, curiousDebt);
    TH_STATE(v, legTime);
    TH_STATE(v, age);
    TH_STATE(v, cooldownLeft);
    TH_STATE(v, sinceStrike);
    TH_STATE(v, pounceLeft);
    TH_STATE(v, pounceReady);
    TH_STATE(v, chaseTime);
    TH_STATE(v, huntRest);
    TH_STATE(v, tigerRest);
    TH_STATE(v, provoked);
    TH_STATE(v, separation);
    TH_STATE(v, knockback);
    TH_STATE(v, provoker);
}

float CreatureAI::AttackPose() const {
    if (windUp > 0.0f && strikeWindUp > 0.0f) return -(1.0f - windUp / strikeWindUp);
    return sinceStrike < kStrikeShown ? 1.0f - sinceStrike / kStrikeShown : 0.0f;
}

float CreatureAI::KnockbackSpeed() const { return Length(knockback); }

void CreatureAI::Awake() {
    health = maxHealth;
    // The creatures of a run: each engine keeps its own, for as long as the run's creatures live.
    roster_ = &GetEngine().RunState<CreatureRoster>();
    birthOrder = roster_->born++;
}

void CreatureAI::OnEnable() {
    resting = false;
    stepFrames = 1;
    stepFrame = GetEngine().FrameCount();
    roster_->Join(*this, GetEngine());
}

void CreatureAI::OnDisable() {
    GiveUpTurn();
    // The others keep their order: the run's creatures stand in the order they joined it (and each
    // one's slot follows its place as they leave).
    if (roster_->PaceOf(*this)) roster_->Leave(slot_);
}

CreatureAI::LastStep CreatureAI::Stepped() const {
    const Vec3& at = GetObject().position;
    const float turn = std::remainder(GetObject().euler.y - fromYaw, 360.0f);
    return {Vec3{at.x - fromX, 0.0f, at.z - fromZ}, strides, std::isfinite(turn) ? turn : 0.0f, stepFrame, stepFrames};
}

bool CreatureAI::MayRest() const {
    if (knockback.x != 0.0f || knockback.z != 0.0f) return false;
    if (dead) return true;
    if (mode != Mode::Wander || provoked > 0.0f || windUp > 0.0f || hasTurn || stalkerNear) return false;
    const CreatureRoster& roster = *roster_;
    if (!roster.hasTiger) return true;
    const float far = noticeRadius + personalSpace + RadiusOf(GetObject()) + roster.tigerRadius + kRestMargin;
    const Vec3& at = GetObject().position;
    const float dx = at.x - roster.tigerX, dz = at.z - roster.tigerZ;
    return dx * dx + dz * dz > far * far;
}

void CreatureAI::Wake() {
    resting = false;
    if (CreatureRoster::Pace* p = roster_ ? roster_->PaceOf(*this) : nullptr) p->every = 1;
}

void CreatureAI::Start() {
    // A herd created at one point spreads around it: each member settles at a bearing and distance
    // of its own (no random numbers are drawn: the order of creation gives them).
    begun = true;
    const Vec3 spawn = GetObject().position;
    wanderAngle = static_cast<float>(birthOrder) * kGoldenAngle;
    const float spread = herdSpread * (0.5f + 0.5f * Fraction(static_cast<float>(birthOrder) * 0.618034f));
    home = spawn + Bearing(wanderAngle) * spread;
    wanderGoal = home;
    curiousDebt = Fraction(static_cast<float>(birthOrder) * 0.381966f) * curiosity;
    legTime = 0;
}

void CreatureAI::StepBy(Vec3 velocity, float dt, bool face) {
    Vec3& at = GetObject().position;
    at.x += velocity.x * dt;
    at.z += velocity.z * dt;
    if (face) Face(velocity.x, velocity.z, std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z), dt);
}

bool CreatureAI::Face(float dx, float dz, float length, float dt) {
    // The heading is worked out again only when the direction turned by more than half a degree
    // (or something else turned the creature): most steps go straight on.
    if (!(length > 0.0f)) return true;
    const float ux = dx / length, uz = dz / length;
    float& yaw = GetObject().euler.y;
    if (yaw == facedYaw && ux * facedX + uz * facedZ > 0.99996f) return true;
    const float way = exact::Atan2(dx, dz) * 57.29578f;
    float turn = std::remainder(way - yaw, 360.0f);  // the shorter way round, -180 to 180
    const float most = turnSpeed * dt;
    if (turnSpeed <= 0.0f || dt <= 0.0f || std::fabs(turn) <= most) {
        yaw = way;
        facedYaw = yaw;
        facedX = ux;
        facedZ = uz;
        return true;
    }
    yaw += turn > 0.0f ? most : -most;
    turn -= turn > 0.0f ? most : -most;
    facedYaw = yaw + 1.0f;  // not yet facing its way: worked out again next step
    return std::fabs(turn) <= kWalkWhileTurning;
}

bool CreatureAI::StepTowards(Vec3 to, float stopAt, float speed, float dt) {
    Vec3& at = GetObject().position;
    const Vec3 d{to.x - at.x, 0.0f, to.z - at.z};
    const float distance = Length(d);
    if (distance <= stopAt + 1e-4f) return true;
    if (!Face(d.x, d.z, distance, dt)) return false;  // it turns first, then walks
    const float step = std::min(speed * dt, distance - stopAt);
    if (step <= 0.0f) return false;
    strides += step;
    at.x += d.x * (step / distance);
    at.z += d.z * (step / distance);
    return distance - step <= stopAt + 1e-4f;
}

void CreatureAI::NextWanderGoal() {
    legTime = 0;
    const AnimalController* tiger = roster_->tiger.Get();
    const Vec3 at = GetObject().position;
    if (tiger && age >= settleTime) {
        curiousDebt += curiosity;
        const Vec3 t = tiger->GetObject().position;
        const float distance = FlatDistance(at, t);
        const bool far = distance > roamRadius;
        if (far || curiousDebt >= 1.0f) {
            // Toward the tiger's surroundings: half of the way in, a little to one side, and the
            // walk's end becomes its home.
            curiousDebt = std::max(0.0f, curiousDebt - 1.0f);
            const Vec3 from = distance > 1e-3f ? Flat(at - t) * (1.0f / distance) : Bearing(wanderAngle);
            const float side = (birthOrder & 1u) ? 0.45f : -0.45f;
            const float c = exact::Cos(side), s = exact::Sin(side);
            const Vec3 dir{from.x * c - from.z * s, 0.0f, from.x * s + from.z * c};
            wanderGoal = t + dir * std::max(distance * 0.5f, ClosestApproach());
            wanderGoal.y = at.y;
            home = wanderGoal;
            return;
        }
    }
    wanderAngle += kGoldenAngle;
    const float reach =
        wanderRadius * (0.5f + 0.5f * Fraction(static_cast<float>(birthOrder) * 0.618034f + wanderAngle * 0.1f));
    wanderGoal = home + Bearing(wanderAngle) * reach;
}

float CreatureAI::ClosestApproach() const {
    if (temperament == Temperament::Flee) return kClosestCuriousApproach;
    // Its walks about the walk's end stay out of its personal space.
    return std::max(kClosestCuriousApproach,
                    RadiusOf(GetObject()) + roster_->tigerRadius + personalSpace + wanderRadius + kOutOfReach);
}

bool CreatureAI::TakeTurn() {
    if (hasTurn) return true;
    int32_t all = 0, rivals = 0;
    for (const Handle<CreatureAI>& h : roster_->turns)
        if (const CreatureAI* c = h.Get()) {
            ++all;
            rivals += c->isRival ? 1 : 0;
        }
    const CreatureRules& rules = roster_->rules;
    if (all >= rules.attackTurns || (isRival && rivals >= rules.rivalTurns)) return false;
    roster_->turns.emplace_back(this);
    hasTurn = true;
    return true;
}

void CreatureAI::GiveUpTurn() {
    if (!hasTurn) return;
    hasTurn = false;
    std::erase(roster_->turns, Handle<CreatureAI>(this));
}

void CreatureAI::WalkOff(Vec3 tiger) {
    Calm();
    const Vec3 at = GetObject().position;
    const float distance = FlatDistance(at, tiger);
    const Vec3 away = distance > 1e-3f ? Flat(at - tiger) * (1.0f / distance) : Bearing(wanderAngle);
    home = tiger + away * ClosestApproach();
    home.y = at.y;
    wanderGoal = home;
    legTime = 0;
}

void CreatureAI::Calm() {
    GiveUpTurn();
    mode = Mode::Wander;
    threat.Reset();
    chaseTime = 0;
    home = GetObject().position;
    curiousDebt = std::min(curiousDebt, 0.0f);  // the next walk is not straight back
    NextWanderGoal();
}

void CreatureAI::LookAbout(const AnimalController* tiger) {
    const CreatureRoster& roster = *roster_;
    const GameObject& self = GetObject();
    const Vec3 at = self.position;
    const float radius = RadiusOf(self);

    // Neighbours: a step aside from every body closer than touching plus a gap.
    Vec3 push{};
    const CreatureRoster::Seen* prey = nullptr;     // the nearest fleeing animal in sight (for a stalker)
    const CreatureRoster::Seen* stalker = nullptr;  // the nearest stalker in sight (for a fleeing animal)
    float preyDistance = noticeRadius, stalkerDistance = noticeRadius;
    // Every creature within touching distance of the largest body (and, for a stalker, every
    // fleeing animal within its notice); for a fleeing animal, the stalkers within its notice.
    const float touch = radius + roster.largest + kKeepApart;
    const float reach = temperament == Temperament::Stalk ? std::max(touch, noticeRadius) : touch;
    roster.Near(roster.all, at.x, at.z, reach, [&](const CreatureRoster::Seen& s) {
        if (s.ai == this) return;
        const float dx = at.x - s.x, dz = at.z - s.z;
        const float d2 = dx * dx + dz * dz;
        const float apart = radius + s.radius + kKeepApart;
        if (d2 < apart * apart) {
            const float d = std::sqrt(d2);
            Vec3 away;
            if (d < 1e-3f) {  // on the same spot: each takes the opposite side of one bearing
                const float angle = static_cast<float>(std::min(birthOrder, s.birthOrder)) * kGoldenAngle;
                away = Bearing(birthOrder < s.birthOrder ? angle : angle + kPi);
            } else {
                // Turned a little, the same way for all: two that meet head-on step round each other
                // (each to its own right) rather than push against each other where they stand.
                const float ux = dx / d, uz = dz / d;
                away = Vec3{ux * kPassCos - uz * kPassSin, 0.0f, ux * kPassSin + uz * kPassCos};
            }
            push = push + away * ((apart - d) / apart);
        }
        if (temperament == Temperament::Stalk && s.temperament == Temperament::Flee &&
            d2 < preyDistance * preyDistance) {
            preyDistance = std::sqrt(d2);
            prey = &s;
        }
    });
    // A stalker a little beyond its notice keeps it thinking every frame.
    stalkerNear = false;
    if (temperament == Temperament::Flee) {
        const float wary = noticeRadius + kRestMargin;
        roster.Near(roster.stalking, at.x, at.z, wary, [&](const CreatureRoster::Seen& s) {
            const float dx = at.x - s.x, dz = at.z - s.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 < wary * wary) stalkerNear = true;
            if (d2 < stalkerDistance * stalkerDistance) {
                stalkerDistance = std::sqrt(d2);
                stalker = &s;
            }
        });
    }
    const float stepAside = moveSpeed * kStepAsideShare;
    const float pushLength = Length(push);
    separation = pushLength > 1.0f ? push * (stepAside / pushLength) : push * stepAside;

    // The threat or quarry.
    const float tigerDistance = tiger ? FlatDistance(at, tiger->GetObject().position) : 1e30f;
    GameObject* hitter = provoked > 0.0f ? provoker.Get() : nullptr;
    if (hitter) {  // a tiger that has died is no one to keep to
        const auto* controller = hitter->GetComponent<AnimalController>();
        if (controller && controller->IsDead()) hitter = nullptr;
    }
    if (GameObject* current = threat.Get()) {  // what it flees from or chases is gone or dead
        const auto* ai = current->GetComponent<CreatureAI>();
        const auto* controller = current->GetComponent<AnimalController>();
        if (controller && controller->IsDead()) {
            WalkOff(current->position);  // its tiger died: it loses interest and goes
        } else if (ai && ai->IsDead()) {
            Calm();
        }
    } else if (mode != Mode::Wander) {
        Calm();
    }
    switch (temperament) {
        case Temperament::Flee: {
            GameObject* from = hitter;
            if (!from && tiger && tigerDistance < noticeRadius && tigerDistance <= stalkerDistance)
                from = &tiger->GetObject();
            if (!from && stalker) from = stalker->object;
            if (from) {
                mode = Mode::Flee;
                threat = Handle<GameObject>(from);
            }
            break;
        }
        case Temperament::Fight:
        case Temperament::Stalk: {
            // The tiger once it comes into its personal space (and its respite is over), or whoever bit it.
            GameObject* quarry = hitter;
            if (!quarry && tiger && tigerRest <= 0.0f && roster.TigerFair(GetEngine().Time()) &&
                tigerDistance - radius - roster.tigerRadius < personalSpace)
                quarry = &tiger->GetObject();
            const bool chasingTiger = tiger && threat.Get() == &tiger->GetObject();
            if (quarry && !chasingTiger) {
                if (mode != Mode::Pounce) mode = Mode::Chase;
                threat = Handle<GameObject>(quarry);
                chaseTime = 0;
            } else if (!quarry && mode == Mode::Wander && temperament == Temperament::Stalk && prey &&
                       huntRest <= 0.0f) {
                mode = Mode::Chase;
                threat = Handle<GameObject>(prey->object);
                chaseTime = 0;
            }
            break;
        }
    }
}

void CreatureAI::Wander(float dt) {
    legTime += dt;
    const bool arrived = StepTowards(wanderGoal, 0.0f, moveSpeed * wanderPace, dt);
    if (arrived || legTime > kLegLimit) NextWanderGoal();
}

void CreatureAI::Flee(float dt) {
    const GameObject* from = threat.Get();
    if (!from) return Calm();
    const Vec3 at = GetObject().position;
    const Vec3 them = from->WorldPosition();
    const float distance = FlatDistance(at, them);
    if (distance > calmRadius && provoked <= 0.0f) return Calm();
    const Vec3 away = distance > 1e-3f ? Flat(at - them) * (1.0f / distance) : Bearing(wanderAngle);
    if (!Face(away.x, away.z, 1.0f, dt)) return;  // it turns round, then runs
    StepBy(away * moveSpeed, dt, false);
    strides += moveSpeed * dt;
}

void CreatureAI::Chase(float dt, AnimalController* tiger) {
    GameObject* quarry = threat.Get();
    if (!quarry) return Calm();
    const bool atTiger = tiger && quarry == &tiger->GetObject();
    if (!atTiger) GiveUpTurn();
    const Vec3 them = quarry->WorldPosition();
    const float distance = FlatDistance(GetObject().position, them);
    if (distance > calmRadius && provoked <= 0.0f) return Calm();
    chaseTime += dt;
    if (!atTiger && chaseTime > kAnimalChaseLimit) {
        huntRest = kHuntRest;
        return Calm();
    }
    if (atTiger && chasePatience > 0.0f && chaseTime > chasePatience && provoked <= 0.0f) {
        tigerRest = chasePatience;
        return WalkOff(them);
    }
    if (atTiger && !TakeTurn()) {  // another has the turn: it waits for one
        mode = Mode::Chase;
        return WaitForTurn(*quarry, dt);
    }
    // Reach and stops are measured between the edges of the two bodies.
    const float contact = RadiusOf(GetObject()) + RadiusOf(*quarry);
    if (windUp > 0.0f) {  // rearing back: it stands, facing its quarry, and strikes at the end
        Face(them.x - GetObject().position.x, them.z - GetObject().position.z, distance, dt);
        windUp -= dt;
        if (windUp > 0.0f) return;
        windUp = 0.0f;
        if (FlatDistance(GetObject().position, them) - contact <= attackRange + kReachSlack)
            return Strike(tiger, atTiger);
        cooldownLeft = kMissedStrikeRest;  // the quarry stepped away in time
        return;
    }
    if (mode == Mode::Pounce) {
        pounceLeft -= dt;
        StepTowards(them, contact + kContactGap, pounceSpeed, dt);
        if (pounceLeft <= 0.0f || FlatDistance(GetObject().position, them) - contact <= attackRange) mode = Mode::Chase;
    } else {
        const float edge = distance - contact;
        if (edge > attackRange && pounceRange > 0.0f && pounceSpeed > 0.0f && edge <= pounceRange &&
            pounceReady <= 0.0f) {
            mode = Mode::Pounce;
            pounceLeft = kPounceTime;
            pounceReady = kPounceRecovery;
        } else {
            StepTowards(them, contact + kContactGap, moveSpeed, dt);
        }
    }
    if (cooldownLeft <= 0.0f && windUp <= 0.0f && FlatDistance(GetObject().position, them) - contact <= attackRange) {
        if (strikeWindUp <= 0.0f) return Strike(tiger, atTiger);
        windUp = strikeWindUp;  // it rears back, and strikes once the wind-up is over
    }
}

void CreatureAI::WaitForTurn(const GameObject& tiger, float dt) {
    const Vec3 at = GetObject().position, t = tiger.WorldPosition();
    const float distance = FlatDistance(at, t);
    const Vec3 from = distance > 1e-3f ? Flat(at - t) * (1.0f / distance) : Bearing(wanderAngle);
    // A little further round the ring at every step, each creature its own way round.
    const float side = (birthOrder & 1u) ? 0.3f : -0.3f;
    const float c = exact::Cos(side), s = exact::Sin(side);
    const Vec3 round{from.x * c - from.z * s, 0.0f, from.x * s + from.z * c};
    const float ring = RadiusOf(GetObject()) + RadiusOf(tiger) + roster_->rules.waitingDistance;
    // Too close, it backs off briskly; on the ring it walks.
    const float pace = distance < ring - 0.5f ? std::max(wanderPace, kBackOffPace) : wanderPace;
    StepTowards(t + round * ring, 0.0f, moveSpeed * pace, dt);
}

void CreatureAI::Strike(AnimalController* tiger, bool atTiger) {
    cooldownLeft = attackCooldown;
    sinceStrike = 0.0f;
    if (!atTiger) {  // a stalker has caught up with an animal: the herd scatters, the stalker rests
        huntRest = kHuntRest;
        Calm();
        return;
    }
    onAttack.Invoke();
    // A rival tiger's claws are its own: they wound the tiger they strike while it is within reach.
    if (isRival && tiger && !tiger->IsDead() &&
        FlatDistance(GetObject().position, tiger->GetObject().position) - RadiusOf(GetObject()) -
                RadiusOf(tiger->GetObject()) <=
            attackRange + kReachSlack)
        tiger->TakeDamage(static_cast<float>(attackDamage), creatureName);
}

void CreatureAI::Step(float dt, int64_t frame) {
    const Vec3& at = GetObject().position;
    fromX = at.x;
    fromZ = at.z;
    fromYaw = GetObject().euler.y;
    stepFrames = static_cast<uint8_t>(std::clamp<int64_t>(frame - stepFrame, 1, kRestEvery));
    stepFrame = frame;
    strides = 0.0f;
    Think(dt);
    frameTime = dt;
    walked += strides;
    resting = MayRest();
    if (CreatureRoster::Pace* p = roster_->PaceOf(*this)) p->every = resting ? kRestEvery : 1;
}

[[gnu::always_inline]] inline void CreatureAI::Think(float dt) {
    if (dt <= 0.0f) return;
    if (knockback.x != 0.0f || knockback.z != 0.0f) {
        StepBy(knockback, dt, false);
        knockback = knockback * exact::Exp(-dt / kKnockbackTime);
        if (Length(knockback) < kKnockbackStop) knockback = Vec3{};
    }
    if (dead || Length(knockback) > kStaggerSpeed) return;  // a body only slides; a staggered one waits

    CreatureRoster& roster = *roster_;
    roster.Refresh(GetEngine());
    AnimalController* tiger = roster.tiger.Get();
    age += dt;
    cooldownLeft -= dt;
    sinceStrike += dt;
    pounceReady -= dt;
    huntRest -= dt;
    tigerRest -= dt;
    provoked -= dt;
    // A resting creature looks about at every few of its steps.
    const int64_t lookEvery = resting ? kLookEvery * kRestEvery : kLookEvery;
    if ((static_cast<int64_t>(birthOrder) + roster.frame) % lookEvery == 0) LookAbout(tiger);
    switch (mode) {
        case Mode::Wander: Wander(dt); break;
        case Mode::Flee: Flee(dt); break;
        case Mode::Chase:
        case Mode::Pounce: Chase(dt, tiger); break;
    }
    if (mode != Mode::Pounce && (separation.x != 0.0f || separation.z != 0.0f)) StepBy(separation, dt, false);
}

void CreatureAI::Damage(int32_t amount, AttackerKind, Handle<GameObject> attackerTransform, int32_t ragdollForce,
                        bool critical) {
    if (dead || amount <= 0) return;
    Wake();
    const GameObject* from = attackerTransform.Get();
    if (from && ragdollForce > 0 && mass > 0.0f) {
        const Vec3 at = GetObject().WorldPosition();
        const Vec3 source = from->WorldPosition();
        const float distance = FlatDistance(at, source);
        const float yaw = GetObject().euler.y / 57.29578f;
        // Straight away from the attacker; from right on top of it, backwards.
        const Vec3 away =
            distance > 1e-3f ? Flat(at - source) * (1.0f / distance) : Vec3{-exact::Sin(yaw), 0.0f, -exact::Cos(yaw)};
        const float speed = static_cast<float>(ragdollForce) / mass * (critical ? 1.5f : 1.0f);
        knockback = knockback + away * speed;
    }
    health -= static_cast<float>(amount);
    if (health <= 0.0f) {
        health = 0.0f;
        Die();
        return;
    }
    if (from) {  // it keeps to whoever hit it for a while, seen or not
        GameObject& attacker = const_cast<GameObject&>(from->Root());
        provoker = Handle<GameObject>(&attacker);
        provoked = kProvokedTime;
        if (temperament == Temperament::Flee) {
            mode = Mode::Flee;
            threat = provoker;
        } else if (mode == Mode::Wander && attacker.GetComponent<AnimalController>()) {
            mode = Mode::Chase;
            threat = provoker;
            chaseTime = 0;
        }
    }
}

void CreatureAI::SetDeathWatch(Engine& engine, DeathWatch watch) {
    engine.WorldState<CreatureDeathWatch>().watch = std::move(watch);
}

void CreatureAI::Die() {
    if (dead) return;
    Wake();
    dead = true;
    health = 0.0f;
    statusShown = false;
    GiveUpTurn();
    diedAt = GetEngine().Time();
    if (GetObject().body) GetObject().body->enabled = false;
    if (const DeathWatch& watch = GetEngine().WorldState<CreatureDeathWatch>().watch) watch(*this);
    onDeath.Invoke();
}

void AttackHitVolume::OnTriggerEnter(GameObject& other) {
    const CreatureAI* ai = attacker.Get();
    if (!ai || ai->IsDead()) return;
    if (auto* tiger = other.GetComponent<AnimalController>())
        tiger->TakeDamage(static_cast<float>(ai->attackDamage), ai->creatureName);
}

}  // namespace th
