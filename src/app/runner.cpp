#include "app/runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "hunting/game_manager.h"
#include "hunting/quest_missions.h"
#include "ads/ads_manager.h"
#include "platform/ads_sdk/ads_sdk.h"
#include "platform/analytics_sdk/analytics_sdk.h"
#include "platform/consent/consent_module.h"
#include "platform/packages/animal_controller.h"
#include "platform/packages/creature_ai.h"
#include "platform/ui/widgets.h"
#include "progress/keys.h"
#include "scenes/scenes.h"

namespace th {

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::string JsonEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string FormatNumber(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    std::ostringstream s;
    s << std::setprecision(7) << v;
    return s.str();
}

std::string FormatValue(const script::Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return "\"" + std::get<std::string>(v) + "\"";
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// The line as written, without its comment.
std::string StripComment(const std::string& raw) {
    bool quoted = false;
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quoted && c == '\\' && i + 1 < raw.size()) {
            out += c;
            out += raw[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == '#' && !quoted) break;
        out += c;
    }
    const auto b = out.find_first_not_of(" \t");
    const auto e = out.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : out.substr(b, e - b + 1);
}

bool TextMatches(const std::string& pattern, const std::string& text) {
    if (!pattern.empty() && pattern.back() == '*')
        return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == text;
}

// What a PATH reaches: a field, a component or an object.
struct Target {
    std::optional<FieldRef> field;
    Component* component = nullptr;
    GameObject* object = nullptr;
    std::string where;
};

}  // namespace

// ---- one script ----------------------------------------------------------------------------------

class Runner::ScriptRun {
public:
    ScriptRun(Runner& runner, std::string name) : r_(runner), name_(std::move(name)), seed_(runner.options_.seed) {
        content_ = std::make_shared<Content>(*runner.baseContent_);
        if (runner.fileStore_) {
            store_ = runner.fileStore_.get();
        } else {
            memStore_ = std::make_unique<PreferenceStore>();
            store_ = memStore_.get();
        }
        store_->SetWriteObserver([this](std::string_view key, const StoreValue& value) {
            Record("store", std::string(key) + "=" + FormatStoreValue(value), {});
        });
    }

    ~ScriptRun() {
        // The script ends: the game stays where it was; nothing of what it stored is lost.
        EndRun();
        store_->Commit();
        store_->SetWriteObserver({});
    }

    bool Execute(const std::string& text) {
        auto parsed = script::Parse(text);
        if (auto* error = std::get_if<script::Error>(&parsed)) {
            Fail(error->line, error->message);
            return false;
        }
        std::istringstream lines(text);
        std::vector<std::string> written;
        for (std::string l; std::getline(lines, l);) {
            written.push_back(l);
            raw_.push_back(StripComment(l));
        }
        int narrated = 0;  // the account shows the script's comments as they are reached
        for (const auto& st : std::get<script::Script>(parsed).statements) {
            line_ = st.line;
            if (r_.options_.narrate) {
                for (; narrated < st.line - 1; ++narrated) {
                    const std::string& l = written[static_cast<size_t>(narrated)];
                    const auto b = l.find_first_not_of(" \t");
                    if (b != std::string::npos && l[b] == '#') r_.out_ << l.substr(b) << "\n";
                    if (b == std::string::npos) r_.out_ << "\n";
                }
                narrated = st.line;
                r_.out_ << "> " << Raw(st.line) << "\n";
            }
            std::optional<std::string> error;
            try {
                error = std::visit([this](const auto& c) { return Do(c); }, st.command);
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (error) {
                Fail(st.line, *error);
                return false;
            }
            if (r_.options_.narrate) NarrateState();
        }
        return true;
    }

private:
    using Result = std::optional<std::string>;  // an error message, or nothing when it went well

    std::string Raw(int line) const {
        return line >= 1 && static_cast<size_t>(line) <= raw_.size() ? raw_[static_cast<size_t>(line) - 1] : "";
    }
    void Fail(int line, const std::string& message) { r_.err_ << name_ << ":" << line << ": " << message << "\n"; }

    // ---- events ------------------------------------------------------------------------------------
    void Record(std::string_view kind, std::string text, std::string_view extra) {
        const double t = engine_ ? engine_->RealtimeSinceStartup() : 0.0;
        const int64_t frame = engine_ ? engine_->FrameCount() : 0;
        if (r_.options_.trace) {
            char tbuf[32];
            std::snprintf(tbuf, sizeof tbuf, "%.3f", t);
            r_.out_ << "{\"t\":" << tbuf << ",\"frame\":" << frame << ",\"kind\":\"" << JsonEscape(kind)
                    << "\",\"text\":\"" << JsonEscape(text) << "\"";
            if (!extra.empty()) r_.out_ << "," << extra;
            r_.out_ << "}\n";
        }
        if (r_.options_.narrate) {
            char tbuf[32];
            std::snprintf(tbuf, sizeof tbuf, "%9.3fs", t);
            r_.out_ << "  " << tbuf << "  " << std::left << std::setw(7) << kind << " " << text << "\n";
        }
        events_.push_back(Recorded{std::string(kind), std::move(text)});
    }

    // The account's view of the game after a command, printed when it changed.
    void NarrateState() {
        std::ostringstream line;
        if (!Running()) {
            line << "(the game is not running)";
        } else {
            int prey = 0, rivals = 0, tigers = 0;
            engine_->ForEach<CreatureAI>([&](CreatureAI& ai) {
                if (!ai.IsDead()) ++(ai.isRival ? rivals : prey);
            });
            engine_->ForEach<AnimalController>([&](AnimalController& a) { tigers += a.IsDead() ? 0 : 1; });
            line << "scene " << engine_->ActiveScene()->Name() << " | game time " << std::fixed << std::setprecision(2)
                 << engine_->Time() << "s | time scale " << FormatNumber(engine_->TimeScale());
            if (engine_->ActiveScene()->Name() == kGamePlayScene)
                line << " | prey " << prey << ", rival tigers " << rivals << ", player's tiger " << tigers;
            if (const StoreValue* coins = store_->Find(keys::Coins)) line << " | coins " << FormatStoreValue(*coins);
        }
        if (line.str() != lastState_) {
            lastState_ = line.str();
            r_.out_ << "    = " << lastState_ << "\n";
        }
    }

    // The run's engine and the services that report to it go together, services first.
    void EndRun() {
        analytics_.reset();
        ads_.reset();
        consent_.reset();
        engine_.reset();
    }

    // ---- running -----------------------------------------------------------------------------------
    Result NeedRun() const {
        if (!engine_ || !engine_->Running()) return "the game is not running: launch first";
        return std::nullopt;
    }

    void StepFrame() {
        engine_->Step(kFrame);
        ads_->Tick();  // the ad network's results and events of this frame
        // The analytics SDK's start-up check runs on its own worker; its report reaches the log
        // at the end of the frame that started it, so a run stays reproducible.
        analytics_->WaitForWorkers();
        analytics_->DeliverPending();
        if (engine_->QuitRequested() && engine_->Running()) engine_->Shutdown();
    }

    Result RunFrames(int64_t n) {
        if (auto e = NeedRun()) return e;
        for (int64_t i = 0; i < n; ++i) {
            if (!engine_->Running()) return "the game quit after " + std::to_string(i) + " frames";
            StepFrame();
        }
        return std::nullopt;
    }

    static int64_t FramesFor(double seconds) {
        return static_cast<int64_t>(std::ceil(seconds / kFrame - 1e-6));
    }

    // ---- setting up --------------------------------------------------------------------------------
    Result Do(const script::cmd::Seed& c) {
        seed_ = static_cast<uint64_t>(c.n);
        return std::nullopt;
    }
    Result Do(const script::cmd::DeviceMemory& c) {
        if (c.mb > INT32_MAX) return "device memory: too large";
        device_.memoryMB = static_cast<int32_t>(c.mb);
        return std::nullopt;
    }
    Result Do(const script::cmd::DevicePlatform& c) {
        device_.platform = c.name;
        return std::nullopt;
    }
    Result Do(const script::cmd::DeviceLoadtime& c) {
        device_.sceneLoadSeconds = c.seconds;
        return std::nullopt;
    }
    Result Do(const script::cmd::ClockSet& c) {
        const LocalDateTime t{c.at.year, c.at.month, c.at.day, c.at.hour, c.at.minute, c.at.second};
        if (!IsValid(t)) return "clock: not a valid date and time";
        device_.SetClock(t);
        return std::nullopt;
    }
    Result Do(const script::cmd::ClockShift& c) {
        device_.ShiftClock(c.seconds);
        return std::nullopt;
    }
    Result Do(const script::cmd::StoreWrite& c) {
        if (auto* i = std::get_if<int64_t>(&c.value)) {
            if (*i < INT32_MIN || *i > INT32_MAX) return "store: the integer does not fit in 32 bits";
            store_->SetInt(c.key, static_cast<int32_t>(*i));
        } else if (auto* d = std::get_if<double>(&c.value)) {
            store_->SetFloat(c.key, static_cast<float>(*d));
        } else if (auto* s = std::get_if<std::string>(&c.value)) {
            store_->SetString(c.key, *s);
        } else {
            return "store: expected an int, float or string value";
        }
        return std::nullopt;
    }
    Result Do(const script::cmd::Set& c) {
        OverrideContent(*content_, c.type, c.field, c.json);
        return std::nullopt;
    }
    // The ad network's settings belong to the device: they carry over into every launch.
    Result Do(const script::cmd::AdsInit& c) {
        adsInit_ = c.mode == "fail" ? AdInitMode::Fail : c.mode == "never" ? AdInitMode::Never : AdInitMode::Ok;
        if (ads_) ads_->SetInitMode(adsInit_);
        return std::nullopt;
    }
    // A unit is an ad-unit identifier, a façade identifier field (the identifier it holds) or a format.
    std::string AdUnit(const std::string& unit) const {
        AdsContent ads = ReadAdsContent(*content_);
        FieldFinder f(unit);
        ads.adsManager.Edit().Fields(f);
        if (f.found && f.result.kind == FieldKind::String)
            return AdsManager::Trimmed(*static_cast<const std::string*>(f.result.ptr));
        return unit;
    }
    Result Do(const script::cmd::AdsFill& c) {
        const std::string unit = AdUnit(c.unit);
        adsFill_.emplace_back(unit, c.fill);
        if (ads_) ads_->SetFill(unit, c.fill);
        return std::nullopt;
    }
    Result Do(const script::cmd::AdsLatency& c) {
        adsLatency_ = c.seconds;
        if (ads_) ads_->SetLatency(c.seconds);
        return std::nullopt;
    }
    Result Do(const script::cmd::AdsStale& c) {
        if (auto e = NeedRun()) return e;
        ads_->MarkStale(AdUnit(c.unit));
        return std::nullopt;
    }
    static std::string Refused(const char* command, const AdControlRefusal& refusal) {
        return std::string(command) + ": " + refusal.reason;
    }
    Result Do(const script::cmd::AdClose&) {
        if (auto e = NeedRun()) return e;
        AdControlRefusal refusal;
        if (!ads_->CloseShownAd(&refusal)) return Refused("ad close", refusal);
        return std::nullopt;
    }
    Result Do(const script::cmd::AdEarn&) {
        if (auto e = NeedRun()) return e;
        AdControlRefusal refusal;
        if (!ads_->EarnReward(&refusal)) return Refused("ad earn", refusal);
        return std::nullopt;
    }
    Result Do(const script::cmd::AdFail&) {
        if (auto e = NeedRun()) return e;
        AdControlRefusal refusal;
        if (!ads_->FailShow(&refusal)) return Refused("ad fail", refusal);
        return std::nullopt;
    }
    // The consent module belongs to the device: its settings carry over into every launch.
    Result Do(const script::cmd::ConsentStatus& c) {
        static const std::pair<const char*, ConsentStatusValue> kStatuses[] = {
            {"unknown", ConsentStatusValue::Unknown},
            {"notrequired", ConsentStatusValue::NotRequired},
            {"required", ConsentStatusValue::Required},
            {"obtained", ConsentStatusValue::Obtained}};
        for (const auto& [name, value] : kStatuses) {
            if (c.status == name) {
                consentStatus_ = value;
                if (consent_) consent_->SetStatus(value);
                return std::nullopt;
            }
        }
        return "consent status: expected unknown, notrequired, required or obtained";
    }
    Result Do(const script::cmd::ConsentForm& c) {
        consentForm_ = c.available;
        if (consent_) consent_->SetFormAvailable(c.available);
        return std::nullopt;
    }
    Result Do(const script::cmd::ConsentError& c) {
        const ConsentCall call = c.call == "update" ? ConsentCall::Update
                                 : c.call == "load" ? ConsentCall::Load
                                                    : ConsentCall::Show;
        if (consent_ && Running()) {  // the running game's module; otherwise the next launch's
            consent_->FailNext(call);
        } else {
            consentFailures_.push_back(call);
        }
        return std::nullopt;
    }
    Result Do(const script::cmd::AnalyticsStatus& c) {
        analyticsAvailable_ = c.available;
        if (analytics_) analytics_->SetDependencyStatus(c.available);
        return std::nullopt;
    }
    Result Do(const script::cmd::ConsentDismiss&) {
        if (auto e = NeedRun()) return e;
        if (!consent_ || !consent_->Dismiss()) return "consent dismiss: no consent form is on screen";
        return std::nullopt;
    }

    // ---- running ------------------------------------------------------------------------------------
    Result Do(const script::cmd::Launch& c) {
        if (engine_ && engine_->Running()) engine_->Shutdown();
        EndRun();
        auto content = std::make_shared<const GameContent>(ReadGameContent(*content_));
        engine_ = std::make_unique<Engine>(device_, *store_, seed_);
        engine_->SetBuildList(MakeBuildList(content));
        if (c.scene && engine_->BuildIndexOf(*c.scene) < 0) {
            EndRun();
            return "launch: no scene named " + *c.scene + " in the build";
        }
        engine_->SetEventSink([this](const EngineEvent& e) { Record(e.kind, std::string(e.text), e.extra); });
        consent_ = std::make_unique<ConsentModule>(*engine_);
        consent_->SetStatus(consentStatus_);
        consent_->SetFormAvailable(consentForm_);
        for (ConsentCall call : consentFailures_) consent_->FailNext(call);
        consentFailures_.clear();
        engine_->ProvideService(consent_.get());
        ads_ = std::make_unique<AdsSdk>(*engine_);
        ads_->SetInitMode(adsInit_);
        ads_->SetLatency(adsLatency_);
        for (const auto& [unit, fill] : adsFill_) ads_->SetFill(unit, fill);
        engine_->ProvideService(ads_.get());
        analytics_ = std::make_unique<AnalyticsSdk>(*engine_, r_.options_.analyticsLog);
        analytics_->SetDependencyStatus(analyticsAvailable_);
        engine_->ProvideService(analytics_.get());
        events_.clear();
        mark_ = 0;
        // The splash creates the run-wide objects itself; a launch straight into another scene
        // creates them first, as the splash would have.
        const bool fromSplash = engine_->BuildList().front().name == kSplashScene &&
                                (!c.scene || *c.scene == kSplashScene);
        if (fromSplash) {
            engine_->Launch(c.scene);
        } else {
            engine_->Launch(c.scene, [content](Engine& e) { CreateRunWideObjects(e, *content); });
        }
        return std::nullopt;
    }
    Result Do(const script::cmd::Quit&) {
        if (auto e = NeedRun()) return e;
        engine_->Shutdown();
        return std::nullopt;
    }
    Result Do(const script::cmd::Crash&) {
        // The process dies: no hooks run and the frame in flight is not committed.
        EndRun();
        store_->DiscardPending();
        return std::nullopt;
    }
    Result Do(const script::cmd::Advance& c) { return RunFrames(FramesFor(c.seconds)); }
    Result Do(const script::cmd::Frames& c) { return RunFrames(c.n); }
    Result Do(const script::cmd::Until& c) {
        if (auto e = NeedRun()) return e;
        const int64_t limit = FramesFor(c.within);
        std::string got;
        for (int64_t i = 0;; ++i) {
            auto check = Check(c.what);
            if (!check) return std::nullopt;
            got = *check;
            if (i >= limit || !engine_->Running()) break;
            StepFrame();
        }
        return Raw(line_) + ": got " + got;
    }

    // ---- acting as the player -------------------------------------------------------------------
    static std::optional<OpArg> ToOpArg(const script::Value& v) {
        if (auto* i = std::get_if<int64_t>(&v)) {
            if (*i < INT32_MIN || *i > INT32_MAX) return std::nullopt;
            return OpArg{static_cast<int32_t>(*i)};
        }
        if (auto* d = std::get_if<double>(&v)) return OpArg{static_cast<float>(*d)};
        if (auto* b = std::get_if<bool>(&v)) return OpArg{*b};
        return OpArg{std::get<std::string>(v)};
    }

    // A full-screen ad covers the game: the player's input cannot reach what lies under it.
    Result Covered(const char* command) const {
        const std::string cover = engine_->ScreenCover();
        if (cover.empty()) return std::nullopt;
        return std::string(command) + ": " + cover + " covers the screen; nothing under it can be reached (ad close closes it)";
    }

    Result Do(const script::cmd::Tap& c) {
        if (auto e = NeedRun()) return e;
        if (auto e = Covered("tap")) return e;
        Button* pressable = nullptr;
        int bound = 0;
        std::optional<OpArg> want;
        if (c.arg) {
            want = ToOpArg(*c.arg);
            if (!want) return "tap: the argument does not fit";
        }
        engine_->ForEach<Button>([&](Button& b) {
            for (const Binding& binding : b.onClick.Bindings()) {
                Component* target = binding.target.Get();
                if (!target || target->Type().name != c.type || binding.op->name != c.op) continue;
                if (want) {
                    OpArg coerced;
                    if (!CoerceArg(*want, binding.op->arg, coerced) || !(coerced == binding.arg)) continue;
                }
                ++bound;
                if (!pressable && b.IsActiveAndEnabled() && b.interactable) pressable = &b;
            }
        });
        if (!pressable) {
            std::string what = c.type + "." + c.op + (c.arg ? " " + FormatValue(*c.arg) : "");
            if (bound == 0) return "tap: no button is bound to " + what;
            return "tap: no button bound to " + what + " can be pressed now (hidden or not interactable)";
        }
        pressable->Click();
        return std::nullopt;
    }

    Result Do(const script::cmd::Call& c) {
        if (auto e = NeedRun()) return e;
        int count = 0;
        Component* target = engine_->FindComponentByType(c.type, &count);
        if (!target) return "call: no live " + c.type;
        if (count > 1) return "call: " + std::to_string(count) + " live " + c.type + " components; expected one";
        const OpInfo* op = target->Type().FindOp(c.op);
        if (!op) return "call: " + c.type + " has no operation " + c.op;
        if (op->invoke2) {  // two plain arguments
            if (c.args.size() != 2) return "call: " + c.type + "." + c.op + " takes two arguments";
            auto a = ToOpArg(c.args[0]);
            auto b = ToOpArg(c.args[1]);
            OpArg ca, cb;
            if (!a || !b || !CoerceArg(*a, op->arg, ca) || !CoerceArg(*b, op->arg2, cb))
                return "call: " + c.type + "." + c.op + " takes " + ArgKindName(op->arg) + " and " +
                       ArgKindName(op->arg2);
            op->invoke2(*target, ca, cb);
            return std::nullopt;
        }
        if (c.args.size() > 1) return "call: " + c.type + "." + c.op + " takes at most one argument";
        OpArg arg;
        if (!c.args.empty()) {
            auto a = ToOpArg(c.args[0]);
            if (!a) return "call: the argument does not fit";
            arg = *a;
        }
        OpArg coerced;
        if (!CoerceArg(arg, op->arg, coerced))
            return "call: " + c.type + "." + c.op + " takes " + ArgKindName(op->arg);
        op->invoke(*target, coerced);
        return std::nullopt;
    }

    Result Do(const script::cmd::Slide& c) {
        if (auto e = NeedRun()) return e;
        if (auto e = Covered("slide")) return e;
        auto t = Resolve(c.path);
        if (auto* err = std::get_if<std::string>(&t)) return *err;
        auto* slider = Find<Slider>(std::get<Target>(t));
        if (!slider) return "slide: " + c.path.text + " is not a slider";
        slider->Slide(static_cast<float>(c.value));
        return std::nullopt;
    }

    Result Do(const script::cmd::Type& c) {
        if (auto e = NeedRun()) return e;
        if (auto e = Covered("type")) return e;
        auto t = Resolve(c.path);
        if (auto* err = std::get_if<std::string>(&t)) return *err;
        auto* field = Find<InputField>(std::get<Target>(t));
        if (!field) return "type: " + c.path.text + " is not an input field";
        field->Type(c.text);
        return std::nullopt;
    }

    Result Do(const script::cmd::Kill& c) {
        if (auto e = NeedRun()) return e;
        const auto species = SpeciesFromName(c.species);
        if (!species) return "kill: unknown species '" + c.species + "'";
        const std::string_view word = SpeciesWords()[static_cast<size_t>(*species)];
        CreatureAI* victim = nullptr;
        engine_->ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (!victim && !ai.isRival && !ai.IsDead() && ai.creatureName == word) victim = &ai;
        });
        if (!victim) {
            // None alive: one is first created at a spawn point from that species' template.
            GameManager* hunt = GameManager::instance.Get();
            if (!hunt) return "kill: no hunting scene is running";
            const Prefab* prefab = nullptr;
            for (const auto& p : hunt->enemyAi)
                if (p && p->name == word) prefab = p.get();
            const GameObject* point = hunt->spawnPoints.empty() ? nullptr : hunt->spawnPoints[0].Get();
            if (!prefab || !point) return "kill: the hunt has no template or spawn point for " + std::string(word);
            GameObject& o = engine_->Instantiate(*prefab, point->position, Vec3{});
            o.SetActive(true);
            victim = o.GetComponent<CreatureAI>();
            if (!victim) return "kill: the template of " + std::string(word) + " has no creature AI";
        }
        victim->Die();
        return std::nullopt;
    }

    Result Do(const script::cmd::KillRival&) {
        if (auto e = NeedRun()) return e;
        CreatureAI* victim = nullptr;
        engine_->ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (!victim && ai.isRival && !ai.IsDead()) victim = &ai;
        });
        if (!victim) return "kill rival: no live rival tiger";
        victim->Die();
        return std::nullopt;
    }

    AnimalController* LivePlayer() const {
        AnimalController* tiger = nullptr;
        engine_->ForEach<AnimalController>([&](AnimalController& a) {
            if (!tiger && !a.IsDead()) tiger = &a;
        });
        return tiger;
    }

    Result Do(const script::cmd::Die&) {
        if (auto e = NeedRun()) return e;
        AnimalController* tiger = LivePlayer();
        if (!tiger) return "die: no live player's tiger";
        tiger->Die();
        return std::nullopt;
    }

    Result Do(const script::cmd::MovePlayer& c) {
        if (auto e = NeedRun()) return e;
        AnimalController* tiger = LivePlayer();
        if (!tiger) return "move player: no live player's tiger";
        tiger->GetObject().position =
            Vec3{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
        return std::nullopt;
    }

    Result Do(const script::cmd::Expect& c) {
        if (auto e = NeedRun(); e && NeedsRun(c.what)) return e;
        if (auto got = Check(c.what)) return Raw(line_) + ": got " + *got;
        return std::nullopt;
    }
    Result Do(const script::cmd::Mark&) {
        mark_ = events_.size();
        return std::nullopt;
    }

    // ---- paths -------------------------------------------------------------------------------------
    static std::optional<FieldRef> FieldOf(Component& c, std::string_view name) {
        FieldFinder f(name);
        c.Fields(f);
        return f.found ? std::optional<FieldRef>(f.result) : std::nullopt;
    }

    static std::optional<std::string> Deref(Target& t) {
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

    std::variant<Target, std::string> Resolve(const script::Path& path) const {
        int count = 0;
        Component* root = engine_->FindComponentByType(path.type, &count);
        if (!root) return "no live " + path.type + " for " + path.text;
        if (count > 1) return std::to_string(count) + " live " + path.type + " components for " + path.text;
        Target t;
        t.where = path.type + "." + path.field;
        t.field = FieldOf(*root, path.field);
        if (!t.field) return path.type + " has no field " + path.field;
        for (const auto& step : path.steps) {
            if (auto* index = std::get_if<int64_t>(&step)) {
                if (!t.field || t.field->kind != FieldKind::Array) return t.where + " is not a list";
                const size_t n = t.field->Array().size(t.field->ptr);
                if (*index < 0 || static_cast<size_t>(*index) >= n)
                    return t.where + "[" + std::to_string(*index) + "] is out of range (" + std::to_string(n) +
                           " entries)";
                t.field = t.field->Array().at(t.field->ptr, static_cast<size_t>(*index));
                t.where += "[" + std::to_string(*index) + "]";
                continue;
            }
            const std::string& name = std::get<std::string>(step);
            if (auto err = Deref(t)) return *err;
            const std::string where = t.where + "." + name;
            if (t.component || t.object) {
                GameObject* o = t.object ? t.object : &t.component->GetObject();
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
                auto* v = static_cast<Vec3*>(t.field->ptr);
                t = Target{MakeFieldRef(name == "x" ? v->x : name == "y" ? v->y : v->z, false), nullptr, nullptr, where};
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
        if (auto err = Deref(t)) return *err;
        return t;
    }

    template <class T>
    static T* Find(const Target& t) {
        if (t.component)
            if (auto* c = dynamic_cast<T*>(t.component)) return c;
        if (t.object) return t.object->GetComponent<T>();
        if (t.component) return t.component->GetObject().GetComponent<T>();
        return nullptr;
    }

    // ---- expectations ------------------------------------------------------------------------------
    static bool NeedsRun(const script::Expectation& e) {
        return !std::holds_alternative<script::ex::Store>(e) && !std::holds_alternative<script::ex::Event>(e) &&
               !std::holds_alternative<script::ex::NoEvent>(e) && !std::holds_alternative<script::ex::Events>(e) &&
               !std::holds_alternative<script::ex::Order>(e);
    }

    Result Check(const script::Expectation& e) const {
        return std::visit([this](const auto& x) { return Holds(x); }, e);
    }

    bool Running() const { return engine_ && engine_->Running(); }

    Result Holds(const script::ex::Scene& e) const {
        const Scene* s = Running() ? engine_->ActiveScene() : nullptr;
        const std::string name = s ? s->Name() : "(no scene)";
        if (name == e.name) return std::nullopt;
        return name;
    }

    Result Holds(const script::ex::Store& e) const {
        const StoreValue* v = store_->Find(e.key);
        if (!e.value) {
            if (!v) return std::nullopt;
            return FormatStoreValue(*v);
        }
        if (!v) return std::string("absent");
        const std::string got = FormatStoreValue(*v) + (std::holds_alternative<std::string>(*v) ? " (string)" :
                                                         std::holds_alternative<float>(*v)         ? " (float)"
                                                                                                   : " (int)");
        if (auto* i = std::get_if<int64_t>(&*e.value)) {
            auto* stored = std::get_if<int32_t>(v);
            return stored && *stored == *i ? Result{} : got;
        }
        if (auto* d = std::get_if<double>(&*e.value)) {
            auto* stored = std::get_if<float>(v);
            return stored && std::fabs(static_cast<double>(*stored) - *d) <= 1e-6 ? Result{} : got;
        }
        if (auto* s = std::get_if<std::string>(&*e.value)) {
            auto* stored = std::get_if<std::string>(v);
            return stored && *stored == *s ? Result{} : got;
        }
        return "a store value cannot be true or false";
    }

    template <class F>
    Result WithTarget(const script::Path& path, F&& f) const {
        if (!Running()) return std::string("no run");
        auto t = Resolve(path);
        if (auto* err = std::get_if<std::string>(&t)) return *err;
        return f(std::get<Target>(t));
    }

    Result Holds(const script::ex::Text& e) const {
        return WithTarget(e.path, [&](const Target& t) -> Result {
            std::string got;
            if (t.field && t.field->kind == FieldKind::String) {
                got = *static_cast<const std::string*>(t.field->ptr);
            } else if (auto* text = Find<Text>(t)) {
                got = text->text;
            } else {
                return e.path.text + " is not a text";
            }
            if (got == e.text) return std::nullopt;
            return "\"" + got + "\"";
        });
    }

    Result Holds(const script::ex::Shown& e) const {
        return WithTarget(e.path, [&](const Target& t) -> Result {
            const GameObject* o = t.object ? t.object : t.component ? &t.component->GetObject() : nullptr;
            if (!o) return e.path.text + " is not an object";
            if (o->ActiveSelf() == e.shown) return std::nullopt;
            return std::string(o->ActiveSelf() ? "shown" : "hidden");
        });
    }

    Result Holds(const script::ex::Interactable& e) const {
        return WithTarget(e.path, [&](const Target& t) -> Result {
            auto* b = Find<Button>(t);
            if (!b) return e.path.text + " is not a button";
            if (b->interactable == e.interactable) return std::nullopt;
            return std::string(b->interactable ? "interactable" : "not-interactable");
        });
    }

    Result Holds(const script::ex::ValueAt& e) const {
        return WithTarget(e.path, [&](const Target& t) -> Result {
            std::optional<double> number;
            std::optional<bool> flag;
            if (t.field) {
                switch (t.field->kind) {
                    case FieldKind::Int: number = *static_cast<const int32_t*>(t.field->ptr); break;
                    case FieldKind::Float: number = *static_cast<const float*>(t.field->ptr); break;
                    case FieldKind::Double: number = *static_cast<const double*>(t.field->ptr); break;
                    case FieldKind::Bool: flag = *static_cast<const bool*>(t.field->ptr); break;
                    case FieldKind::Enum: number = static_cast<double>(t.field->Enum().get(t.field->ptr)); break;
                    default: break;
                }
            } else if (auto* s = Find<Slider>(t)) {
                number = s->Value();
            } else if (auto* i = Find<Image>(t)) {
                number = i->Fill();
            }
            if (!number && !flag) return e.path.text + " is not a number or a flag";
            if (auto* b = std::get_if<bool>(&e.value)) {
                if (!flag) return FormatNumber(*number) + " (a number)";
                return *flag == *b ? Result{} : Result{*flag ? "true" : "false"};
            }
            if (!number) return std::string(*flag ? "true" : "false");
            const double want = std::holds_alternative<int64_t>(e.value)
                                    ? static_cast<double>(std::get<int64_t>(e.value))
                                    : std::get<double>(e.value);
            return Near(*number, want) ? Result{} : Result{FormatNumber(*number)};
        });
    }

    Result Holds(const script::ex::Sprite& e) const {
        return WithTarget(e.path, [&](const Target& t) -> Result {
            auto* img = Find<Image>(t);
            if (!img) return e.path.text + " is not an image";
            if (img->sprite == e.name) return std::nullopt;
            return "\"" + img->sprite + "\"";
        });
    }

    Result Holds(const script::ex::Count& e) const {
        if (!Running()) return std::string("no run");
        int64_t n = 0;
        if (e.kind == "player") {
            engine_->ForEach<AnimalController>([&](AnimalController& a) { n += a.IsDead() ? 0 : 1; });
        } else if (e.kind == "corpses") {  // dead creatures whose bodies are still in the scene
            engine_->ForEach<CreatureAI>([&](CreatureAI& ai) { n += ai.IsDead() ? 1 : 0; });
        } else {
            const bool rival = e.kind == "rival";
            engine_->ForEach<CreatureAI>([&](CreatureAI& ai) { n += (!ai.IsDead() && ai.isRival == rival) ? 1 : 0; });
        }
        if (n == e.n) return std::nullopt;
        return std::to_string(n);
    }

    Result Holds(const script::ex::Timescale& e) const {
        if (!Running()) return std::string("no run");
        return Near(engine_->TimeScale(), e.x) ? Result{} : Result{FormatNumber(engine_->TimeScale())};
    }
    Result Holds(const script::ex::Quality& e) const {
        if (!Running()) return std::string("no run");
        return engine_->QualityLevel() == e.n ? Result{} : Result{std::to_string(engine_->QualityLevel())};
    }
    Result Holds(const script::ex::Volume& e) const {
        if (!Running()) return std::string("no run");
        return Near(engine_->MasterVolume(), e.x) ? Result{} : Result{FormatNumber(engine_->MasterVolume())};
    }

    int64_t CountEvents(const std::string& kind, const std::string& text) const {
        int64_t n = 0;
        for (size_t i = mark_; i < events_.size(); ++i)
            if (events_[i].kind == kind && TextMatches(text, events_[i].text)) ++n;
        return n;
    }
    std::string Seen(const std::string& kind) const {
        std::string s;
        int shown = 0;
        for (size_t i = mark_; i < events_.size(); ++i) {
            if (events_[i].kind != kind) continue;
            if (shown++ == 8) {
                s += ", ...";
                break;
            }
            s += (s.empty() ? "" : ", ") + ("\"" + events_[i].text + "\"");
        }
        return s.empty() ? "no " + kind + " events" : kind + " events " + s;
    }

    Result Holds(const script::ex::Event& e) const {
        return CountEvents(e.kind, e.text) > 0 ? Result{} : Result{Seen(e.kind)};
    }
    Result Holds(const script::ex::NoEvent& e) const {
        const int64_t n = CountEvents(e.kind, e.text);
        return n == 0 ? Result{} : Result{std::to_string(n) + " such events"};
    }
    Result Holds(const script::ex::Events& e) const {
        const int64_t n = CountEvents(e.kind, e.text);
        return n == e.n ? Result{} : Result{std::to_string(n)};
    }
    Result Holds(const script::ex::Order& e) const {
        size_t next = 0;
        for (size_t i = mark_; i < events_.size() && next < e.texts.size(); ++i)
            if (events_[i].kind == e.kind && TextMatches(e.texts[next], events_[i].text)) ++next;
        if (next == e.texts.size()) return std::nullopt;
        return "no \"" + e.texts[next] + "\" after the earlier ones; " + Seen(e.kind);
    }

    Runner& r_;
    std::string name_;
    uint64_t seed_;
    std::vector<std::string> raw_;
    std::string lastState_;
    int line_ = 0;
    Device device_;
    std::unique_ptr<PreferenceStore> memStore_;
    PreferenceStore* store_ = nullptr;
    std::shared_ptr<Content> content_;
    std::vector<Recorded> events_;
    size_t mark_ = 0;
    ConsentStatusValue consentStatus_ = ConsentStatusValue::NotRequired;
    bool consentForm_ = false;
    std::vector<ConsentCall> consentFailures_;  // armed before the next launch
    std::unique_ptr<ConsentModule> consent_;    // the launch's module; it reports to the engine
    AdInitMode adsInit_ = AdInitMode::Ok;
    double adsLatency_ = AdsSdk::kDefaultLatencySeconds;
    std::vector<std::pair<std::string, bool>> adsFill_;  // in the order given
    std::unique_ptr<AdsSdk> ads_;                        // the launch's ad network
    bool analyticsAvailable_ = true;
    std::unique_ptr<AnalyticsSdk> analytics_;   // the launch's SDK
    std::unique_ptr<Engine> engine_;  // last: destroyed first
};

// ---- runner ----------------------------------------------------------------------------------------

Runner::Runner(RunnerOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
    baseContent_ = std::make_shared<const Content>(Content::LoadDirectory(options_.contentDir));
    ReadGameContent(*baseContent_);  // content that cannot be read stops the runner before any script
    if (options_.storeFile) {
        fileStore_ = PreferenceStore::OpenFile(*options_.storeFile,
                                               [this](std::string_view line) { err_ << line << "\n"; });
    }
}

Runner::~Runner() {
    if (fileStore_) fileStore_->Close();
}

bool Runner::RunText(const std::string& name, const std::string& text) {
    ScriptRun run(*this, name);
    return run.Execute(text);
}

int Runner::RunAll(const std::vector<std::string>& scripts) {
    int passed = 0, failed = 0;
    for (const auto& path : scripts) {
        std::ifstream in(path);
        if (!in) {
            err_ << path << ":0: cannot read the script\n";
            ++failed;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (options_.narrate) out_ << "== " << path << "\n";
        if (RunText(path, text.str())) {
            ++passed;
        } else {
            ++failed;
        }
    }
    out_ << passed << " passed, " << failed << " failed" << std::endl;
    return failed == 0 ? 0 : 1;
}

}  // namespace th
