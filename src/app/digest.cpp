#include "app/digest.h"

#include <bit>
#include <cmath>
#include <string_view>

#include "engine/engine.h"
#include "engine/hash.h"
#include "game/view/hunt_snapshot.h"

namespace th {

namespace {

// The digest's stream: the header's FNV-1a over the parts of an object, each a value in its bytes
// from the lowest up.
class DigestStream : public Fnv1a64 {
public:
    void Bool(bool b) { Byte(b ? 1 : 0); }
    // A float to the bit, but -0 as 0 and every NaN as the one quiet NaN.
    void Float(float f) {
        if (std::isnan(f)) {
            U32(0x7fc00000u);
        } else {
            U32(std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f));
        }
    }
    void Vec(Vec3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    // Its length first: "ab" then "c" is not "a" then "bc".
    void Text(std::string_view s) {
        U64(s.size());
        Bytes(s);
    }
};

// What tells the parts of an object apart in the stream.
enum Tag : uint8_t { kScene = 1, kObject = 2, kCreature = 3, kTiger = 4, kSceneEnd = 5 };

void HashObject(DigestStream& h, const GameObject& o) {
    h.Byte(kObject);
    h.Text(o.name);
    h.Bool(o.ActiveSelf());
    h.Vec(o.position);
    h.Vec(o.euler);
}

// The hunt's creatures and tigers, as its snapshot holds them (ids left out).
void HashHunt(DigestStream& h, const HuntSnapshot& snap) {
    for (const SnapshotCreature& c : snap.creatures) {
        h.Byte(c.Player() ? kTiger : kCreature);
        h.Float(c.health);
        h.Bool(c.Dead());
        h.U32(static_cast<uint32_t>(c.mode));
    }
}

}  // namespace

uint64_t WorldDigest(const Engine& engine) {
    // The hunt's snapshot first: it stands the frame's bodies on the ground.
    const HuntSnapshot* snap = hunt::Snapshot(engine);
    DigestStream h;
    // The scenes in the order the engine goes through its objects: the active one, the run-wide one.
    for (const Scene* scene : {engine.ActiveScene(), engine.PersistentScene()}) {
        if (!scene) continue;
        h.Byte(kScene);
        h.Text(scene->Name());
        uint64_t live = 0;
        for (const auto& o : scene->Objects()) {
            if (o->PendingDestroy()) continue;
            HashObject(h, *o);
            ++live;
        }
        h.Byte(kSceneEnd);
        h.U64(live);
    }
    if (snap) HashHunt(h, *snap);
    return h.Value();
}

void FormatDigest(uint64_t digest, std::span<char, 16> out) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (size_t i = 0; i < out.size(); ++i) out[i] = kDigits[(digest >> (60 - 4 * i)) & 0xfu];
}

std::string FormatDigest(uint64_t digest) {
    std::string text(16, '0');
    FormatDigest(digest, std::span<char, 16>(text.data(), 16));
    return text;
}

}  // namespace th
