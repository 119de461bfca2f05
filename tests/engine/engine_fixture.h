// Shared fixture of the runtime's tests: an engine on an in-memory store with a recorded event
// stream, and a probe component that writes every hook it receives into one ordered log.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"

namespace th::test {

// The order in which hooks ran, as "Label.Hook" lines, plus any markers a test adds.
struct HookLog {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Writes a line when a routine's frame is destroyed (finished, stopped or killed with its owner).
struct Guard {
    HookLog* log;
    std::string line;
    Guard(HookLog* l, std::string what) : log(l), line(std::move(what)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { log->Add(line); }
};

// Records each lifecycle hook as "<label>.<Hook>"; an optional action per hook lets a test act
// from inside the frame (destroy, hide, load a scene, start a routine ...).
class Probe : public Component {
    TH_COMPONENT(Probe)
public:
    // `awake` is armed before the component is attached, for components added to live objects
    // (their Awake runs inside AddComponent).
    Probe(HookLog& log, std::string probeLabel, std::function<void(Probe&)> awake = {})
        : onAwake(std::move(awake)), label(std::move(probeLabel)), log_(&log) {}

    std::function<void(Probe&)> onAwake, onEnable, onStart, onUpdate, onDisable, onDestroy;
    std::string label;
    int updates = 0;
    int pings = 0;
    int64_t awakeFrame = -1, startFrame = -1, firstUpdateFrame = -1;
    std::function<void(Probe&, GameObject&)> onEnter, onExit;

    void Record(std::string_view what) { log_->Add(label + "." + std::string(what)); }
    HookLog& Log() const { return *log_; }

    // Operations, for delayed calls and bindings.
    void Ping() {
        ++pings;
        Record("Ping");
    }
    void Give(int32_t n) { Record("Give " + std::to_string(n)); }
    void Scale(float f) { Record("Scale " + std::to_string(f)); }
    void Say(std::string s) { Record("Say " + s); }
    void Toggle(bool on) { Record(on ? "Toggle on" : "Toggle off"); }
    void Fail() { throw std::runtime_error("the probe failed on purpose"); }
    Routine Twice();

    static void Describe(TypeBuilder<Probe>& t) {
        t.Op("Ping", &Probe::Ping);
        t.Op("Give", &Probe::Give);
        t.Op("Scale", &Probe::Scale);
        t.Op("Say", &Probe::Say);
        t.Op("Toggle", &Probe::Toggle);
        t.Op("Fail", &Probe::Fail);
        t.Op("Twice", &Probe::Twice);
    }

protected:
    void Awake() override {
        awakeFrame = GetEngine().FrameCount();
        Run("Awake", onAwake);
    }
    void OnEnable() override { Run("OnEnable", onEnable); }
    void Start() override {
        startFrame = GetEngine().FrameCount();
        Run("Start", onStart);
    }
    void Update() override {
        if (updates++ == 0) firstUpdateFrame = GetEngine().FrameCount();
        Run("Update", onUpdate);
    }
    void OnDisable() override { Run("OnDisable", onDisable); }
    void OnDestroy() override { Run("OnDestroy", onDestroy); }
    void OnTriggerEnter(GameObject& other) override {
        Record("Enter " + other.name);
        if (onEnter) onEnter(*this, other);
    }
    void OnTriggerExit(GameObject& other) override {
        Record("Exit " + other.name);
        if (onExit) onExit(*this, other);
    }

private:
    void Run(std::string_view hook, const std::function<void(Probe&)>& action) {
        Record(hook);
        if (action) action(*this);
    }
    HookLog* log_;
};

inline TH_DEFINE_COMPONENT(Probe)

    // The operation "Twice": pings now and again one frame later.
    inline Routine Probe::Twice() {
    Ping();
    co_await NextFrame();
    Ping();
}

struct RecordedEvent {
    int64_t frame;
    std::string kind;
    std::string text;
};

// The lines of `lines` whose text after the label's dot starts with `hook`.
inline std::vector<std::string> Only(const std::vector<std::string>& lines, std::string_view hook) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        const auto dot = l.find('.');
        if (dot != std::string::npos && std::string_view(l).substr(dot + 1).starts_with(hook)) out.push_back(l);
    }
    return out;
}

class EngineFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    EngineFixture() {
        engine.SetEventSink([this](const EngineEvent& e) {
            events.push_back({e.frame, std::string(e.kind), std::string(e.text)});
        });
    }

    // Starts a run over `scenes`, at the first one.
    void LaunchWith(std::vector<SceneDef> scenes) {
        engine.SetBuildList(std::move(scenes));
        engine.Launch();
    }
    // Starts a run of one scene, "Main", built by `build`.
    void LaunchScene(std::function<void(Engine&, Scene&)> build = [](Engine&, Scene&) {}) {
        LaunchWith({SceneDef{"Main", std::move(build)}});
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(kFrame);
    }
    // Steps until the frame counter reads `frame`.
    void StepTo(int64_t frame) {
        while (engine.FrameCount() < frame) engine.Step(kFrame);
    }
    // A new object named `name` carrying a probe labelled `name`.
    Probe& AddProbe(const std::string& name, GameObject* parent = nullptr) {
        GameObject& o = engine.CreateObject(name);
        if (parent) o.SetParent(parent);
        return o.AddComponent<Probe>(log, name);
    }
    std::vector<std::string> Texts(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e.text);
        return out;
    }
    std::vector<std::string> Errors() const { return Texts("error"); }

    // Declared before the engine: probes write into the log until the engine frees them.
    HookLog log;
    Device device;
    PreferenceStore store;
    std::vector<RecordedEvent> events;
    Engine engine{device, store, 20260101};
};

}  // namespace th::test
