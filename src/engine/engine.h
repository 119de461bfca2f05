// The runtime: one application run's frame loop, time, scenes, objects, triggers, random numbers
// and the services the game reaches (device, local clock, store, log, toasts, quality, volume,
// browser, quit, sound, built-in resources). Every outward effect is also reported as an event.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/cell_grid.h"
#include "engine/device.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/run_static.h"
#include "engine/scheduler.h"
#include "engine/terrain.h"

namespace th {

class PreferenceStore;

// One thing the game did that the outside world can see.
struct EngineEvent {
    double t = 0;  // real seconds since the run's launch
    int64_t frame = 0;
    std::string_view kind;
    std::string_view text;
    std::string_view extra;  // further JSON members, already rendered (`"pos":"bottom","secs":1`)
};

// A system that the engine steps as a whole, once a frame, after the components' own updates (the
// creatures' minds are one): a run's state adds itself, and the list starts empty at every launch.
class FrameSystem {
public:
    virtual void StepFrame() = 0;

protected:
    ~FrameSystem() = default;
};

struct SceneDef {
    std::string name;
    std::function<void(Engine&, Scene&)> build;
};

// An asynchronous single-scene load. Progress runs with real time to 0.9 over 90% of the device's
// load time; the new scene takes over at the end of the first frame at or after the full load
// time in which activation is allowed.
class AsyncLoad {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    int buildIndex_ = 0;
    double startReal_ = 0;
    float progress_ = 0;
    bool done_ = false;
};

class Engine {
public:
    using EventSink = std::function<void(const EngineEvent&)>;

    // The new engine is the one its thread runs (see Current) until it is destroyed or the thread
    // runs another.
    Engine(Device& device, PreferenceStore& store, uint64_t seed);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- the world a thread runs ---------------------------------------------------------------
    // Everything that lives for a run lives in its engine: the objects' table of handles, the
    // class-wide `instance` slots and flags (run_static.h), the state of the platforms' packages,
    // the tools' hooks. A thread runs one engine at a time: the one it last created, launched,
    // stepped, shut down or made current; when that engine is destroyed, the newest other engine
    // of the thread that still lives (or none). Handles and class-wide values resolve in it. An
    // engine is made, run and destroyed on one thread.
    static Engine* Current();
    void MakeCurrent();
    // The number of this engine's world in the process (handles carry it).
    uint32_t World() const { return slots_.World(); }
    detail::SlotTable& Slots() { return slots_; }
    // What `handle` points at in this engine's world (the engine's own loops resolve through this,
    // whichever world the thread runs).
    template <class T>
    T* Resolve(const Handle<T>& handle) const {
        return static_cast<T*>(slots_.Resolve(handle.RawWorld(), handle.RawIndex(), handle.RawGeneration()));
    }

    // One T for the current run: made (value-initialised) on first use, dropped at the next launch.
    template <class T>
    T& RunState();
    // The run's T, or null when the run has made none.
    template <class T>
    const T* FindRunState() const;
    // One T for the engine's whole life (a tool's hooks, say): made on first use.
    template <class T>
    T& WorldState();
    // `listener` runs at the start of every launch, before the run-wide state starts fresh: a
    // platform drops what belonged to the last run. `owner` withdraws it (before it goes).
    void AddLaunchListener(const void* owner, std::function<void()> listener);
    void RemoveLaunchListeners(const void* owner);

    // ---- build list and runs -------------------------------------------------------------------
    void SetBuildList(std::vector<SceneDef> scenes);
    const std::vector<SceneDef>& BuildList() const { return buildList_; }
    int BuildIndexOf(std::string_view sceneName) const;  // -1 when not in the build
    // Starts a new run at the first scene of the build (or the named scene). Class-wide flags
    // start fresh. `beforeScene` runs first (the runner uses it to create run-wide objects).
    void Launch(std::optional<std::string> scene = std::nullopt, const std::function<void(Engine&)>& beforeScene = {});
    // One frame of `realDelta` seconds of real time (while the platform holds the game, real time
    // passes and nothing else: see Hold).
    void Step(double realDelta);
    // The platform holds the game while the player cannot play: a full-screen advertisement covers
    // the screen, or the app is behind another (a window minimised, hidden or without the focus, a
    // page hidden). It stands still as a phone's app does: a held step counts its frame and passes
    // real time and the device's clock, and steps nothing of the scenes (no update, routine, delayed
    // call, physics or load runs, the scaled clock stands); a real-time wait that fell due meanwhile
    // completes in the first frame back, which goes on from the state the last one left. No
    // operation of the game is called for it. Raises "platform stand" and "platform go" as it
    // changes.
    void Hold(bool held);
    bool Held() const { return held_; }
    // Orderly shutdown: every live component gets its destroyed hook, then the store commits.
    void Shutdown();
    bool Running() const { return running_; }

    // ---- time -----------------------------------------------------------------------------------
    double Time() const { return time_; }            // scaled seconds since launch
    double DeltaTime() const { return deltaTime_; }  // scaled seconds of this frame
    double RealDeltaTime() const { return realDelta_; }
    double RealtimeSinceStartup() const { return realtime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale);
    int64_t FrameCount() const { return frame_; }

    // ---- scenes -----------------------------------------------------------------------------------
    Scene* ActiveScene() const { return active_.get(); }
    // ---- the ground ----------------------------------------------------------------------------------
    // The ground's height at world `x`, `z`: the first enabled terrain under it, or 0 where there
    // is none. Each frame, before its triggers are checked, every shown root object with a body is
    // set on it.
    float GroundHeight(float x, float z) const;
    // Stands root object `o`, a body, on the ground now if it has moved (or the ground has changed)
    // since it last stood: each physics pass does this for every body; a scene may do it sooner for
    // bodies it moved (the hunt does, before it publishes their places).
    void Stand(GameObject& o) {
        if (!terrains_.empty() && o.body && !o.parent_) StandIfMoved(o);
    }
    void AddTerrain(Terrain& terrain);
    // The enabled terrains, in the order they were enabled.
    const std::vector<Terrain*>& Terrains() const { return terrains_; }
    // The ground changed shape (a terrain's glades were set): bodies stand on it afresh.
    void GroundChanged() { ++groundVersion_; }
    void RemoveTerrain(Terrain& terrain);

    // The objects kept across scene loads (DontDestroyOnLoad); null before any is kept.
    Scene* PersistentScene() const { return persistent_.get(); }
    // Replaces the current scene at the end of the frame. An unknown name is logged and ignored.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
    // Keeps a root object (and its children) alive across every later scene load.
    void DontDestroyOnLoad(GameObject& object);
    // The active scene's objects, then the run-wide ones.
    template <class F>
    void ForEachObject(F&& f) const;

    // ---- objects -----------------------------------------------------------------------------------
    // Creates an object in the active scene (or the scene being built).
    GameObject& CreateObject(std::string name);
    GameObject& Instantiate(const Prefab& prefab, Vec3 position, Vec3 euler);
    void Destroy(GameObject& object, double delaySeconds = 0.0);
    // The scaled seconds left before a delayed destroy of `object` falls due; none when none is
    // pending (a view fades a body out by it).
    std::optional<double> DestroyDueIn(const GameObject& object) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // The shown or hidden object at `path`, its place in its scene ("Canvas/MenuBar/PlayButton":
    // a root's name, then each child's), in the active scene, then the run-wide one: the first of
    // that name at each step. Null when there is none (or the path is empty).
    GameObject* FindByScenePath(std::string_view path) const;
    // A number that changes whenever an object is created, given a component or kept across scene
    // loads: while it stays, ForEach meets the same components in the same order (less any gone).
    uint64_t ObjectsVersion() const { return objectsVersion_; }
    // Every live component of type T, in object order.
    template <class T, class F>
    void ForEach(F&& f) const;
    template <class T>
    T* FindComponent() const;
    Component* FindComponentByType(std::string_view typeName, int* count = nullptr) const;

    // ---- random integers over [low, high) -----------------------------------------------------------
    int32_t RandomRange(int32_t low, int32_t high);
    // The random generator's state, as its next draw (drawing nothing): for the world's digest.
    uint64_t RandomFingerprint() const { return random_.Fingerprint(); }

    // ---- services -----------------------------------------------------------------------------------
    Device& GetDevice() const { return device_; }
    PreferenceStore& Store() const { return store_; }
    Scheduler& GetScheduler() { return scheduler_; }

    int QualityLevel() const { return quality_; }
    void SetQualityLevel(int level);
    float MasterVolume() const { return volume_; }
    void SetMasterVolume(float volume);
    int SleepTimeout() const { return sleepTimeout_; }
    void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }  // -1: never sleep
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    void OpenURL(std::string_view url);
    void RequestQuit();
    bool QuitRequested() const { return quitRequested_; }
    // The game plays a sound: a "sound" event whose text is `name`. Its first word names the sound
    // ("wound", "kill", ...), the rest says what made it ("wound bear 12"). A sound heard from a
    // place in the world carries it in the event's details ("at":[x,y,z]).
    void PlaySound(std::string_view name);
    void PlaySound(std::string_view name, Vec3 at);
    enum class ToastPosition { Top, Bottom };
    void Toast(std::string_view message, ToastPosition position, int seconds);
    void Log(std::string_view line);
    void LogError(std::string_view line);
    void EngineAnalyticsEvent(std::string_view name);
    // Built-in resources by name (text assets).
    void AddResource(std::string name, std::string text) { resources_[std::move(name)] = std::move(text); }
    const std::string* LoadResource(std::string_view name) const;

    // Platform services beyond the engine's own (the analytics SDK, the consent module, ...), owned
    // by whoever provides them and reached by type; null when none was provided.
    template <class T>
    void ProvideService(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* GetService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- what covers the screen ------------------------------------------------------------------
    // A platform overlay that takes the whole screen (the ad network's full-screen advertisement)
    // tells the engine what it shows: `describe` returns a few words naming it ("the rewarded ad
    // UNIT"), or nothing while nothing covers the game. While something does, the player's taps,
    // slides and typing do not reach the game's widgets. An empty function withdraws the overlay.
    void SetScreenCover(std::function<std::string()> describe) { screenCover_ = std::move(describe); }
    // What covers the screen now; empty when nothing does.
    std::string ScreenCover() const { return screenCover_ ? screenCover_() : std::string(); }

    // ---- events --------------------------------------------------------------------------------------
    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
    void Emit(std::string_view kind, std::string_view text, std::string_view extra = {});

    // Steps `system` once a frame from the next frame on, after the systems added before it, until
    // it is removed or the next launch.
    void AddFrameSystem(FrameSystem& system) { systems_.push_back(&system); }
    void RemoveFrameSystem(FrameSystem& system) { std::erase(systems_, &system); }
    // Called at the end of every frame after destroys and loads (the store commits then).
    void SetEndOfFrameHook(std::function<void()> hook) { endOfFrame_ = std::move(hook); }
    // What the player did, for a recording: each action as a line of a scenario script ("click
    // Canvas/MenuBar/PlayButton", "slide ...", "steer 0.5 1"), told as it happens. Without a watch
    // nothing is formatted.
    void SetActionWatch(std::function<void(std::string_view)> watch) { actionWatch_ = std::move(watch); }
    bool WatchesActions() const { return static_cast<bool>(actionWatch_); }
    void NoteAction(std::string_view line) const {
        if (actionWatch_) actionWatch_(line);
    }

private:
    friend class Component;
    friend class GameObject;
    friend void* detail::RunSlot(Engine&, uint32_t, detail::MakeFn, detail::DropFn, const void*);

    struct StateSlot {
        void* value = nullptr;
        detail::DropFn drop = nullptr;
    };
    static void* MakeSlot(std::vector<StateSlot>& slots, uint32_t id, detail::MakeFn make, detail::DropFn drop,
                          const void* initial);
    static void DropSlots(std::vector<StateSlot>& slots);

    void ActivateScene(Scene& scene);
    void OnBecameActive(GameObject& object);    // parents first
    void OnBecameInactive(GameObject& object);  // OnDisable, routines stop
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void AddUpdater(Component& c);
    void RemoveUpdater(Component& c);
    void ForgetComponent(Component& c);  // a component is freed: it leaves every list
    void ClearUpdaters();
    void DestroyNow(GameObject& object);  // hooks, children first; frees at end of frame
    void DestroyScene(Scene& scene);
    void FlushDestroyed();
    void DoLoad(int buildIndex);
    void RunStarts();
    void RunUpdates();
    void RunPhysics();
    void SeparateBodies();                       // solid bodies move apart
    float GroundHeightFor(GameObject& o) const;  // GroundHeight at its position, through its cell
    // The height at its position from the corners of the cell it last stood in, when it is still
    // well inside that cell of the same ground; false otherwise. Most steps stay in the cell: its
    // corners give the height, unless a terrain before that one holds the point (the first terrain
    // that holds it is the ground).
    bool HeightInLastCell(const GameObject& o, float& height) const {
        const float x = o.position.x, z = o.position.z;
        const GroundCell& cell = o.groundCell_;
        if (cell.version != groundVersion_ || cell.place >= terrains_.size() || terrains_[cell.place] != cell.terrain)
            return false;
        for (uint32_t k = 0; k < cell.place; ++k) {
            const Terrain& t = *terrains_[k];
            const Vec3& at = t.GetPosition();
            if (x >= at.x && z >= at.z && x <= at.x + t.size.x && z <= at.z + t.size.z) return false;
        }
        return cell.terrain->HeightInCell(x, z, cell, height);
    }
    // Sets a body on the ground when it moved, or the ground changed, since it last stood.
    void StandMovedBodies();
    void StandIfMoved(GameObject& o) {
        if (o.groundVersion_ == groundVersion_ && o.position.x == o.groundX_ && o.position.z == o.groundZ_ &&
            o.position.y == o.groundY_)
            return;
        if (float height; HeightInLastCell(o, height)) {
            o.position.y = height;
        } else {
            o.position.y = GroundHeightFor(o);
        }
        o.groundX_ = o.position.x;
        o.groundZ_ = o.position.z;
        o.groundY_ = o.position.y;
        o.groundVersion_ = groundVersion_;
    }
    void RunAsyncLoads();
    std::unique_ptr<Scene> BuildScene(int buildIndex);
    void SafeCall(Component& c, void (Component::*hook)());

    // First, so that it outlives every object that holds one of its slots.
    detail::SlotTable slots_;
    std::vector<StateSlot> runSlots_, worldSlots_;
    std::vector<std::pair<const void*, std::function<void()>>> launchListeners_;
    uint32_t nextOrder_ = 1;  // the creation order of the next object
    uint64_t objectsVersion_ = 0;
    Device& device_;
    PreferenceStore& store_;
    Scheduler scheduler_;
    Random random_;
    std::vector<SceneDef> buildList_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    Scene* building_ = nullptr;
    std::optional<int> pendingLoad_;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<GameObject*> subtree_;   // the flush's scratch: a removed object and its descendants
    std::vector<Scene*> removedScenes_;  // the scenes the flush removes objects from
    std::vector<Handle<GameObject>> toDestroy_;
    std::vector<Handle<Component>> toStart_;
    std::vector<Handle<Component>> startBatch_;
    std::vector<Component*> updaters_;  // started, enabled components with an Update of their own
    std::vector<Component*> updateBatch_;
    std::vector<FrameSystem*> systems_;  // stepped after the components' updates, in the order added

    struct Contact {
        uint64_t key;  // (volume's, body's creation order): never given twice in a world, so a pair is never confused
        uint32_t volume, volumeGen, body, bodyGen;  // their slots in the world's table
        friend bool operator<(const Contact& a, const Contact& b) { return a.key < b.key; }
    };
    std::vector<Contact> contacts_, nextContacts_;
    struct Placed {
        GameObject* object;
        const GameObject* root;
        Vec3 at;       // the volume's centre or the body's position, in the world
        float radius;  // a body's
    };
    std::vector<Placed> volumes_, bodies_;
    struct Solid {
        GameObject* object;
        float x, z, radius, share;  // share: the inverse of its mass (0: immovable)
        uint32_t order;
    };
    std::vector<Solid> solids_;
    std::vector<std::pair<uint32_t, uint32_t>> solidPairs_;  // places in solids_ of the pairs near each other
    struct SolidSeen {
        float x, z, radius, share;
        uint32_t order;
    };
    std::vector<SolidSeen> solidsSeen_;  // each body as it was when it was last searched from
    std::vector<uint8_t> stale_;         // the bodies that moved half the margin since
    std::vector<std::pair<uint32_t, uint32_t>> newPairs_, mergedPairs_;
    CellGrid solidGrid_{4.0f};
    // The pass's bodies by their place on the ground, for volumes that meet only a few of many.
    CellGrid bodyGrid_{8.0f};
    // The bodies of this pass and of the last (their creation order): a volume that held all of them
    // then and holds all of them now keeps its contacts.
    std::vector<uint32_t> bodyIds_, lastBodyIds_;
    uint64_t physicsPass_ = 1;  // the first pass is 2: an object that never held every body says 0
    uint64_t hierarchyVersion_ = 0, lastHierarchyVersion_ = 0;  // changes when an object changes parent
    uint64_t shownCount_ = 0;                                   // objects switched on so far: each one's ShownSerial
    // The objects that have a body or a trigger volume, in the order they got one, and the objects
    // to look at for one at the next physics pass (created, given a component or shown since).
    // An object leaves the list before it is freed (the frame's flush, a scene's unload).
    std::vector<GameObject*> physical_;
    std::vector<Handle<GameObject>> touched_;
    void ForgetPhysical(const Scene* scene);  // the objects removed, or those of `scene`, leave the list
    friend class GameObject;
    void Touched(GameObject& o);
    std::vector<Terrain*> terrains_;  // enabled, in the order they were enabled
    uint32_t groundVersion_ = 1;      // changes whenever the ground may have (0: never stood on)

    EventSink sink_;
    std::function<void()> endOfFrame_;
    std::function<void(std::string_view)> actionWatch_;
    std::function<std::string()> screenCover_;
    std::map<std::string, std::string, std::less<>> resources_;
    std::unordered_map<std::type_index, void*> services_;
    bool running_ = false;
    bool held_ = false;
    bool quitRequested_ = false;
    double time_ = 0, deltaTime_ = 0, realDelta_ = 0, realtime_ = 0;
    float timeScale_ = 1.0f;
    int64_t frame_ = 0;
    int quality_ = 0;
    float volume_ = 1.0f;
    int sleepTimeout_ = 0;
    int targetFrameRate_ = -1;
};

namespace detail {
// The number of T's slot among the engine's run and world state.
template <class T>
uint32_t StateId() {
    static const uint32_t id = NextRunSlot();
    return id;
}
}  // namespace detail

template <class T>
T& Engine::RunState() {
    const uint32_t id = detail::StateId<T>();
    if (id < runSlots_.size() && runSlots_[id].value) return *static_cast<T*>(runSlots_[id].value);
    return *static_cast<T*>(MakeSlot(
        runSlots_, id, [](const void*) -> void* { return new T(); }, [](void* p) { delete static_cast<T*>(p); },
        nullptr));
}

template <class T>
const T* Engine::FindRunState() const {
    const uint32_t id = detail::StateId<T>();
    return id < runSlots_.size() ? static_cast<const T*>(runSlots_[id].value) : nullptr;
}

template <class T>
T& Engine::WorldState() {
    const uint32_t id = detail::StateId<T>();
    if (id < worldSlots_.size() && worldSlots_[id].value) return *static_cast<T*>(worldSlots_[id].value);
    return *static_cast<T*>(MakeSlot(
        worldSlots_, id, [](const void*) -> void* { return new T(); }, [](void* p) { delete static_cast<T*>(p); },
        nullptr));
}

template <class F>
void Engine::ForEachObject(F&& f) const {
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        if (!s) continue;
        for (const auto& o : s->Objects())
            if (!o->PendingDestroy()) f(*o);
    }
}

template <class T, class F>
void Engine::ForEach(F&& f) const {
    ForEachObject([&](GameObject& o) {
        for (const auto& c : o.Components())
            if (auto* t = ComponentCast<T>(c.get())) f(*t);
    });
}

template <class T>
T* Engine::FindComponent() const {
    T* found = nullptr;
    ForEach<T>([&](T& t) {
        if (!found) found = &t;
    });
    return found;
}

}  // namespace th
