/*
 * Runs a game world: it builds scenes, wakes and retires their components through hooks, advances
 * frames and frees what was destroyed. Launch must come first, since Step does nothing outside a
 * run. Step takes starts, physics, updates and scheduled work in a fixed order, then carries out
 * the destroys and the scene load that were queued meanwhile, so running hooks do not lose the
 * objects under them. Hooks can call back into the engine at nearly any point, which is why flags
 * are set before a hook runs and lists are walked by index, handle or snapshot.
 */
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/preference_store.h"
#include "engine/terrain.h"

namespace th {

// ---- the world a thread runs --------------------------------------------------------------------

namespace {
// The engines of this thread, oldest first, and the one it runs.
struct ThreadWorlds {
    Engine* current = nullptr;
    std::vector<Engine*> live;
};
ThreadWorlds& Worlds() {
    // One instance per thread, so engines on different threads do not see each other and the list
    // needs no lock.
    thread_local ThreadWorlds worlds;
    return worlds;
}
void SetCurrent(Engine* engine) {
    Worlds().current = engine;
    // Set together with the current engine, so that the slot table in use belongs to the engine
    // being run.
    detail::currentSlots = engine ? &engine->Slots() : nullptr;
}
}  // namespace

Engine* Engine::Current() { return Worlds().current; }
void Engine::MakeCurrent() { SetCurrent(this); }

namespace detail {
uint32_t NextRunSlot() {
    // Ids are shared by all engines and threads, hence the atomic counter; each engine uses them
    // as indexes into its own slots.
    static std::atomic<uint32_t> last{0};
    return last++;
}
Engine* CurrentEngine() { return Engine::Current(); }
void* RunSlot(Engine& engine, uint32_t id, MakeFn make, DropFn drop, const void* initial) {
    // The value is made on first use. DropSlots empties the vector, so the first use after a new
    // launch makes it again from `initial`.
    if (id < engine.runSlots_.size() && engine.runSlots_[id].value) return engine.runSlots_[id].value;
    return Engine::MakeSlot(engine.runSlots_, id, make, drop, initial);
}
}  // namespace detail

void* Engine::MakeSlot(std::vector<StateSlot>& slots, uint32_t id, detail::MakeFn make, detail::DropFn drop,
                       const void* initial) {
    if (slots.size() <= id) slots.resize(id + 1);
    // The right side is evaluated before slots[id], so a `make` that itself asks for another slot
    // may grow the vector without leaving a stale reference here.
    slots[id] = StateSlot{make(initial), drop};
    return slots[id].value;
}

void Engine::DropSlots(std::vector<StateSlot>& slots) {
    // Dropped newest first; a value's destructor may not read another run value.
    std::vector<StateSlot> dropping;
    // The member is emptied before any destructor runs, so the list being walked cannot change
    // under the loop.
    dropping.swap(slots);
    for (auto it = dropping.rbegin(); it != dropping.rend(); ++it)
        if (it->value) it->drop(it->value);
}

void Engine::AddLaunchListener(const void* owner, std::function<void()> listener) {
    launchListeners_.emplace_back(owner, std::move(listener));
}

void Engine::RemoveLaunchListeners(const void* owner) {
    // One owner may have added several listeners; they all go together.
    std::erase_if(launchListeners_, [owner](const auto& l) { return l.first == owner; });
}

// ---- construction ---------------------------------------------------------------------------------

Engine::Engine(Device& device, PreferenceStore& store, uint64_t seed)
    : device_(device), store_(store), scheduler_(*this), random_(seed) {
    // The newest engine becomes the thread's current one, and the destructor falls back through
    // this list.
    Worlds().live.push_back(this);
    SetCurrent(this);
    // A value read with another type than it was stored with is a data fault worth a line.
    store_.SetErrorLog([this](std::string_view line) { LogError(line); }, this);
}

Engine::~Engine() {
    // The objects are freed in this engine's world.
    ThreadWorlds& worlds = Worlds();
    // Remembered so that destroying an engine that is not the current one leaves the current one
    // in place.
    Engine* const was = worlds.current;
    SetCurrent(this);
    store_.ClearErrorLog(this);
    // The process ends: no hooks run. Routines are dropped before the objects they belong to.
    scheduler_.Clear();
    // Writes to the components it lists, so it has to run before the scenes that own them are
    // freed.
    ClearUpdaters();
    systems_.clear();
    terrains_.clear();
    physical_.clear();
    active_.reset();
    persistent_.reset();
    graveyard_.clear();
    // The slots go after the objects, whose destructors may still read these values.
    DropSlots(runSlots_);
    DropSlots(worldSlots_);
    assert(slots_.Live() == 0 && "an object holding a slot of this engine outlives it");
    assert(std::find(worlds.live.begin(), worlds.live.end(), this) != worlds.live.end() &&
           "an engine goes on the thread that made it");
    std::erase(worlds.live, this);
    // If this engine was the current one, the newest of those left takes over, or none when it was
    // the last.
    SetCurrent(was != this ? was : worlds.live.empty() ? nullptr : worlds.live.back());
}

void Engine::SetBuildList(std::vector<SceneDef> scenes) { buildList_ = std::move(scenes); }

int Engine::BuildIndexOf(std::string_view sceneName) const {
    // Names are not checked for duplicates: the first scene with the name wins.
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == sceneName) return static_cast<int>(i);
    return -1;
}

// ---- hooks ----------------------------------------------------------------------------------------

void Engine::SafeCall(Component& c, void (Component::*hook)()) {
    // An exception ends the hook that threw it and nothing more: it is logged under the
    // component's type name and the caller goes on with the next step. Flags the caller set
    // beforehand stay set, so a failed Awake or Start is not tried again.
    try {
        (c.*hook)();
    } catch (const std::exception& e) {
        LogError(c.Type().name + ": " + e.what());
    } catch (...) {
        LogError(c.Type().name + ": unknown error");
    }
}

void Engine::EnableComponent(Component& c) {
    if (c.onEnableCalled_ || c.destroyed_) return;
    // Set before the hook, so that enabling the component again from inside OnEnable returns at
    // once.
    c.onEnableCalled_ = true;
    SafeCall(c, &Component::OnEnable);
    if (!c.started_) {
        // A component not yet started gets no updates; RunStarts adds it to the updaters after its
        // Start. Enabling it twice before then queues it twice, and the second entry is skipped
        // because started_ is set by then.
        toStart_.emplace_back(&c);
    } else if (c.onEnableCalled_) {
        // Checked again because OnEnable may have disabled its own component, which must then stay
        // out of the updaters.
        AddUpdater(c);
    }
}

void Engine::DisableComponent(Component& c) {
    // OnDisable is paired with OnEnable: a component that was not enabled gets no hook. Clearing
    // the flag first also ends a nested call from inside OnDisable.
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    RemoveUpdater(c);
    SafeCall(c, &Component::OnDisable);
    // Comes after the hook so that routines started by OnDisable are stopped as well.
    scheduler_.StopAll(c);
}

void Engine::AddUpdater(Component& c) {
    // updateSlot_ is the component's index in updaters_, or -1 when it is not listed, which makes
    // a second add harmless.
    if (c.noUpdate_ || c.updateSlot_ >= 0) return;
    c.updateSlot_ = static_cast<int32_t>(updaters_.size());
    updaters_.push_back(&c);
}

void Engine::RemoveUpdater(Component& c) {
    if (c.updateSlot_ < 0) return;
    const auto slot = static_cast<size_t>(c.updateSlot_);
    Component* last = updaters_.back();
    // Removal in constant time: the last entry fills the gap. Removing B from A, B, C, D leaves A,
    // D, C with D's slot now 1, so update order is not kept.
    updaters_[slot] = last;
    last->updateSlot_ = c.updateSlot_;
    updaters_.pop_back();
    // Must come last: when c is itself the last entry, the lines above have just written its old
    // slot back.
    c.updateSlot_ = -1;
}

void Engine::ClearUpdaters() {
    for (Component* c : updaters_) c->updateSlot_ = -1;
    updaters_.clear();
}

void Engine::ForgetComponent(Component& c) {
    RemoveUpdater(c);
    if (!terrains_.empty())
        if (auto* t = dynamic_cast<Terrain*>(&c)) RemoveTerrain(*t);
    // Entries are nulled, not erased, because RunUpdates may be walking this batch by index; it
    // skips nulls.
    for (auto& p : updateBatch_)
        if (p == &c) p = nullptr;
}

void Engine::OnBecameActive(GameObject& o) {
    Touched(o);  // its components' wake may give it a body or a volume
    // Index loops: hooks may add components or children.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        // Asked again before each component, since the hook of the previous one may have
        // deactivated or destroyed the object.
        if (!o.ActiveInHierarchy() || o.pendingDestroy_) return;
        Component& c = *o.components_[i];
        if (!c.awoken_) {
            // Set before the call, so a hook that reactivates the object cannot cause a second
            // Awake.
            c.awoken_ = true;
            SafeCall(c, &Component::Awake);
        }
        // Awake may have disabled the component or deactivated the object, in which case OnEnable
        // has to wait.
        if (c.enabled_ && o.ActiveInHierarchy()) EnableComponent(c);
    }
    // Children wake after their parent's components. A child switched off itself is passed over
    // with its whole subtree.
    for (size_t i = 0; i < o.children_.size(); ++i) {
        GameObject* child = o.children_[i];
        if (child->activeSelf_ && !child->pendingDestroy_) OnBecameActive(*child);
    }
}

void Engine::OnBecameInactive(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) DisableComponent(*o.components_[i]);
    for (size_t i = 0; i < o.children_.size(); ++i) {
        GameObject* child = o.children_[i];
        // A child that is switched off was already inactive, so its subtree has nothing to
        // disable.
        if (child->activeSelf_) OnBecameInactive(*child);
    }
}

void Engine::DestroyNow(GameObject& o) {
    // Children go before their parent, so a parent's OnDestroy runs once those below it have had
    // theirs. No memory is freed here; that is left to the caller.
    for (size_t i = 0; i < o.children_.size(); ++i) DestroyNow(*o.children_[i]);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // Makes a repeated visit harmless, as when a child and its parent are both queued for
        // destruction in one frame.
        if (c.destroyed_) continue;
        DisableComponent(c);
        // A component that did not wake gets no OnDestroy, which keeps the two hooks paired.
        if (c.awoken_) SafeCall(c, &Component::OnDestroy);
        c.destroyed_ = true;
        // DisableComponent returns early for a component that was not enabled, and OnDestroy may
        // have started routines, so they are stopped here again.
        scheduler_.StopAll(c);
        scheduler_.CancelInvoke(c, nullptr);
    }
}

// ---- runs -----------------------------------------------------------------------------------------

void Engine::Launch(std::optional<std::string> scene, const std::function<void(Engine&)>& beforeScene) {
    MakeCurrent();
    // Gives the previous run's objects their disable and destroy hooks before its state is wiped.
    if (running_) Shutdown();
    // A new run: the platforms drop the last run's state.
    for (size_t i = 0; i < launchListeners_.size(); ++i) launchListeners_[i].second();
    scheduler_.Clear();
    // Like the scheduler, the updaters refer to components, so both are emptied while the objects
    // still exist.
    ClearUpdaters();
    systems_.clear();
    terrains_.clear();
    physical_.clear();
    active_.reset();
    persistent_.reset();
    graveyard_.clear();
    toDestroy_.clear();
    toStart_.clear();
    contacts_.clear();
    touched_.clear();
    asyncLoads_.clear();
    pendingLoad_.reset();
    // The class-wide values start fresh, once nothing of the last run is left to read them.
    DropSlots(runSlots_);
    time_ = deltaTime_ = realDelta_ = realtime_ = 0;
    held_ = false;
    timeScale_ = 1.0f;
    frame_ = 0;
    quitRequested_ = false;
    running_ = true;

    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    if (beforeScene) {
        // Sends objects created by the callback to the run-wide scene. That scene is not live yet,
        // so instantiated prefabs stay dormant until the activation below.
        building_ = persistent_.get();
        beforeScene(*this);
        building_ = nullptr;
    }
    ActivateScene(*persistent_);  // the run-wide objects wake once they all exist
    int index = 0;
    if (scene) {
        index = BuildIndexOf(*scene);
        if (index < 0) {
            LogError("Launch: no scene named " + *scene + " in the build");
            // An unknown name is reported and the first scene of the build is loaded instead.
            index = 0;
        }
    }
    if (buildList_.empty()) {
        LogError("Launch: the build has no scenes");
        // The run stays on with its run-wide objects but without an active scene.
        return;
    }
    // Loads at once, without the wait for the end of a frame that LoadScene implies.
    DoLoad(index);
}

void Engine::Shutdown() {
    if (!running_) return;
    MakeCurrent();
    // The active scene goes first, so its hooks still find the run-wide objects intact.
    for (Scene* s : {active_.get(), persistent_.get()}) {
        if (s) DestroyScene(*s);
    }
    scheduler_.Clear();
    // Committed after the destroy hooks, so that what they wrote to the store is included.
    store_.Commit();
    physical_.clear();
    active_.reset();
    persistent_.reset();
    graveyard_.clear();
    running_ = false;
}

void Engine::DestroyScene(Scene& scene) {
    for (size_t i = 0; i < scene.objects_.size(); ++i) {
        GameObject& o = *scene.objects_[i];
        // Only roots are started from, since DestroyNow goes down to the children itself. The
        // scene keeps owning the objects until it is freed.
        if (!o.parent_) DestroyNow(o);
    }
    scene.live_ = false;
}

std::unique_ptr<Scene> Engine::BuildScene(int buildIndex) {
    auto scene = std::make_unique<Scene>(buildList_[static_cast<size_t>(buildIndex)].name, buildIndex);
    // Directs CreateObject to this scene. As the scene is not live, nothing wakes before it is
    // complete.
    building_ = scene.get();
    try {
        buildList_[static_cast<size_t>(buildIndex)].build(*this, *scene);
    } catch (const std::exception& e) {
        // A builder that fails leaves the objects made so far, and the partly built scene is still
        // returned and activated.
        LogError("building scene " + scene->Name() + ": " + e.what());
    } catch (...) {
        LogError("building scene " + scene->Name() + ": unknown error");
    }
    building_ = nullptr;
    return scene;
}

void Engine::ActivateScene(Scene& scene) {
    scene.live_ = true;
    // Objects created by hooks during activation are activated as they are created. A hook may
    // also move objects out of the list (DontDestroyOnLoad), so walk a snapshot of the roots;
    // waking an object twice does nothing.
    std::vector<Handle<GameObject>> roots;
    roots.reserve(scene.objects_.size());
    for (const auto& o : scene.objects_)
        if (!o->parent_) roots.emplace_back(o.get());
    for (const Handle<GameObject>& h : roots) {
        GameObject* o = Resolve(h);
        // Each root is checked again when its turn comes: earlier hooks may have freed it,
        // deactivated it, queued it for destruction or moved it to a scene that is not live.
        if (o && o->scene_->live_ && o->ActiveInHierarchy() && !o->pendingDestroy_) OnBecameActive(*o);
    }
}

void Engine::DoLoad(int buildIndex) {
    if (active_) {
        DestroyScene(*active_);
        // Every routine and call of the old scene is gone with it; free the objects now.
        ForgetPhysical(active_.get());
        // The old scene is freed before the new one is built, so the two do not exist side by
        // side.
        active_.reset();
    }
    active_ = BuildScene(buildIndex);
    ActivateScene(*active_);
    Emit("scene", active_->Name());
}

void Engine::LoadScene(std::string_view name) {
    const int index = BuildIndexOf(name);
    if (index < 0) {
        LogError("LoadScene: no scene named " + std::string(name) + " in the build");
        return;
    }
    // Just a request, carried out at the end of the frame. A later call in the same frame replaces
    // it.
    pendingLoad_ = index;
}

void Engine::LoadScene(int buildIndex) {
    // The negative check comes first because the cast would turn -1 into a huge index.
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= buildList_.size()) {
        LogError("LoadScene: build index " + std::to_string(buildIndex) + " is not in the build");
        return;
    }
    pendingLoad_ = buildIndex;
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(std::string_view name) {
    const int index = BuildIndexOf(name);
    if (index < 0) {
        LogError("LoadSceneAsync: no scene named " + std::string(name) + " in the build");
        return std::make_shared<AsyncLoad>();  // never completes
    }
    return LoadSceneAsync(index);
}

std::shared_ptr<AsyncLoad> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncLoad>();
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= buildList_.size()) {
        LogError("LoadSceneAsync: build index " + std::to_string(buildIndex) + " is not in the build");
        return op;
    }
    op->buildIndex_ = buildIndex;
    // Measured on real time, so a time scale of 0 does not stall a load.
    op->startReal_ = realtime_;
    asyncLoads_.push_back(op);
    return op;
}

void Engine::RunAsyncLoads() {
    const double total = std::max(0.0, device_.sceneLoadSeconds);
    for (auto& op : asyncLoads_) {
        const double elapsed = realtime_ - op->startReal_;
        // A load time of zero, or a negative one clamped to zero, completes on the first check
        // instead of dividing by zero.
        const double fraction = total > 0 ? elapsed / total : 1.0;
        // Progress stops at 0.9 until the load is handed over: with a total of 2 seconds, 1 second
        // shows 0.5 and 1.9 seconds still shows 0.9.
        op->progress_ = static_cast<float>(std::min(0.9, fraction));
        // One load is handed over per frame. A finished load waits while its activation is not
        // allowed or while another request is pending, and is tried again next frame. The small
        // tolerance absorbs rounding in summed frame times.
        if (fraction >= 1.0 - 1e-9 && op->allowSceneActivation && !pendingLoad_) {
            pendingLoad_ = op->buildIndex_;
            op->progress_ = 1.0f;
            op->done_ = true;
        }
    }
    std::erase_if(asyncLoads_, [](const auto& op) { return op->done_; });
}

void Engine::DontDestroyOnLoad(GameObject& o) {
    if (o.parent_) {
        LogError("DontDestroyOnLoad only works for root objects: " + o.name);
        return;
    }
    // Already in the run-wide scene, so a repeated call changes nothing.
    if (&o.GetScene() == persistent_.get()) return;
    ++objectsVersion_;
    Scene& from = o.GetScene();
    // Move the object and its descendants into the run-wide set, keeping their order.
    std::vector<GameObject*> subtree{&o};
    // The list grows while it is walked, which reaches descendants of any depth without recursion.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* c : subtree[i]->children_) subtree.push_back(c);
    for (GameObject* m : subtree) {
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(), [m](const auto& p) { return p.get() == m; });
        if (it == from.objects_.end()) continue;
        // Ownership moves but the object stays at its address, so parent and child pointers remain
        // valid.
        persistent_->objects_.push_back(std::move(*it));
        from.objects_.erase(it);
        m->scene_ = persistent_.get();
    }
}

// ---- objects --------------------------------------------------------------------------------------

GameObject& Engine::CreateObject(std::string name) {
    // A scene or prefab under construction takes the object first, then the active scene, then the
    // run-wide one. At least one of them has to exist.
    Scene* scene = building_ ? building_ : active_ ? active_.get() : persistent_.get();
    scene->objects_.push_back(std::make_unique<GameObject>(*this, *scene, std::move(name)));
    ++objectsVersion_;
    GameObject& o = *scene->objects_.back();
    Touched(o);
    return o;
}

GameObject& Engine::Instantiate(const Prefab& prefab, Vec3 position, Vec3 euler) {
    // Built dormant in a scratch scene, then moved into the live scene and activated.
    Scene scratch("", -1);
    // Saved because a prefab's build may instantiate another prefab: the inner one then lands in
    // the outer scratch scene and stays dormant with it.
    Scene* const saved = building_;
    building_ = &scratch;
    GameObject& root = CreateObject(prefab.name);
    root.position = position;
    root.euler = euler;
    if (prefab.build) {
        try {
            prefab.build(root);
        } catch (const std::exception& e) {
            LogError("building " + prefab.name + ": " + e.what());
        } catch (...) {
            LogError("building " + prefab.name + ": unknown error");
        }
    }
    // Applied after the build, so the builder works on the object before the prefab's own active
    // flag takes effect.
    root.activeSelf_ = prefab.active;
    root.RefreshActive();
    building_ = saved;
    Scene* target = building_ ? building_ : active_ ? active_.get() : persistent_.get();
    for (auto& obj : scratch.objects_) {
        obj->scene_ = target;
        target->objects_.push_back(std::move(obj));
    }
    // When the target is still being built, waking is left to whoever activates that scene or the
    // outer prefab.
    if (target->live_ && root.activeSelf_) OnBecameActive(root);
    return root;
}

void Engine::Destroy(GameObject& o, double delaySeconds) {
    if (o.pendingDestroy_) return;
    // A delay of zero or less means the end of this frame; a longer one is kept by the scheduler.
    if (delaySeconds > 0) {
        scheduler_.DestroyLater(o, delaySeconds);
        return;
    }
    // The object is only marked and queued. It stays in its scene, and references to it stay
    // valid, until FlushDestroyed.
    o.pendingDestroy_ = true;
    toDestroy_.emplace_back(&o);
}

std::optional<double> Engine::DestroyDueIn(const GameObject& object) const {
    const std::optional<double> due = scheduler_.DestroyDue(object);
    if (!due) return std::nullopt;
    // Counted in game time: due at 12.0 with time_ at 10.5 gives 1.5. A moment already past gives
    // 0.
    return std::max(0.0, *due - time_);
}

void Engine::FlushDestroyed() {
    for (size_t i = 0; i < toDestroy_.size(); ++i) {  // hooks may destroy more
        GameObject* o = Resolve(toDestroy_[i]);
        // The handle no longer resolves if the object has been freed since it was queued.
        if (!o) continue;
        DestroyNow(*o);
    }
    // Every object of the removed subtrees is marked, and each scene that held one drops its marked
    // objects in one pass that keeps the others in creation order: the cost is a pass per frame
    // that removes anything, not a search per object.
    removedScenes_.clear();
    for (size_t i = 0; i < toDestroy_.size(); ++i) {
        GameObject* o = Resolve(toDestroy_[i]);
        // Skips an object already taken out as part of a queued ancestor's subtree, or queued
        // twice.
        if (!o || o->removed_) continue;
        subtree_.clear();
        subtree_.push_back(o);
        for (size_t k = 0; k < subtree_.size(); ++k)
            for (GameObject* c : subtree_[k]->children_) subtree_.push_back(c);
        // Only the top of the subtree is unlinked; the links inside it stay as they are.
        if (o->parent_) std::erase(o->parent_->children_, o);
        for (GameObject* m : subtree_) m->removed_ = true;
        Scene* scene = &o->GetScene();
        if (std::find(removedScenes_.begin(), removedScenes_.end(), scene) == removedScenes_.end())
            removedScenes_.push_back(scene);
    }
    for (Scene* scene : removedScenes_) {
        auto& objects = scene->objects_;
        size_t kept = 0;
        for (size_t r = 0; r < objects.size(); ++r) {
            // With A, B, C and B marked, B goes to the graveyard, C moves into slot 1 and kept
            // ends at 2. The emptied tail is then erased.
            if (objects[r]->removed_) {
                graveyard_.push_back(std::move(objects[r]));
            } else {
                if (kept != r) objects[kept] = std::move(objects[r]);
                ++kept;
            }
        }
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(kept), objects.end());
    }
    if (!removedScenes_.empty()) ForgetPhysical(nullptr);  // before the graveyard frees them
    toDestroy_.clear();
}

GameObject* Engine::FindByScenePath(std::string_view path) const {
    GameObject* found = nullptr;
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        // Without a slash the position is npos, and substr then takes the whole rest as the last
        // name.
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        GameObject* next = nullptr;
        if (!found) {
            for (const Scene* scene : {ActiveScene(), PersistentScene()}) {
                if (!scene) continue;
                // The first root with the name wins, the active scene before the run-wide one.
                // There is no backtracking: if two roots are named A and only the second has a
                // child B, "A/B" finds nothing.
                for (const auto& o : scene->Objects())
                    if (!next && !o->Parent() && !o->PendingDestroy() && o->name == name) next = o.get();
            }
        } else {
            for (GameObject* child : found->Children())
                if (!next && !child->PendingDestroy() && child->name == name) next = child;
        }
        if (!next) return nullptr;
        found = next;
    }
    return found;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    // The first in the same order as ForEachObject, stopping there.
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        if (!s) continue;
        for (const auto& o : s->Objects())
            if (!o->PendingDestroy() && o->tag == tag && o->ActiveInHierarchy()) return o.get();
    }
    return nullptr;
}

Component* Engine::FindComponentByType(std::string_view typeName, int* count) const {
    Component* found = nullptr;
    int n = 0;
    ForEachObject([&](GameObject& o) {
        for (const auto& c : o.Components()) {
            // Compares the exact type name, so a derived type does not match its base. The walk
            // goes on after the first hit because the count needs the rest.
            if (c->Type().name == typeName && !c->destroyed_) {
                if (!found) found = c.get();
                ++n;
            }
        }
    });
    if (count) *count = n;
    return found;
}

int32_t Engine::RandomRange(int32_t low, int32_t high) { return random_.Range(low, high); }

// ---- frame loop -----------------------------------------------------------------------------------

void Engine::SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

void Engine::RunStarts() {
    // Components enabled by a Start hook join the emptied toStart_ and start next frame, so this
    // loop cannot go on without end.
    startBatch_.swap(toStart_);
    for (auto& h : startBatch_) {
        Component* c = Resolve(h);
        // One that is disabled at this point drops out of the queue; EnableComponent queues it
        // again later.
        if (!c || c->started_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        SafeCall(*c, &Component::Start);
        // Start may have disabled its own component, so both conditions are checked afresh.
        if (c->onEnableCalled_ && c->IsActiveAndEnabled()) AddUpdater(*c);
    }
    startBatch_.clear();
}

void Engine::RunUpdates() {
    // A snapshot: Update hooks may enable, disable or destroy components.
    // An object already being destroyed when the frame's updates begin gets none.
    updateBatch_.clear();
    for (Component* c : updaters_)
        if (!c->owner_->pendingDestroy_) updateBatch_.push_back(c);
    for (size_t i = 0; i < updateBatch_.size(); ++i) {
        Component* c = updateBatch_[i];
        // Null means forgotten during this pass, and a negative slot means an earlier hook took it
        // off the list. Components added by hooks are not in the snapshot and first update next
        // frame.
        if (!c || c->updateSlot_ < 0 || !c->IsActiveAndEnabled()) continue;
        SafeCall(*c, &Component::Update);
        // AddUpdater refuses such a component as well, so it costs nothing in later frames.
        if (c->noUpdate_) RemoveUpdater(*c);
    }
    updateBatch_.clear();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->StepFrame();
}

void Engine::Hold(bool held) {
    // Emits an event only when the state changes, so repeated calls are silent.
    if (held == held_) return;
    held_ = held;
    Emit("platform", held ? "stand" : "go");
}

void Engine::Step(double realDelta) {
    if (!running_) return;
    MakeCurrent();
    ++frame_;
    if (held_) {  // the frame is counted and real time passes, and nothing of the game
        realDelta_ = realDelta;
        deltaTime_ = 0;
        realtime_ += realDelta;
        device_.AdvanceRealTime(realDelta);
        return;
    }
    realDelta_ = realDelta;
    // Game time follows the scale and real time does not: 0.02 real seconds at scale 0.5 advance
    // time_ by 0.01.
    deltaTime_ = realDelta * timeScale_;
    time_ += deltaTime_;
    realtime_ += realDelta;
    device_.AdvanceRealTime(realDelta);

    // Starts come before updates, so a component's first Update can follow its Start in the same
    // frame.
    RunStarts();
    RunPhysics();
    RunUpdates();
    scheduler_.Run(time_, realtime_, frame_);
    SeparateBodies();
    StandMovedBodies();
    RunAsyncLoads();

    // End of frame: destroys, then a scene load, then the store's commit.
    FlushDestroyed();
    if (pendingLoad_) {
        const int index = *pendingLoad_;
        // Cleared before loading, so a LoadScene called by the new scene's waking hooks is kept
        // for the next frame.
        pendingLoad_.reset();
        DoLoad(index);
        // Takes out what those waking hooks destroyed, so it does not linger into the next frame.
        FlushDestroyed();
        StandMovedBodies();  // the new scene's bodies stand before anything looks at them
    }
    // Objects removed this frame are freed here, after the last code that could still hold a
    // reference from the flush.
    graveyard_.clear();
    store_.Commit();
    if (endOfFrame_) endOfFrame_();
}

// ---- services ---------------------------------------------------------------------------------------

void Engine::SetQualityLevel(int level) {
    quality_ = level;
    Emit("quality", std::to_string(level));
}

void Engine::SetMasterVolume(float volume) {
    volume_ = volume;
    Emit("volume", FormatStoreValue(StoreValue{volume}));
}

void Engine::OpenURL(std::string_view url) { Emit("url", url); }

void Engine::RequestQuit() {
    // Ends nothing by itself: the flag stays set until the next Launch, and Step keeps running if
    // it is called.
    quitRequested_ = true;
    Emit("quit", "");
}

void Engine::PlaySound(std::string_view name) { Emit("sound", name); }

void Engine::PlaySound(std::string_view name, Vec3 at) {
    // Without a sink the event would be dropped anyway, so the JSON is not built.
    if (!sink_) return;
    // The members of {"at":[x,y,z]}, without its braces.
    const std::string details = nlohmann::ordered_json{{"at", {at.x, at.y, at.z}}}.dump();
    Emit("sound", name, std::string_view(details).substr(1, details.size() - 2));
}

void Engine::Toast(std::string_view message, ToastPosition position, int seconds) {
    // The members of {"pos":"bottom","secs":1}, without its braces.
    const std::string details =
        nlohmann::ordered_json{{"pos", position == ToastPosition::Top ? "top" : "bottom"}, {"secs", seconds}}.dump();
    Emit("toast", message, std::string_view(details).substr(1, details.size() - 2));
}

void Engine::Log(std::string_view line) { Emit("log", line); }
void Engine::LogError(std::string_view line) { Emit("error", line); }
void Engine::EngineAnalyticsEvent(std::string_view name) { Emit("engine-analytics", name); }

const std::string* Engine::LoadResource(std::string_view name) const {
    auto it = resources_.find(name);
    // Points at the stored text itself, or is null when no resource has the name.
    return it == resources_.end() ? nullptr : &it->second;
}

void Engine::Emit(std::string_view kind, std::string_view text, std::string_view extra) {
    // With no sink, events vanish silently, and that includes errors passed to LogError.
    if (!sink_) return;
    sink_(EngineEvent{realtime_, frame_, kind, text, extra});
}

}  // namespace th
