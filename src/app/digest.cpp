#include "app/digest.h"

#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/engine.h"
#include "engine/fields.h"
#include "engine/hash.h"
#include "engine/store/preference_store.h"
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
enum Tag : uint8_t {
    kScene = 1,
    kObject = 2,
    kCreature = 3,
    kTiger = 4,
    kSceneEnd = 5,
    kComponent = 6,
    kStore = 7,
    kRandom = 8,
    kDestroyDue = 9
};

// Every field a component lists (what content set and what the code keeps: timers, velocities,
// targets), each with its name and kind; a reference as the creation order of the object it
// reaches (0 for none).
class FieldHasher final : public FieldVisitor {
public:
    explicit FieldHasher(DigestStream& h) : h_(h) {}
    void operator()(std::string_view name, FieldRef field) override {
        h_.Text(name);
        Value(field);
    }

private:
    void Value(const FieldRef& f) {
        h_.Byte(static_cast<uint8_t>(f.kind));
        switch (f.kind) {
            case FieldKind::Int: h_.U32(static_cast<uint32_t>(*static_cast<const int32_t*>(f.ptr))); break;
            case FieldKind::Float: h_.Float(*static_cast<const float*>(f.ptr)); break;
            case FieldKind::Double: {
                const double d = *static_cast<const double*>(f.ptr);
                h_.U64(std::isnan(d) ? 0x7ff8000000000000ull : std::bit_cast<uint64_t>(d == 0.0 ? 0.0 : d));
                break;
            }
            case FieldKind::Bool: h_.Bool(*static_cast<const bool*>(f.ptr)); break;
            case FieldKind::String: h_.Text(*static_cast<const std::string*>(f.ptr)); break;
            case FieldKind::Enum: h_.U64(static_cast<uint64_t>(f.Enum().get(f.ptr))); break;
            case FieldKind::Vec3: h_.Vec(*static_cast<const Vec3*>(f.ptr)); break;
            case FieldKind::Color: {
                const Color& c = *static_cast<const Color*>(f.ptr);
                for (const float part : {c.r, c.g, c.b, c.a}) h_.Float(part);
                break;
            }
            case FieldKind::Object:
            case FieldKind::Component: h_.U32(OrderOf(f.Ref().get(f.ptr))); break;
            case FieldKind::Prefab:
                h_.Bool(*static_cast<const std::shared_ptr<const Prefab>*>(f.ptr) != nullptr);
                break;
            case FieldKind::Array: {
                const size_t n = f.Array().size(f.ptr);
                h_.U64(n);
                for (size_t i = 0; i < n; ++i) Value(f.Array().at(f.ptr, i));
                break;
            }
            case FieldKind::Record: f.Record().visit(f.ptr, *this); break;
        }
    }
    static uint32_t OrderOf(const Referable* r) {
        if (const auto* o = dynamic_cast<const GameObject*>(r)) return o->Order() + 1;
        if (const auto* c = dynamic_cast<const Component*>(r)) return c->GetObject().Order() + 1;
        return 0;
    }
    DigestStream& h_;
};

void HashObject(const Engine& engine, DigestStream& h, GameObject& o) {
    h.Byte(kObject);
    h.Text(o.name);
    h.Bool(o.ActiveSelf());
    h.Vec(o.position);
    h.Vec(o.euler);
    if (const std::optional<double> due = engine.DestroyDueIn(o)) {
        h.Byte(kDestroyDue);
        h.U64(std::bit_cast<uint64_t>(*due));
    }
    FieldHasher fields(h);
    for (const auto& c : o.Components()) {
        h.Byte(kComponent);
        h.Text(c->Type().name);
        h.Bool(c->Enabled());
        c->Fields(fields);
    }
}

void HashStore(DigestStream& h, const PreferenceStore& store) {
    h.Byte(kStore);
    h.U64(store.Values().size());
    for (const auto& [key, value] : store.Values()) {
        h.Text(key);
        h.Byte(static_cast<uint8_t>(value.index()));
        if (const auto* i = std::get_if<int32_t>(&value)) h.U32(static_cast<uint32_t>(*i));
        if (const auto* f = std::get_if<float>(&value)) h.Float(*f);
        if (const auto* s = std::get_if<std::string>(&value)) h.Text(*s);
    }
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
            HashObject(engine, h, *o);
            ++live;
        }
        h.Byte(kSceneEnd);
        h.U64(live);
    }
    if (snap) HashHunt(h, *snap);
    h.Byte(kRandom);
    h.U64(engine.RandomFingerprint());
    HashStore(h, engine.Store());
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
