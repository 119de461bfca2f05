// Scene objects and their components.
//
// Lifecycle, owned by the engine (one public order, private virtual hooks):
//   created   Awake      once, when the object is first active in a live scene (parents first)
//   enabled   OnEnable   each time the component becomes active and enabled
//   start     Start      once, before the first frame after every object of the scene exists
//   frame     Update     every frame while active and enabled
//   disabled  OnDisable  when hidden or disabled; the component's routines stop
//   destroyed OnDestroy  once, at the end of the frame of a destroy, children first
//   triggers  OnTriggerEnter / OnTriggerExit, for objects that carry a trigger volume
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/fields.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/pool.h"
#include "engine/routine.h"
#include "engine/type_info.h"

namespace th {

class Engine;
class GameObject;
class Scene;
class Terrain;

// The cell of a terrain's sampled grid that a body last stood in, with its four corners' heights:
// the height of another point of the same cell comes from them without the grid.
struct GroundCell {
    // Followed only while the ground's version is unchanged: a terrain that comes or goes changes it.
    const Terrain* terrain = nullptr;
    uint32_t version = 0;  // the engine's ground version when the corners were read
    uint32_t place = 0;    // the terrain's place among the engine's terrains (then)
    int i = -1, j = -1;
    float h00 = 0, h10 = 0, h01 = 0, h11 = 0;
    // The terrain's corner then, and the box inside the cell (away from its edges) in which a point
    // is certain to fall in this cell: there the corners give the height at once.
    Vec3 origin;
    float x0 = 1, x1 = 0, z0 = 1, z1 = 0;
};

class Component : public Referable {
public:
    // Components come from the engine's pool: a creature made after another went costs no heap
    // allocation for its parts.
    static void* operator new(std::size_t size) { return pool::ForObject(size); }
    static void operator delete(void* p, std::size_t size) { pool::FreeObject(p, size); }

    virtual const TypeInfo& Type() const = 0;
    // Lists the component's fields (designer and working) under their names.
    virtual void Fields(FieldVisitor&) {}

    GameObject& GetObject() const { return *owner_; }
    // Attached to an object of a world (a component made to hold designer values is not).
    bool InWorld() const { return owner_ != nullptr; }
    inline Engine& GetEngine() const;
    inline Vec3& Position() const;
    inline Vec3& Euler() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    inline bool IsActiveAndEnabled() const;

    // Timed routines (see routine.h). They stop when the component is disabled or destroyed.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Delayed calls by operation name, in scaled time. They keep running while the component is
    // hidden and end when it is destroyed. An unknown name is logged as an error.
    void Invoke(std::string_view opName, double delaySeconds);
    bool IsInvoking(std::string_view opName) const;
    void CancelInvoke(std::string_view opName);
    void CancelInvoke();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A component that does not override Update is taken off the frame's list after one call.
    virtual void Update() { noUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnTriggerExit(GameObject& /*other*/) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;
    bool noUpdate_ = false;    // its Update is the empty one
    int32_t updateSlot_ = -1;  // its place in the engine's list of components to update
};

// `c` as a T, or null. A component of exactly type T is told by its type table (one comparison);
// whether another type derives from T is found out once per type, by dynamic_cast, and remembered:
// looking a component up by type is asked of many objects every frame.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (requires { typename T::OwnTypeTable; } && std::is_same_v<typename T::OwnTypeTable, T>) {
        static const TypeInfo* const wanted = &T::StaticType();
        const TypeInfo& type = c->Type();
        if (&type == wanted) return static_cast<T*>(c);
        // By type number: 0 not known yet, 1 a T, 2 not (room for more types than the game has).
        thread_local std::array<int8_t, 512> derives{};
        if (type.id > 0 && type.id < derives.size()) {
            int8_t& known = derives[type.id];
            if (known == 0) known = dynamic_cast<T*>(c) ? 1 : 2;
            return known == 1 ? static_cast<T*>(c) : nullptr;
        }
    }
    return dynamic_cast<T*>(c);
}

// A trigger volume: a sphere (radius) or an axis-aligned box (half extents) around the object's
// position plus an offset. Enter and leave are reported to the carrying object's components.
struct TriggerVolume {
    enum class Shape { Sphere, Box };
    Shape shape = Shape::Sphere;
    float radius = 1.0f;
    Vec3 halfExtents{1, 1, 1};
    Vec3 offset{};
    bool enabled = true;
};

// A body that trigger volumes detect: a sphere of `radius` at the object's position. A solid body
// (on an object without a parent) is also a disc on the ground that other solid bodies cannot
// enter: at the end of every step the engine moves overlapping ones apart, each by a share that
// falls with its `mass` (a mass of 0 or less is never moved).
struct Body {
    float radius = 0.5f;
    bool enabled = true;
    bool solid = false;
    float mass = 1.0f;
};

class GameObject : public Referable {
public:
    static void* operator new(std::size_t size) { return pool::ForObject(size); }
    static void operator delete(void* p, std::size_t size) { pool::FreeObject(p, size); }

    GameObject(Engine& engine, Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag;
    int32_t layer = 0;
    Vec3 position{};  // relative to the parent (the world's, for a root object)
    Vec3 euler{};
    // The position in the world: the parents' positions added up (parents do not rotate children).
    Vec3 WorldPosition() const {
        Vec3 p = position;
        for (const GameObject* o = parent_; o; o = o->parent_) p = p + o->position;
        return p;
    }
    // Its place in its scene: its root's name, then each child's down to its own, joined by '/'
    // (as Engine::FindByScenePath reads it).
    std::string ScenePath() const;
    const GameObject& Root() const {
        const GameObject* o = this;
        while (o->parent_) o = o->parent_;
        return *o;
    }
    // A body or a trigger volume is given when the object is created, shown or given a component
    // (in the same frame): that is when the physics pass looks for them.
    std::optional<TriggerVolume> trigger;
    std::optional<Body> body;

    Engine& GetEngine() const { return *engine_; }
    Scene& GetScene() const { return *scene_; }
    // Its identity: its handle's index and generation in one number, never that of another object of
    // its world while both are referred to (a handle to an object that is gone reads empty).
    uint64_t Id() const { return (static_cast<uint64_t>(SlotGeneration()) << 32) | SlotIndex(); }
    // Its place in its world's order of creation (1 for the first): plain data, never given twice in
    // a world, for what the game orders by age (the oldest prey, the order of trigger contacts).
    uint32_t Order() const { return order_; }

    bool ActiveSelf() const { return activeSelf_; }
    // When it was last switched on, in the engine's count of objects switched on (0: never since it
    // was made, shown from the start): views draw the later-shown of two siblings above the other.
    uint64_t ShownSerial() const { return shownSerial_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    void SetParent(GameObject* parent);
    // The first descendant (depth first, this object included) that carries a T.
    template <class T>
    T* GetComponentInChildren() const;

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    Component* GetComponentByType(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool PendingDestroy() const { return pendingDestroy_; }

private:
    friend class Engine;
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive();  // recomputes the cached hierarchy flag of this object and its children

    Engine* engine_;
    Scene* scene_;
    uint32_t order_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    uint64_t shownSerial_ = 0;
    bool pendingDestroy_ = false;
    bool removed_ = false;      // taken out of its scene by the frame's flush
    bool physical_ = false;     // listed by the engine as having a body or a trigger volume
    bool touched_ = false;      // to be looked at for one at the next physics pass
    uint64_t coveredPass_ = 0;  // the last physics pass in which its volume held every body
    // Where its body last stood on the ground, and the ground then: a body that has not moved
    // since, on unchanged ground, stands where it stood.
    float groundX_ = 0, groundZ_ = 0, groundY_ = 0;
    uint32_t groundVersion_ = 0;
    GroundCell groundCell_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// A scene: the objects it holds, in creation order.
class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
    bool Live() const { return live_; }

private:
    friend class Engine;
    friend class GameObject;
    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

// A template object: instantiating it runs `build` on a fresh object, then shows it or keeps it
// hidden as the template is stored.
struct Prefab {
    std::string name;
    bool active = true;
    std::function<void(GameObject&)> build;
};

// Asked of every component every frame: defined here, where the objects they read are known.
Engine& Component::GetEngine() const { return owner_->GetEngine(); }
Vec3& Component::Position() const { return owner_->position; }
Vec3& Component::Euler() const { return owner_->euler; }
bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->GetScene().Live() && owner_->ActiveInHierarchy();
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : children_)
        if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
template <class R, class... P, class... V>
void TypeBuilder<T>::Call(T& self, R (T::*method)(P...), V&&... v) {
    if constexpr (std::is_same_v<R, Routine>) {
        self.StartCoroutine((self.*method)(std::forward<V>(v)...));
    } else {
        (self.*method)(std::forward<V>(v)...);
    }
}

}  // namespace th
