// One script's run in `tigerhunt run`: the simulated device, the store, the content with the
// script's overrides, the launch's engine and platform services, and every event seen. The command
// families (commands.h) act on it; the runner walks the script's statements.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/bot.h"
#include "app/runner.h"
#include "app/script.h"
#include "engine/content/content.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "scenes/game_content.h"
#include "sdk/ads_sdk.h"
#include "sdk/analytics_sdk.h"
#include "sdk/consent_module.h"

namespace th::run {

// An error message, or nothing when the command went well.
using Result = std::optional<std::string>;

struct RecordedEvent {
    std::string kind;
    std::string text;
};

// What a PATH reaches: a field, a component or an object.
struct Target {
    std::optional<FieldRef> field;
    Component* component = nullptr;
    GameObject* object = nullptr;
    std::string where;
};

inline constexpr double kFrame = 1.0 / 60.0;

class Session {
public:
    Session(const RunnerOptions& options, const Content& baseContent, PreferenceStore* sharedStore, std::ostream& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const RunnerOptions& options;
    std::ostream& out;

    // ---- what carries over between launches ------------------------------------------------------
    uint64_t seed;
    Device device;
    PreferenceStore* store = nullptr;
    std::shared_ptr<Content> content;         // with the script's `set` overrides
    std::shared_ptr<const GameContent> game;  // the launch's content, as read
    // The platforms' settings belong to the device: they carry into every launch.
    ConsentStatusValue consentStatus = ConsentStatusValue::NotRequired;
    bool consentForm = false;
    std::vector<ConsentCall> consentFailures;  // armed before the next launch
    AdInitMode adsInit = AdInitMode::Ok;
    double adsLatency = AdsSdk::kDefaultLatencySeconds;
    std::vector<std::pair<std::string, bool>> adsFill;  // in the order given
    // Whether the network applies the content's frequency cap (`ads cap on`; `play` and `sim` do).
    bool adsCap = false;
    std::optional<FrequencyCap> AdsCap() const;
    bool analyticsAvailable = true;

    // ---- the launch --------------------------------------------------------------------------------
    // Services first, the engine last: the engine goes first.
    std::unique_ptr<ConsentModule> consent;
    std::unique_ptr<AdsSdk> ads;
    std::unique_ptr<AnalyticsSdk> analytics;
    std::unique_ptr<Engine> engine;

    // Whether the player can play: the window or page has the focus (`focus lost`, `focus back`).
    // The game stands still while it has not, and while a full-screen advertisement covers it.
    bool focused = true;
    // The stick a script holds (`steer X Z`): told to the tiger before every frame while it is not
    // 0 0, and once when it comes back to 0 0, as the window tells it.
    struct HeldStick {
        float x = 0, z = 0;
        bool told = true;  // the last 0 0 has been told
    } stick;

    // The autoplayer, while one plays (`bot on`, `tigerhunt play --bot`): it plays before every frame,
    // across launches.
    std::unique_ptr<Bot> bot;

    // ---- events ------------------------------------------------------------------------------------
    std::vector<RecordedEvent> events;
    size_t mark = 0;         // where the event expectations start looking
    std::string markDigest;  // the world's digest at the last `mark`
    std::string statement;   // the statement being carried out, as written

    void Record(std::string_view kind, std::string text, std::string_view extra);

    // ---- the world's digest ------------------------------------------------------------------------
    // Taken after the frame in which the game time passes each whole second of the launch (and
    // written to the trace then, as a `digest` line, never an event): the last one, as
    // FormatDigest gives it; empty before the first.
    std::string lastDigest;

    // ---- running -----------------------------------------------------------------------------------
    bool Running() const { return engine && engine->Running(); }
    Result NeedRun() const;
    // Starts a run at the first scene of the build, or at `scene`.
    Result Launch(const std::optional<std::string>& scene);
    // The engine and the services that report to it end together, services first.
    void EndRun();
    void StepFrame();
    Result RunFrames(int64_t n);
    static int64_t FramesFor(double seconds);

    // ---- paths ---------------------------------------------------------------------------------------
    std::variant<Target, std::string> Resolve(const script::Path& path) const;

private:
    void TakeDigest();
    void Trace(const std::string& line);         // to the output with `trace`, and to the trace ring
    double nextDigestAt_ = 1.0;                  // the game time of the next digest
    std::unique_ptr<PreferenceStore> ownStore_;  // a fresh in-memory store, without --store
};

// A PATH's target as a component of type T: the component reached, or the one of that type on the
// object reached.
template <class T>
T* Find(const Target& t) {
    if (t.component)
        if (auto* c = dynamic_cast<T*>(t.component)) return c;
    if (t.object) return t.object->GetComponent<T>();
    if (t.component) return t.component->GetObject().GetComponent<T>();
    return nullptr;
}

// `v` as a 32-bit float, or none when no float holds it.
std::optional<float> ToFloat(double v);

// Numbers as the runner shows them: 12, 0.5.
std::string FormatNumber(double v);
std::string FormatValue(const script::Value& v);
bool Near(double a, double b);

}  // namespace th::run
