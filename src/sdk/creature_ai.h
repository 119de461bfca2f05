// The creature AI package: drives prey animals and rival tigers.
//
// Every creature wanders about a home that drifts over the forest; some of its walks head for the
// player's tiger's surroundings (its curiosity), so a tiger that stands still is found sooner or
// later. A herd created at one point spreads around it, and creatures keep apart from each other.
// What a creature does when it notices a tiger (within its notice radius) is its temperament:
//   flee   runs away from the player's tiger and from stalkers, faster than it wanders, and calms
//          down once the threat is beyond its calm radius;
//   fight  goes for the player's tiger once the tiger comes into its personal space (or bites it),
//          with a last burst from its pounce range, if it has one, attacks it on a cooldown and lets
//          it go beyond its calm radius;
//   stalk  hunts: pounces on a fleeing animal it notices, and goes for the player's tiger as a
//          fighter does; a rival tiger's own claws wound the tiger it strikes.
// The creatures share the player's tiger fairly (the run's CreatureRules): only a few of them go for
// it at a time, each holding a turn (the others circle at a distance until one is free), and a tiger
// that has just come, or come back, is left alone for a few seconds. A curious fighter's walks end
// outside its personal space, so a tiger that keeps still is visited by animals, not attacked.
// Attackers stop where their body meets the tiger's, and their attack range is measured from the
// edge of their body to the edge of the tiger's.
// A fighter or stalker keeps after the player's tiger for its chase patience at most, then lets it go
// and leaves it alone as long, unless the tiger has hurt it lately: a chase of the tiger has an end,
// as a stalker's chase of an animal has. A creature that lets the tiger go, or sees it die, walks
// off: its walks go on about a home beyond the tiger's reach.
// Damage carries a ragdoll force: it knocks the creature back, away from the attacker, in an
// impulse that dies out within a fraction of a second. The creature has an on-screen status
// display that can be switched on and off and dies exactly once (raising its death event).
//
// Creatures move in x and z only; the height of the ground is the engine's business.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/binding.h"
#include "engine/object.h"

namespace th {

class AnimalController;
struct CreatureRoster;

// How the creatures of a run share the player's tiger (the hunt's content gives them).
struct CreatureRules {
    int32_t attackTurns = 2;       // at most this many creatures go for the player's tiger at once
    int32_t rivalTurns = 1;        // and at most this many of them rival tigers
    float respite = 6.0f;          // seconds a tiger that has just come (or come back) is left alone
    float waitingDistance = 5.0f;  // a creature waiting for its turn circles this far from the tiger's edge
    void Fields(FieldVisitor& v);
};

class CreatureAI : public Component {
    TH_COMPONENT(CreatureAI)
public:
    enum class AttackerKind { Player, AI, NonAITarget };
    enum class Temperament : int32_t { Flee = 0, Fight = 1, Stalk = 2 };
    friend std::span<const std::string_view> EnumNames(Temperament);

    // Designer settings
    std::string creatureName;  // the kind of creature ("wolf", "rival")
    bool isRival = false;      // a rival tiger rather than a prey animal
    float maxHealth = 100.0f;
    float moveSpeed = 3.0f;       // units per second when it runs: fleeing, charging, stalking
    float noticeRadius = 12.0f;   // a tiger (or, for a fleeing animal, a stalker) is noticed within this distance
    float attackRange = 2.0f;     // attacks from this distance
    float attackCooldown = 2.0f;  // seconds between attacks
    int32_t attackDamage = 5;     // what one hit of its attack costs the player's tiger
    float wanderRadius = 8.0f;    // the length of one walk about its home
    Temperament temperament = Temperament::Fight;
    float wanderPace = 0.5f;     // its walking speed, as a share of moveSpeed
    float calmRadius = 30.0f;    // a threat or a quarry this far away is let go
    float curiosity = 0.0f;      // the share of its walks that head for the player's tiger (0 to 1)
    float roamRadius = 120.0f;   // beyond this distance from the player's tiger every walk heads back
    float settleTime = 0.0f;     // seconds a newcomer keeps to its spawn point before it roams
    float herdSpread = 3.0f;     // how far from its spawn point a member of a herd settles
    float mass = 10.0f;          // a hit's ragdoll force over the mass is the knock-back speed
    float pounceRange = 0.0f;    // from this distance it leaps at its quarry (0: never)
    float pounceSpeed = 0.0f;    // the leap's speed
    float chasePatience = 0.0f;  // seconds it keeps after the player's tiger before it lets it go, and
                                 // then leaves it alone (0: it never lets go)
    float personalSpace = 0.0f;  // a fighter or stalker goes for a tiger this close to its body's edge
    float turnSpeed = 360.0f;    // degrees a second it turns; it sets off once it faces within 45 degrees
                                 // of its way (0: it turns at once)
    float strikeWindUp = 0.3f;   // seconds it rears back, standing, before its attack lands (0: none)

    Signal onAttack;  // the creature strikes
    Signal onDeath;   // raised once, when health reaches zero or the creature is killed

    bool IsDead() const { return dead; }
    float Health() const { return health; }
    bool StatusShown() const { return statusShown; }
    void ShowStatus(bool shown) { statusShown = shown; }

    // What it is doing now, for views and tests.
    enum class Mode : int32_t { Wander = 0, Flee = 1, Chase = 2, Pounce = 3 };
    Mode CurrentMode() const { return mode; }
    // The ground its legs covered in its last frame, per second, and all the ground they have
    // covered since it came (a knock-back slides it, and a step aside is no stride).
    float Speed() const { return frameTime > 0.0f ? strides / frameTime : 0.0f; }
    float Walked() const { return walked; }
    // The scaled time it died at (once it has).
    double DiedAt() const { return diedAt; }
    // The game's number for how it is drawn: the game sets it, the package only carries it.
    int32_t look = -1;
    // The enabled creatures of `engine`'s run, in the order they were enabled (as they came), and a
    // number that changes whenever one joins or leaves them.
    static std::span<const Handle<CreatureAI>> RunCreatures(Engine& engine, uint64_t* version = nullptr);
    // The speed of the knock-back under way (zero when none is).
    float KnockbackSpeed() const;
    // A creature far from the player's tiger and from every stalker, going about its walks, thinks
    // every few frames rather than every frame, and moves in steps of those frames: its last step,
    // which the views spread over the frames it covers.
    struct LastStep {
        Vec3 motion;         // over the ground
        float strides = 0;   // the ground its legs covered
        float turn = 0;      // degrees it turned, the shorter way round
        int64_t frame = 0;   // when it was taken
        uint8_t frames = 1;  // the frames it covered
    };
    LastStep Stepped() const;
    // Whether it thinks only every few frames now.
    bool Resting() const { return resting; }
    // How its attack looks now: from 0 down to -1 as it rears back for a strike, 1 as the strike
    // lands falling back to 0 over a quarter of a second, 0 otherwise.
    float AttackPose() const;
    // Whether it holds one of the turns to attack the player's tiger.
    bool HasTurn() const { return hasTurn; }
    // The rules the creatures of `engine`'s run share the tiger by, from now on.
    static void SetRules(Engine& engine, const CreatureRules& rules);
    static const CreatureRules& Rules(Engine& engine);

    // Takes `amount` of damage from an attacker; dies when health reaches zero. `ragdollForce`
    // knocks it back, away from `attackerTransform` (a critical hit harder), and a hit from out of
    // its sight makes it notice the attacker.
    void Damage(int32_t amount, AttackerKind attacker, Handle<GameObject> attackerTransform, int32_t ragdollForce,
                bool critical);
    // Dies now, whatever its health (no effect when already dead).
    void Die();
    // Tools that count what happens in a hunt (a balance simulation) hear every creature's death in
    // `engine`, as it dies; empty by default.
    using DeathWatch = std::function<void(const CreatureAI&)>;
    static void SetDeathWatch(Engine& engine, DeathWatch watch);

    static void Describe(TypeBuilder<CreatureAI>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    friend std::span<const std::string_view> EnumNames(Mode);
    friend struct CreatureRoster;
    // Looks about (every few frames): the threat or quarry, the neighbours to keep apart from.
    void LookAbout(const AnimalController* tiger);
    // Its step of `dt` scaled seconds (the frames since its last), which the run's creatures take
    // together each frame.
    void Step(float dt, int64_t frame);
    void Think(float dt);  // the frame's work: what it notices, where it goes
    // Whether it may think every few frames from now on: far from the player's tiger and every
    // stalker, walking about, unhurt.
    bool MayRest() const;
    void Wake();  // it thinks every frame again, from the next
    void Wander(float dt);
    void Flee(float dt);
    void Chase(float dt, AnimalController* tiger);
    void Strike(AnimalController* tiger, bool atTiger);
    // Circles the tiger at the waiting distance while another has its turn.
    void WaitForTurn(const GameObject& tiger, float dt);
    bool TakeTurn();
    void GiveUpTurn();
    void Calm();
    // Calms down and walks off from the tiger: its next walks go round a home beyond its reach.
    void WalkOff(Vec3 tiger);
    // The least distance from the tiger of a curious walk's end.
    float ClosestApproach() const;
    void NextWanderGoal();
    // Steps towards `to` at `speed`, stopping `stopAt` short of it; true when it is there.
    bool StepTowards(Vec3 to, float stopAt, float speed, float dt);
    void StepBy(Vec3 velocity, float dt, bool face);
    // Turns it towards heading along (dx, dz), as far as its turn speed allows in `dt` seconds
    // (all the way with no `dt`); true once it faces within 45 degrees of that way.
    bool Face(float dx, float dz, float length, float dt = 0);

    float health = 100.0f;
    bool dead = false;
    bool statusShown = false;
    bool hasTurn = false;
    Mode mode = Mode::Wander;
    CreatureRoster* roster_ = nullptr;        // its run's creatures (the run outlives them), from Awake on
    uint32_t birthOrder = 0;                  // its place in the run's order of creatures: its own bearings and phases
    uint32_t slot_ = 0;                       // its place among the run's creatures, while enabled
    bool stalkerNear = false;                 // a stalker was near at its last look about (for a fleeing animal)
    bool begun = false;                       // its Start has run: it steps from then on
    bool resting = false;                     // it thinks every few frames
    uint8_t stepFrames = 1;                   // the frames its last step covered
    int64_t stepFrame = 0;                    // the frame of its last step
    float fromX = 0, fromZ = 0, fromYaw = 0;  // where its last step started, and its heading then
    Vec3 home{};
    Vec3 wanderGoal{};
    float wanderAngle = 0.0f;
    float curiousDebt = 0.0f;  // walks toward the tiger owed; one is taken at each 1
    float legTime = 0.0f;      // seconds on the current walk
    float age = 0.0f;          // seconds since it started
    float cooldownLeft = 0.0f;
    float windUp = 0.0f;       // seconds left of the rearing back before a strike
    float sinceStrike = 1.0f;  // seconds since its last strike
    float pounceLeft = 0.0f;   // seconds of the leap under way
    float pounceReady = 0.0f;  // seconds until it may leap again
    float chaseTime = 0.0f;    // seconds on the current chase
    float huntRest = 0.0f;     // a stalker leaves animals alone this long after a catch
    float tigerRest = 0.0f;    // it leaves the player's tiger alone this long after a chase it gave up
    float provoked = 0.0f;     // seconds it keeps to an attacker that hit it from out of sight
    float strides = 0.0f;      // the ground its legs cover in this frame
    float frameTime = 0.0f;    // the scaled seconds of its last frame
    float walked = 0.0f;
    double diedAt = 0;
    Vec3 separation{};                           // the step aside from its neighbours, in units per second
    Vec3 knockback{};                            // the knock-back's velocity
    float facedYaw = 0, facedX = 0, facedZ = 0;  // the heading last set, and its direction
    Handle<GameObject> threat;                   // what it flees from, or what it chases
    Handle<GameObject> provoker;
};

// The hit volume of a creature's attack: a player's tiger that it touches while open loses the
// creature's attack damage.
class AttackHitVolume : public Component {
    TH_COMPONENT(AttackHitVolume)
public:
    Handle<CreatureAI> attacker;

protected:
    void OnTriggerEnter(GameObject& other) override;
};

}  // namespace th
