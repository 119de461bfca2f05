/*
 * Runs one script's game: owns the engine and its platform services, steps them a sixtieth of a
 * second at a time, and gathers what happens. Launch builds a fresh engine and services from
 * settings that outlive them; StepFrame then drives stick, bot, hold, engine, services and digest
 * in that order. The engine's event sink and the store's write observer both lead to Record, which
 * feeds the trace, the narration, the event list and the presenter. Resolve walks a script path
 * through the live objects. Commands report failure as message text and success as an empty
 * Result.
 */
#include "app/run_session.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

#include "app/digest.h"
#include "engine/json_text.h"
#include "engine/number_text.h"
#include "game/view/hunt_snapshot.h"
#include "scenes/scenes.h"

namespace th::run {

namespace {

// A time in seconds to the millisecond: 2.517.
std::string Seconds(double t) {
    char text[32];
    return std::string(text, FixedText(text, text + sizeof text, t, 3).ptr);
}

// One line of the trace, without its newline: `{"t":2.517,"frame":151,"kind":"scene","text":"MainMenu"}`
// and the extra members, if any.
std::string TraceLine(double t, int64_t frame, std::string_view kind, std::string_view text, std::string_view extra) {
    std::string line = "{\"t\":" + Seconds(t) + ",\"frame\":" + std::to_string(frame) +
                       ",\"kind\":" + JsonString(kind) + ",\"text\":" + JsonString(text);
    // `extra` goes in as it stands, so it must already be JSON members, with no leading comma.
    if (!extra.empty()) line.append(",").append(extra);
    line += '}';
    return line;
}

// Lets the component present its fields to a finder. A name it does not have gives nullopt, which
// Resolve turns into an error or a search elsewhere.
std::optional<FieldRef> FieldOf(Component& c, std::string_view name) {
    FieldFinder f(name);
    c.Fields(f);
    return f.found ? std::optional<FieldRef>(f.result) : std::nullopt;
}

// A field that holds a reference becomes the component or object it points at.
std::optional<std::string> Deref(Target& t) {
    // An empty result means no error here. A target without a field is already a component or an
    // object and stays as it is, and so does a field holding a plain value.
    if (!t.field) return std::nullopt;
    if (t.field->kind == FieldKind::Component) {
        auto* c = dynamic_cast<Component*>(t.field->Ref().get(t.field->ptr));
        if (!c) return t.where + " is empty (its target is gone)";
        t = Target{std::nullopt, c, nullptr, t.where};
    } else if (t.field->kind == FieldKind::Object) {
        auto* o = dynamic_cast<GameObject*>(t.field->Ref().get(t.field->ptr));
        if (!o) return t.where + " is empty (its target is gone)";
        t = Target{std::nullopt, nullptr, o, t.where};
    }
    return std::nullopt;
}

}  // namespace

std::string FormatNumber(double v) {
    // Whole numbers print without a decimal point: 12.0 gives 12. The 1e15 bound keeps the cast
    // within int64_t and sends infinity to the general format below.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    char text[32];
    return std::string(text, GeneralText(text, text + sizeof text, v, 7).ptr);  // 7 significant digits
}

std::string FormatValue(const script::Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return "\"" + std::get<std::string>(v) + "\"";
}

std::optional<float> ToFloat(double v) {
    // Written as a negated comparison so that NaN, which compares false, is refused along with
    // infinity and values such as 1e39.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return static_cast<float>(v);
}

// The tolerance scales with `b` alone: for b = 2000 it is 0.002, and for magnitudes up to 1 it
// stays at 1e-6. NaN is near nothing.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// ---- the session -------------------------------------------------------------------------------------

Session::Session(const RunnerOptions& runnerOptions, const Content& baseContent, PreferenceStore* sharedStore,
                 std::ostream& output)
    : options(runnerOptions), out(output), seed(runnerOptions.seed), content(std::make_shared<Content>(baseContent)) {
    device.populationCap = runnerOptions.populationCap;
    lastDigest.reserve(16);  // a digest a second, written over this one string
    if (sharedStore) {
        store = sharedStore;
    } else {
        ownStore_ = std::make_unique<PreferenceStore>();
        store = ownStore_.get();
    }
    store->SetWriteObserver([this](std::string_view key, const StoreValue& value) {
        Record("store", std::string(key) + "=" + FormatStoreValue(value), {});
    });
}

Session::~Session() {
    // The script ends: the game stays where it was; nothing of what it stored is lost.
    if (options.presenter) options.presenter->Ended(*this);
    // Ended before the commit, so that anything stored while the run is torn down is committed
    // too.
    EndRun();
    store->Commit();
    // The observer captures `this`, and a shared store outlives the session: left in place, it
    // would call a destroyed session on the next write.
    store->SetWriteObserver({});
}

void Session::Record(std::string_view kind, std::string text, std::string_view extra) {
    // Without an engine, as when a store write comes before the first launch, the event is stamped
    // with time 0 and frame 0.
    const double t = engine ? engine->RealtimeSinceStartup() : 0.0;
    const int64_t frame = engine ? engine->FrameCount() : 0;
    if (options.trace || options.traceRing) Trace(TraceLine(t, frame, kind, text, extra));
    if (options.narrate) {
        const std::string time = Seconds(t);
        // Pads the time to nine columns: 2.517 gets four spaces. The size test keeps the unsigned
        // subtraction from wrapping on longer times.
        out << "  " << std::string(time.size() < 9 ? 9 - time.size() : 0, ' ') << time << "s  " << std::left
            << std::setw(7) << kind << " " << text << "\n";
    }
    events.push_back(RecordedEvent{std::string(kind), std::move(text)});
    // The text is read back from the list because `text` has just been moved into it.
    if (options.presenter) options.presenter->Event(*this, kind, events.back().text, extra);
}

void Session::Trace(const std::string& line) {
    if (options.trace) out << line << "\n";
    if (options.traceRing) options.traceRing->Add(line);
}

Result Session::NeedRun() const {
    if (!Running()) return "the game is not running: launch first";
    return std::nullopt;
}

std::optional<FrequencyCap> Session::AdsCap() const {
    if (!adsCap) return std::nullopt;
    return ReadAdsContent(*content).cap;
}

void Session::EndRun() {
    // The reverse of the order in Launch. Each service was built on a reference to the engine, so
    // the engine has to outlast them. With nothing launched, the resets do nothing.
    analytics.reset();
    ads.reset();
    consent.reset();
    engine.reset();
}

Result Session::Launch(const std::optional<std::string>& scene) {
    if (Running()) engine->Shutdown();
    EndRun();
    // The content as the script has set it, read and checked for this launch.
    game = std::make_shared<const GameContent>(ReadGameContent(*content));
    engine = std::make_unique<Engine>(device, *store, seed);
    engine->SetBuildList(MakeBuildList(game));
    // The previous run has ended by now, so a launch with an unknown scene leaves no game running
    // rather than the old one.
    if (scene && engine->BuildIndexOf(*scene) < 0) {
        EndRun();
        return "launch: no scene named " + *scene + " in the build";
    }
    engine->SetEventSink([this](const EngineEvent& e) { Record(e.kind, std::string(e.text), e.extra); });
    if (options.prepareEngine) options.prepareEngine(*engine);
    consent = std::make_unique<ConsentModule>(*engine);
    consent->SetStatus(consentStatus);
    consent->SetFormAvailable(consentForm);
    for (ConsentCall call : consentFailures) consent->FailNext(call);
    // Armed failures serve one launch only; kept, they would fail the next one as well.
    consentFailures.clear();
    engine->ProvideService(consent.get());
    ads = std::make_unique<AdsSdk>(*engine);
    ads->SetInitMode(adsInit);
    ads->SetLatency(adsLatency);
    for (const auto& [unit, fill] : adsFill) ads->SetFill(unit, fill);
    ads->SetFrequencyCap(AdsCap());
    engine->ProvideService(ads.get());
    analytics = std::make_unique<AnalyticsSdk>(*engine, options.analyticsLog);
    analytics->SetDependencyStatus(analyticsAvailable);
    engine->ProvideService(analytics.get());
    // Cleared once the services are set up, so event expectations see only what the launch itself
    // and later frames report. `mark` is an index into this list and has to go back with it.
    events.clear();
    mark = 0;
    lastDigest.clear();
    nextDigestAt_ = 1.0;
    // The splash creates the run-wide objects itself; a launch straight into another scene
    // creates them first, as the splash would have.
    const bool fromSplash = engine->BuildList().front().name == kSplashScene && (!scene || *scene == kSplashScene);
    if (fromSplash) {
        engine->Launch(scene);
    } else {
        // The callback holds its own shared pointer to the content instead of reaching it through
        // the session. This branch also serves a build whose first scene is not the splash.
        engine->Launch(scene, [game = game](Engine& e) { CreateRunWideObjects(e, *game); });
    }
    if (options.presenter) options.presenter->Launched(*this);
    return std::nullopt;
}

void Session::StepFrame() {
    // `told` starts true, so a run that leaves the stick alone does not call Steer. Whoever
    // releases the stick must clear `told`, or the final 0 0 is not passed on.
    if (stick.x != 0 || stick.z != 0 || !stick.told) {
        hunt::Steer(*engine, stick.x, stick.z);
        stick.told = true;
    }
    if (bot) bot->Tick(*engine, Bot::Platforms{ads.get(), consent.get()});
    // The platform holds the game while the player cannot play it.
    engine->Hold(!focused || (ads && ads->AdOnScreen()));
    engine->Step(kFrame);
    ads->Tick();  // the ad network's results and events of this frame
    // The analytics SDK's start-up check runs on its own worker; its report reaches the log at the
    // end of the frame that started it, so a run stays reproducible.
    analytics->WaitForWorkers();
    analytics->DeliverPending();
    // A quit takes effect after the services have delivered this frame's results. The engine then
    // no longer runs, so the frame takes no digest.
    if (engine->QuitRequested() && engine->Running()) engine->Shutdown();
    // `trace` takes digests even with `secondDigests` off; a trace ring alone does not.
    if (engine->Running() && (options.secondDigests || options.trace)) TakeDigest();
    if (options.presenter) options.presenter->Stepped(*this);
}

void Session::TakeDigest() {
    // The game time adds up sixtieths of a second: the sixtieth frame of a second may fall a hair
    // short of it.
    constexpr double kSlack = 1e-9;
    const double now = engine->Time() + kSlack;
    if (now < nextDigestAt_) return;
    // Moves to the next whole second after the current time: a digest at 1.0 sets 2.0, and a jump
    // to 3.4 takes one digest and sets 4.0. While game time stands still, none is repeated.
    nextDigestAt_ = std::floor(now) + 1.0;
    char digits[16];
    FormatDigest(WorldDigest(*engine), digits);
    // Copies sixteen characters by count, so the buffer needs no terminator.
    lastDigest.assign(digits, sizeof digits);
    if (options.trace || options.traceRing)
        Trace(TraceLine(engine->RealtimeSinceStartup(), engine->FrameCount(), "digest", lastDigest, {}));
}

Result Session::RunFrames(int64_t n) {
    if (auto e = NeedRun()) return e;
    for (int64_t i = 0; i < n; ++i) {
        // Checked before each step: a quit in the fourth of ten frames reports 4 frames, while a
        // quit in the tenth still counts as success.
        if (!engine->Running()) return "the game quit after " + std::to_string(i) + " frames";
        StepFrame();
    }
    return std::nullopt;
}

// Rounds up to whole frames: 0.51 s is 30.6 frames and gives 31. The small deduction keeps a
// rounding error just above a whole count, such as 6 for 0.1 s, from adding a frame.
int64_t Session::FramesFor(double seconds) { return static_cast<int64_t>(std::ceil(seconds / kFrame - 1e-6)); }

std::variant<Target, std::string> Session::Resolve(const script::Path& path) const {
    int count = 0;
    Component* root = engine->FindComponentByType(path.type, &count);
    if (!root) return "no live " + path.type + " for " + path.text;
    // Several live components of the type make the path ambiguous, which is an error rather than a
    // silent choice of the first.
    if (count > 1) return std::to_string(count) + " live " + path.type + " components for " + path.text;
    Target t;
    t.where = path.type + "." + path.field;
    t.field = FieldOf(*root, path.field);
    if (!t.field) return path.type + " has no field " + path.field;
    // Between steps `t` holds exactly one of a field, a component or an object, with `where`
    // spelling the way there for error messages.
    for (const auto& step : path.steps) {
        if (auto* index = std::get_if<int64_t>(&step)) {
            if (!t.field || t.field->kind != FieldKind::Array) return t.where + " is not a list";
            const size_t n = t.field->Array().size(t.field->ptr);
            // The negative test comes first, since a negative index cast to size_t would turn into
            // a huge number.
            if (*index < 0 || static_cast<size_t>(*index) >= n)
                return t.where + "[" + std::to_string(*index) + "] is out of range (" + std::to_string(n) + " entries)";
            t.field = t.field->Array().at(t.field->ptr, static_cast<size_t>(*index));
            t.where += "[" + std::to_string(*index) + "]";
            continue;
        }
        const std::string& name = std::get<std::string>(step);
        if (auto err = Deref(t)) return *err;
        const std::string where = t.where + "." + name;
        if (t.component || t.object) {
            GameObject* o = t.object ? t.object : &t.component->GetObject();
            // The order decides between equal names: a component type, then a field of the
            // component reached, then a child object, and last the object's `position` or `euler`.
            if (Component* c = o->GetComponentByType(name)) {
                t = Target{std::nullopt, c, nullptr, where};
                continue;
            }
            if (t.component) {
                if (auto f = FieldOf(*t.component, name)) {
                    t = Target{f, nullptr, nullptr, where};
                    continue;
                }
            }
            // A child object by name.
            GameObject* child = nullptr;
            // The first matching child wins, and children about to be destroyed are passed over.
            for (GameObject* c : o->Children())
                if (!child && c->name == name && !c->PendingDestroy()) child = c;
            if (child) {
                t = Target{std::nullopt, nullptr, child, where};
                continue;
            }
            // An object's own place: `position` and `euler`.
            if (name == "position" || name == "euler") {
                t = Target{MakeFieldRef(name == "position" ? o->position : o->euler, false), nullptr, nullptr, where};
                continue;
            }
            return t.where + " has no component or field " + name;
        }
        if (t.field->kind == FieldKind::Vec3 && (name == "x" || name == "y" || name == "z")) {
            // The kind test makes this cast valid. Other names on a vector fall through to the
            // error at the end of the loop.
            auto* v = static_cast<Vec3*>(t.field->ptr);
            t = Target{MakeFieldRef(name == "x" ? v->x : name == "y" ? v->y : v->z, false), nullptr, nullptr, where};
            continue;
        }
        if (t.field->kind == FieldKind::Color && (name == "r" || name == "g" || name == "b" || name == "a")) {
            auto* c = static_cast<Color*>(t.field->ptr);
            float& part = name == "r" ? c->r : name == "g" ? c->g : name == "b" ? c->b : c->a;
            t = Target{MakeFieldRef(part, false), nullptr, nullptr, where};
            continue;
        }
        if (t.field->kind == FieldKind::Record) {
            FieldFinder f(name);
            t.field->Record().visit(t.field->ptr, f);
            if (!f.found) return t.where + " has no field " + name;
            t = Target{f.result, nullptr, nullptr, where};
            continue;
        }
        return t.where + " has no field " + name;
    }
    // A path that ends on a reference yields what it points at, so a reference whose target is
    // gone is an error here too.
    if (auto err = Deref(t)) return *err;
    return t;
}

}  // namespace th::run
