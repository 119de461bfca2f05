// The physics pass: the objects with a body or a trigger volume, the bodies standing on the ground,
// and the volumes meeting the bodies (enter and leave, once per pair, in the order of creation).
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/exact_math.h"
#include "engine/terrain.h"

namespace th {

// ---- the objects the pass looks at ------------------------------------------------------------------

void Engine::Touched(GameObject& o) {
    if (!o.touched_) {
        o.touched_ = true;
        touched_.emplace_back(&o);
    }
}

void Engine::ForgetPhysical(const Scene* scene) {
    std::erase_if(physical_, [scene](const GameObject* o) { return scene ? o->scene_ == scene : o->removed_; });
}

// ---- the ground -------------------------------------------------------------------------------------

void Engine::AddTerrain(Terrain& terrain) {
    if (std::find(terrains_.begin(), terrains_.end(), &terrain) == terrains_.end()) terrains_.push_back(&terrain);
    GroundChanged();
}

void Engine::RemoveTerrain(Terrain& terrain) {
    std::erase(terrains_, &terrain);
    GroundChanged();
}

float Engine::GroundHeightFor(GameObject& o) const {
    const float x = o.position.x, z = o.position.z;
    GroundCell& cell = o.groundCell_;
    for (uint32_t k = 0; k < terrains_.size(); ++k) {
        const Terrain* t = terrains_[k];
        const Vec3 at = t->GetPosition();
        if (x >= at.x && z >= at.z && x <= at.x + t->size.x && z <= at.z + t->size.z) {
            const float height = t->HeightThrough(x, z, cell, groundVersion_);
            cell.place = k;
            return height;
        }
    }
    return 0;
}

float Engine::GroundHeight(float x, float z) const {
    for (const Terrain* t : terrains_) {
        const Vec3 at = t->GetPosition();
        if (x >= at.x && z >= at.z && x <= at.x + t->size.x && z <= at.z + t->size.z) return t->HeightAt(x, z);
    }
    return 0;
}

// ---- triggers ------------------------------------------------------------------------------------

namespace {
[[gnu::always_inline]] inline bool Overlaps(Vec3 c, const TriggerVolume& v, Vec3 p, float bodyRadius) {
    const Vec3 d = p - c;
    if (v.shape == TriggerVolume::Shape::Sphere) {
        const float r = v.radius + bodyRadius;
        return d.x * d.x + d.y * d.y + d.z * d.z < r * r;
    }
    const float qx = std::clamp(d.x, -v.halfExtents.x, v.halfExtents.x);
    const float qy = std::clamp(d.y, -v.halfExtents.y, v.halfExtents.y);
    const float qz = std::clamp(d.z, -v.halfExtents.z, v.halfExtents.z);
    const Vec3 e{d.x - qx, d.y - qy, d.z - qz};
    return e.x * e.x + e.y * e.y + e.z * e.z < bodyRadius * bodyRadius;
}

// The box around every body's centre, and the smallest and largest body.
struct BodyBounds {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    float smallest = 1e30f, largest = 0.0f;
    bool finite = true;
    void Add(Vec3 p, float radius) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(radius);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        smallest = std::min(smallest, radius);
        largest = std::max(largest, radius);
    }
};

// True when volume `v` at `c` overlaps every body within `b` (as Overlaps would find for each):
// a box holding every centre, or a sphere, with room to spare, holding the corners of their box.
bool HoldsAll(Vec3 c, const TriggerVolume& v, const BodyBounds& b) {
    if (!b.finite || !(b.smallest > 0.0f)) return false;
    if (v.shape == TriggerVolume::Shape::Box) {
        const Vec3 h = v.halfExtents;
        return b.lo.x - c.x >= -h.x && b.hi.x - c.x <= h.x && b.lo.y - c.y >= -h.y && b.hi.y - c.y <= h.y &&
               b.lo.z - c.z >= -h.z && b.hi.z - c.z <= h.z;
    }
    const float dx = std::max(std::abs(b.lo.x - c.x), std::abs(b.hi.x - c.x));
    const float dy = std::max(std::abs(b.lo.y - c.y), std::abs(b.hi.y - c.y));
    const float dz = std::max(std::abs(b.lo.z - c.z), std::abs(b.hi.z - c.z));
    const float r = v.radius + b.smallest;
    return dx * dx + dy * dy + dz * dz < r * r * 0.999f;
}

// Below this many bodies a volume tests each of them: sorting them into the grid costs more.
constexpr size_t kGridFrom = 48;
}  // namespace

void Engine::RunPhysics() {
    ++physicsPass_;
    // The objects with a body or a volume: those of the last pass, and those created, given a
    // component or shown since (when a body or a volume is given), in that order.
    for (const Handle<GameObject>& h : touched_) {
        GameObject* o = Resolve(h);
        if (!o) continue;
        o->touched_ = false;
        if (!o->physical_ && (o->body || o->trigger)) {
            o->physical_ = true;
            physical_.push_back(o);
        }
    }
    touched_.clear();
#ifndef NDEBUG
    // A body or volume given to an object at any other moment is not seen: the debug build says so.
    ForEachObject([&](GameObject& o) {
        if (!o.physical_ && (o.body || o.trigger) && o.ActiveInHierarchy())
            LogError("engine: '" + o.name +
                     "' was given a body or a trigger volume after it was created, shown or given a component; the "
                     "physics pass does not see it");
    });
#endif
    const bool ground = !terrains_.empty();
    // Room for every listed object in both lists, so that filling them is plain stores.
    if (volumes_.size() < physical_.size()) volumes_.resize(physical_.size());
    if (bodies_.size() < physical_.size()) bodies_.resize(physical_.size());
    if (bodyIds_.size() < physical_.size()) bodyIds_.resize(physical_.size());
    size_t volumeCount = 0, bodyCount = 0, kept = 0;
    BodyBounds bounds;
    for (size_t i = 0; i < physical_.size(); ++i) {
        GameObject* found = physical_[i];
        if (found->removed_) continue;
        if (!found->body && !found->trigger) {
            found->physical_ = false;
            continue;
        }
        if (kept != i) physical_[kept] = physical_[i];  // the list closes up behind what left it
        ++kept;
        GameObject& o = *found;
        if (!o.ActiveInHierarchy()) continue;
        // A body stands on the ground (its parts, created after it, follow it below).
        if (ground && o.body && !o.parent_) StandIfMoved(o);
        if (o.trigger && o.trigger->enabled)
            volumes_[volumeCount++] = {&o, &o.Root(), o.WorldPosition() + o.trigger->offset, 0};
        if (o.body && o.body->enabled) {
            const Vec3 at = o.WorldPosition();
            bodies_[bodyCount] = {&o, &o.Root(), at, o.body->radius};
            bodyIds_[bodyCount++] = o.Order();
            bounds.Add(at, o.body->radius);
        }
    }
    physical_.resize(kept);
    const bool sameBodies = hierarchyVersion_ == lastHierarchyVersion_ && bodyCount == lastBodyIds_.size() &&
                            std::equal(lastBodyIds_.begin(), lastBodyIds_.end(), bodyIds_.begin());
    lastBodyIds_.assign(bodyIds_.begin(), bodyIds_.begin() + static_cast<std::ptrdiff_t>(bodyCount));
    lastHierarchyVersion_ = hierarchyVersion_;
    bool gridBuilt = false;

    nextContacts_.clear();
    auto meet = [this](const Placed& v, const Placed& b) {
        nextContacts_.push_back({(static_cast<uint64_t>(v.object->Order()) << 32) | b.object->Order(),
                                 v.object->SlotIndex(), v.object->SlotGeneration(), b.object->SlotIndex(),
                                 b.object->SlotGeneration()});
    };
    for (size_t n = 0; n < volumeCount; ++n) {
        const Placed& v = volumes_[n];
        const TriggerVolume& volume = *v.object->trigger;
        const size_t first = nextContacts_.size();
        if (bodyCount > 0 && HoldsAll(v.at, volume, bounds)) {
            // A volume holding every body meets them all. When it held the same bodies in the last
            // pass, its contacts are those of the last pass, and are kept as they were.
            if (v.object->coveredPass_ + 1 == physicsPass_ && sameBodies) {
                const uint64_t id = v.object->Order();
                auto it = std::lower_bound(contacts_.begin(), contacts_.end(), Contact{id << 32, 0, 0, 0, 0});
                while (it != contacts_.end() && (it->key >> 32) == id) nextContacts_.push_back(*it++);
            } else {
                for (size_t i = 0; i < bodyCount; ++i)
                    if (bodies_[i].root != v.root) meet(v, bodies_[i]);  // an object's own parts do not touch it
            }
            v.object->coveredPass_ = physicsPass_;
            continue;
        }
        // A volume meets the bodies near it: through the grid among many bodies, one by one among few.
        const Vec3 reach = volume.shape == TriggerVolume::Shape::Sphere
                               ? Vec3{volume.radius, volume.radius, volume.radius}
                               : volume.halfExtents;
        const float x0 = v.at.x - reach.x - bounds.largest, x1 = v.at.x + reach.x + bounds.largest;
        const float z0 = v.at.z - reach.z - bounds.largest, z1 = v.at.z + reach.z + bounds.largest;
        // One that cannot reach the box of all bodies meets none.
        if (bounds.finite &&
            (x1 < bounds.lo.x || x0 > bounds.hi.x || z1 < bounds.lo.z || z0 > bounds.hi.z ||
             v.at.y + reach.y + bounds.largest < bounds.lo.y || v.at.y - reach.y - bounds.largest > bounds.hi.y))
            continue;
        if (bodyCount >= kGridFrom && bodyGrid_.CellsIn(x0, z0, x1, z1) < static_cast<int64_t>(bodyCount / 4)) {
            if (!gridBuilt) {
                bodyGrid_.Clear(bodyCount);
                for (size_t i = 0; i < bodyCount; ++i) bodyGrid_.Add(i, bodies_[i].at.x, bodies_[i].at.z);
                gridBuilt = true;
            }
            bodyGrid_.Near(x0, z0, x1, z1, [&](size_t i) {
                const Placed& b = bodies_[i];
                if (v.root != b.root && Overlaps(v.at, volume, b.at, b.radius)) meet(v, b);
            });
            std::sort(nextContacts_.begin() + static_cast<std::ptrdiff_t>(first), nextContacts_.end());
        } else {
            for (size_t i = 0; i < bodyCount; ++i) {
                const Placed& b = bodies_[i];
                if (v.root != b.root && Overlaps(v.at, volume, b.at, b.radius)) meet(v, b);
            }
        }
    }
    // Objects are listed in creation order almost always, so the pairs usually come out sorted.
    if (!std::is_sorted(nextContacts_.begin(), nextContacts_.end()))
        std::sort(nextContacts_.begin(), nextContacts_.end());
    auto notify = [this](const Contact& k, bool enter) {
        auto* v = static_cast<GameObject*>(slots_.Resolve(slots_.World(), k.volume, k.volumeGen));
        auto* b = static_cast<GameObject*>(slots_.Resolve(slots_.World(), k.body, k.bodyGen));
        if (!v || !b) return;
        // A volume or body that was hidden or removed (or is being removed) leaves without a notice.
        if (v->pendingDestroy_ || b->pendingDestroy_ || !v->ActiveInHierarchy() || !b->ActiveInHierarchy() ||
            !v->trigger || !v->trigger->enabled || !b->body || !b->body->enabled)
            return;
        for (size_t i = 0; i < v->components_.size(); ++i) {
            Component& c = *v->components_[i];
            if (!c.IsActiveAndEnabled()) continue;
            try {
                if (enter) {
                    c.OnTriggerEnter(*b);
                } else {
                    c.OnTriggerExit(*b);
                }
            } catch (const std::exception& e) {
                LogError(c.Type().name + ": " + e.what());
            } catch (...) {
                LogError(c.Type().name + ": unknown error");
            }
        }
    };
    // The same pairs as the last pass (a steady frame's): none enters or leaves.
    if (nextContacts_.size() == contacts_.size() &&
        std::equal(nextContacts_.begin(), nextContacts_.end(), contacts_.begin(),
                   [](const Contact& a, const Contact& b) {
                       return a.key == b.key && a.volume == b.volume && a.volumeGen == b.volumeGen &&
                              a.body == b.body && a.bodyGen == b.bodyGen;
                   })) {
        contacts_.swap(nextContacts_);
        return;
    }
    // Merge the sorted lists: new pairs enter, vanished pairs leave.
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < nextContacts_.size()) {
        if (j == nextContacts_.size() || (i < contacts_.size() && contacts_[i] < nextContacts_[j])) {
            notify(contacts_[i++], false);
        } else if (i == contacts_.size() || nextContacts_[j] < contacts_[i]) {
            notify(nextContacts_[j++], true);
        } else {
            ++i;
            ++j;
        }
    }
    contacts_.swap(nextContacts_);
}

// Every body the frame moved stands on the ground again before the frame ends: what comes next
// (a view, the autoplayer, the next frame's starts) finds the world the same however often it
// is looked at (a look at the hunt stands the bodies it shows).
void Engine::StandMovedBodies() {
    if (terrains_.empty()) return;
    for (GameObject* o : physical_)
        if (!o->removed_ && o->body && !o->parent_ && o->ActiveInHierarchy()) StandIfMoved(*o);
    // Those created, given a body or shown this frame, which the next pass will list.
    for (const Handle<GameObject>& h : touched_)
        if (GameObject* o = Resolve(h); o && !o->removed_ && o->body && !o->parent_ && o->ActiveInHierarchy())
            StandIfMoved(*o);
}

// ---- solid bodies -----------------------------------------------------------------------------------

namespace {
constexpr int kSeparationRounds = 24;      // at most this many rounds over the touching pairs
constexpr float kSeparationSlop = 0.005f;  // overlaps below this (units) are left for the next step
constexpr float kPairMargin = 1.0f;        // pairs this close (edge to edge) are watched in the rounds
constexpr float kGoldenAngle = 2.3999632f;
}  // namespace

void Engine::SeparateBodies() {
    // The solid bodies on the ground, in the order they got a body: the same step gives the same
    // pushes in every build.
    solids_.clear();
    float largest = 0.0f;
    for (GameObject* o : physical_) {
        if (o->removed_ || o->pendingDestroy_ || o->parent_ || !o->body) continue;
        const Body& b = *o->body;
        if (!b.solid || !b.enabled || !(b.radius > 0.0f) || !o->ActiveInHierarchy()) continue;
        if (!std::isfinite(o->position.x) || !std::isfinite(o->position.z)) continue;
        solids_.push_back(
            {o, o->position.x, o->position.z, b.radius, b.mass > 0.0f ? 1.0f / b.mass : 0.0f, o->Order()});
        largest = std::max(largest, b.radius);
    }
    if (solids_.size() < 2) return;
    // The pairs near enough to meet while the rounds push bodies about: every pair whose bodies,
    // where each stood when it was last searched from, were within the margin of touching. A body
    // is searched from again once it has moved half the margin since: until then no pair of them
    // can meet unseen. Among few bodies all are searched again when one is, each against each;
    // among many, only those that moved, through a grid (all when many did, or the bodies are not
    // those of the last search). The pairs stand in the order of their bodies.
    const size_t n = solids_.size();
    bool same = n == solidsSeen_.size();
    size_t moving = 0;
    stale_.assign(n, 0);
    for (size_t i = 0; same && i < n; ++i) {
        const Solid& a = solids_[i];
        const SolidSeen& seen = solidsSeen_[i];
        same = a.order == seen.order && a.radius == seen.radius && a.share == seen.share;
        const float dx = a.x - seen.x, dz = a.z - seen.z;
        if (same && dx * dx + dz * dz >= kPairMargin * kPairMargin * 0.25f) {
            stale_[i] = 1;
            ++moving;
        }
    }
    // Whether `i` and `j` stood within the margin of touching where they were searched from.
    const auto near = [this](size_t i, size_t j) {
        const SolidSeen &a = solidsSeen_[i], &b = solidsSeen_[j];
        if (a.share + b.share <= 0.0f) return false;
        const float dx = b.x - a.x, dz = b.z - a.z, reach = a.radius + b.radius + kPairMargin;
        return dx * dx + dz * dz < reach * reach;
    };
    const auto searchedFrom = [this](size_t i) {
        const Solid& a = solids_[i];
        solidsSeen_[i] = {a.x, a.z, a.radius, a.share, a.order};
    };
    if (!same || (moving > 0 && (n < kGridFrom || moving * 4 > n))) {
        solidPairs_.clear();
        solidsSeen_.resize(n);
        for (size_t i = 0; i < n; ++i) searchedFrom(i);
        if (n < kGridFrom) {
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 1; j < n; ++j)
                    if (near(i, j)) solidPairs_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
        } else {
            solidGrid_.Clear(n);
            for (size_t i = 0; i < n; ++i) solidGrid_.Add(i, solids_[i].x, solids_[i].z);
            for (size_t i = 0; i < n; ++i) {
                const Solid& a = solids_[i];
                const size_t first = solidPairs_.size();
                solidGrid_.Near(a.x, a.z, a.radius + largest + kPairMargin, [&](size_t j) {
                    if (j > i && near(i, j))
                        solidPairs_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
                });
                std::sort(solidPairs_.begin() + static_cast<std::ptrdiff_t>(first), solidPairs_.end());
            }
        }
    } else if (moving > 0) {
        // The moved bodies' pairs go; each is searched from where it stands now, among the others
        // where they were searched from.
        std::erase_if(solidPairs_,
                      [this](const std::pair<uint32_t, uint32_t>& p) { return stale_[p.first] || stale_[p.second]; });
        for (size_t i = 0; i < n; ++i)
            if (stale_[i]) searchedFrom(i);
        solidGrid_.Clear(n);
        for (size_t i = 0; i < n; ++i) solidGrid_.Add(i, solidsSeen_[i].x, solidsSeen_[i].z);
        newPairs_.clear();
        for (size_t i = 0; i < n; ++i) {
            if (!stale_[i]) continue;
            const SolidSeen& a = solidsSeen_[i];
            solidGrid_.Near(a.x, a.z, a.radius + largest + kPairMargin, [&](size_t j) {
                if (j == i || (stale_[j] && j < i) || !near(i, j)) return;  // two moved ones: found once
                newPairs_.push_back({static_cast<uint32_t>(std::min(i, j)), static_cast<uint32_t>(std::max(i, j))});
            });
        }
        std::sort(newPairs_.begin(), newPairs_.end());
        // The two lists take turns: each grows to room for twice the pairs, then is reused.
        const size_t all = solidPairs_.size() + newPairs_.size();
        if (mergedPairs_.capacity() < all) mergedPairs_.reserve(2 * all);
        mergedPairs_.resize(all);
        std::merge(solidPairs_.begin(), solidPairs_.end(), newPairs_.begin(), newPairs_.end(), mergedPairs_.begin());
        solidPairs_.swap(mergedPairs_);
    }
    if (solidPairs_.empty()) return;
    // Each round moves every overlapping pair apart, in the order found, each body by its share.
    bool moved = false;
    for (int round = 0; round < kSeparationRounds; ++round) {
        float deepest = 0.0f;
        for (const auto& [i, j] : solidPairs_) {
            Solid& a = solids_[i];
            Solid& b = solids_[j];
            const float dx = b.x - a.x, dz = b.z - a.z, apart = a.radius + b.radius;
            const float d2 = dx * dx + dz * dz;
            if (d2 >= apart * apart) continue;
            const float d = std::sqrt(d2);
            float nx, nz;
            if (d > 1e-4f) {
                nx = dx / d;
                nz = dz / d;
            } else {  // on the same spot: a bearing of their own, the same in every build
                const float angle = static_cast<float>(std::min(a.order, b.order) % 1024u) * kGoldenAngle;
                nx = exact::Cos(angle);
                nz = exact::Sin(angle);
            }
            const float overlap = apart - d;
            deepest = std::max(deepest, overlap);
            const float push = overlap / (a.share + b.share);
            a.x -= nx * push * a.share;
            a.z -= nz * push * a.share;
            b.x += nx * push * b.share;
            b.z += nz * push * b.share;
            moved = true;
        }
        if (deepest < kSeparationSlop) break;
    }
    if (!moved) return;
    for (const Solid& s : solids_) {
        s.object->position.x = s.x;
        s.object->position.z = s.z;
    }
}

}  // namespace th
