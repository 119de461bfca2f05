/*
 * Carries out changes to components and objects: switching them on and off, moving them in the
 * hierarchy, attaching parts and passing delayed calls and routines to the scheduler. A change is
 * recorded in the object's own flags first; the engine is told afterwards, and only in a live
 * scene when the effective state has changed.
 */
#include "engine/object.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"

namespace th {

// ---- Component ------------------------------------------------------------------------------------

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a component switched while hidden or outside a live scene
    // keeps the setting without the engine being called.
    if (!owner_ || !owner_->GetScene().Live() || !owner_->ActiveInHierarchy() || destroyed_) return;
    if (enabled) {
        GetEngine().EnableComponent(*this);
    } else {
        GetEngine().DisableComponent(*this);
    }
}

void Component::StartCoroutine(Routine routine) {
    if (destroyed_ || !IsActiveAndEnabled()) return;  // an inactive component starts no routine
    GetEngine().GetScheduler().Start(*this, std::move(routine));
}

void Component::StopAllCoroutines() { GetEngine().GetScheduler().StopAll(*this); }

void Component::Invoke(std::string_view opName, double delaySeconds) {
    // The name is resolved when the call is made, so a wrong one is logged at once and not after
    // the delay.
    const OpInfo* op = Type().FindOp(opName);
    if (!op) {
        GetEngine().LogError(std::string("Invoke: ") + Type().name + " has no operation " + std::string(opName));
        return;
    }
    if (op->arg != ArgKind::None) {  // a delayed call has no argument to give
        GetEngine().LogError(std::string("Invoke: ") + Type().name + "." + op->name + " takes " + ArgKindName(op->arg));
        return;
    }
    if (destroyed_) return;
    GetEngine().GetScheduler().Invoke(*this, *op, delaySeconds);
}

bool Component::IsInvoking(std::string_view opName) const {
    const OpInfo* op = Type().FindOp(opName);
    // An unknown name answers false without a log entry, unlike Invoke.
    return op && GetEngine().GetScheduler().IsInvoking(*this, op);
}

void Component::CancelInvoke(std::string_view opName) {
    if (const OpInfo* op = Type().FindOp(opName)) GetEngine().GetScheduler().CancelInvoke(*this, op);
}

void Component::CancelInvoke() { GetEngine().GetScheduler().CancelInvoke(*this, nullptr); }

// ---- GameObject -----------------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, Scene& scene, std::string objectName)
    : Referable(engine.Slots()),
      name(std::move(objectName)),
      engine_(&engine),
      scene_(&scene),
      order_(engine.nextOrder_++) {
    components_.reserve(4);  // most objects carry a few: one allocation, not one for each doubling
}

// The engine must drop its references here, while the components still exist: the member vector
// frees them after this body.
GameObject::~GameObject() {
    for (const auto& c : components_) engine_->ForgetComponent(*c);
}

// Reads the parent's cached flag, so that must be current first; the recursion therefore goes from
// parent to child.
void GameObject::RefreshActive() {
    activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    for (GameObject* child : children_) child->RefreshActive();
}

std::string GameObject::ScenePath() const {
    std::string path = name;
    // Each ancestor is put in front: "door" becomes "room/door", then "house/room/door".
    for (const GameObject* o = parent_; o; o = o->parent_) path = o->name + "/" + path;
    return path;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Taken before the flags change. Showing a child of a hidden parent gives false before and
    // after, so the engine hears nothing.
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    if (active) shownSerial_ = ++engine_->shownCount_;
    RefreshActive();
    if (!scene_->Live() || pendingDestroy_) return;
    const bool now = ActiveInHierarchy();
    if (!was && now) engine_->OnBecameActive(*this);
    if (was && !now) engine_->OnBecameInactive(*this);
}

void GameObject::SetParent(GameObject* parent) {
    if (parent_ == parent) return;
    ++engine_->hierarchyVersion_;
    const bool was = ActiveInHierarchy();
    // Must come before parent_ is overwritten, or the old parent would keep this child. `position`
    // is not converted, so the object shifts in the world with its new parent.
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    RefreshActive();
    if (!scene_->Live()) return;
    const bool now = ActiveInHierarchy();
    if (!was && now) engine_->OnBecameActive(*this);
    if (was && !now) engine_->OnBecameInactive(*this);
}

// Matches the exact type name, so a derived type is not found by its base's name; the first
// attached wins.
Component* GameObject::GetComponentByType(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->Type().name == typeName) return c.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->Join(engine_->Slots());
    // Taken before the move, which leaves `c` empty.
    Component& ref = *c;
    components_.push_back(std::move(c));
    ++engine_->objectsVersion_;
    if (scene_->Live() && ActiveInHierarchy() && !pendingDestroy_) {
        ref.awoken_ = true;
        engine_->SafeCall(ref, &Component::Awake);  // a failing Awake is logged, as on activation
        // Both conditions are read after Awake, which may have disabled the component or hidden
        // its object.
        if (ref.enabled_ && ActiveInHierarchy()) engine_->EnableComponent(ref);
    }
    engine_->Touched(*this);
}

}  // namespace th
