// What a running hunt shows of itself: a compact snapshot of its creatures and the player's tiger
// as a frame left them (after its moves, destroys and loads, every body stood on the ground), that
// the views, the players' input, the autoplayer and the digest read instead of the hunt's objects.
// It lives in the engine, one for each run; the game's hunting code writes it, once for each frame
// in which it is read, when it is first read (a frame that nothing reads costs nothing).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"

namespace th {

// One creature or tiger as the frame left it.
struct SnapshotCreature {
    enum Flags : uint8_t {
        kDead = 1,       // it has died; its body lies until it is removed
        kRival = 2,      // a rival tiger
        kPlayer = 4,     // the player's tiger
        kStatus = 8,     // its status display is switched on
        kHarmless = 16,  // a prey animal that flees rather than fights
    };
    enum class Mode : uint8_t { Wander = 0, Flee = 1, Chase = 2, Pounce = 3 };

    uint64_t id = 0;       // its object's id
    uint32_t order = 0;    // its object's place in the world's order of creation
    int32_t model = -1;    // how it looks: a number of the content's Looks (-1: no look)
    int32_t species = -1;  // a prey animal's species (a mission's kind); -1 for a tiger
    Vec3 position;
    float heading = 0;       // degrees, from +z towards +x (its Euler y)
    float speed = 0;         // units per second it covered over the ground in the frame
    float walked = 0;        // units it has walked since it came (its legs' phase follows it)
    float health = 1;        // the share of its full health it has left
    float healthPoints = 0;  // the health it has left, in points
    float attack = 0;        // its attack's pose: 0 to -1 rearing back, then 1 falling to 0 as it strikes
    float deadFor = 0;       // scaled seconds since it died
    float fade = 1;          // 1, falling to 0 over the last two seconds before its body is removed
    float radius = 0.5f;     // its body's
    // Its last step: how far it went (over the ground), the ground its legs covered, how many
    // frames before this one it was taken and how many frames it covered (a creature far from
    // everything thinks every few frames and moves in steps of them).
    Vec3 stepMotion;
    float stepWalked = 0;
    float stepTurn = 0;  // degrees it turned, the shorter way round
    uint8_t stepAge = 0, stepFrames = 1;
    // What the kind of animal is known for (the autoplayer keeps its distance by them).
    float noticeRadius = 0;
    float calmRadius = 0;
    float runSpeed = 0;  // units per second when it runs
    Mode mode = Mode::Wander;
    uint8_t flags = 0;

    // Where the views show it when the display stands `blend` (0 to 1) of the way from the game's
    // last frame to its next: back along its last step, so that its motion is smooth whatever the
    // display's rate and however many frames a step covers (1 shows a step taken every frame where
    // the frame left it; a resting creature's step is spread over the frames it covers).
    float Behind(float blend) const {
        return 1.0f - std::min(1.0f, (static_cast<float>(stepAge) + blend) /
                                         static_cast<float>(std::max<uint8_t>(stepFrames, 1)));
    }
    Vec3 Shown(float blend) const {
        const float back = Behind(blend);
        return Vec3{position.x - stepMotion.x * back, position.y, position.z - stepMotion.z * back};
    }
    float ShownWalked(float blend) const { return walked - stepWalked * Behind(blend); }
    float ShownHeading(float blend) const { return heading - stepTurn * Behind(blend); }

    bool Dead() const { return flags & kDead; }
    bool Rival() const { return flags & kRival; }
    bool Player() const { return flags & kPlayer; }
    bool StatusShown() const { return flags & kStatus; }
    bool Harmless() const { return flags & kHarmless; }
};

struct HuntSnapshot {
    bool live = false;              // a hunt is running: the rest is the state its last frame left
    int64_t frame = -1;             // the engine's frame it was taken after
    std::function<void()> refresh;  // the hunt's: brings it up to the engine's frame
    // The creatures, prey and rivals in the order they came, then the player's tiger.
    std::vector<SnapshotCreature> creatures;
    // The player's tiger, alive or dead (null while none is in the hunt).
    const SnapshotCreature* Player() const {
        return !creatures.empty() && creatures.back().Player() ? &creatures.back() : nullptr;
    }
    // Where the camera looks: the player's tiger, or where it last stood (the start before any).
    Vec3 cameraTarget;
    float cameraHeading = 0;  // degrees, the tiger's heading
    // The player's tiger's own: its bite's reach, its running speed, the attack mode.
    float jawsRadius = 0;
    float tigerSpeed = 0;
    bool attackMode = false;
    // The species that a mission of the hunt still counts: a bit for each MissionType.
    uint32_t wantedSpecies = 0;
};

namespace hunt {

// The snapshot of `engine`'s running hunt as its last frame left it; null when no hunt runs.
inline const HuntSnapshot* Snapshot(const Engine& engine) {
    const HuntSnapshot* s = engine.FindRunState<HuntSnapshot>();
    if (!s || !s->live) return nullptr;
    if (s->frame != engine.FrameCount() && s->refresh) s->refresh();
    return s;
}

// The player's steering of the running hunt's tiger (the hunt's TigerControls.Steer, as keys,
// sticks and scripts steer it): `x` east, `z` north, each -1 to 1. Nothing without a hunt.
void Steer(Engine& engine, float x, float z);

}  // namespace hunt

}  // namespace th
