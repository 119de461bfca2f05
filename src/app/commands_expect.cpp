// Expectations: `expect` checks now, `until` runs frames until one holds, `mark` starts a new
// window for the event forms.
#include <cmath>

#include "app/commands.h"
#include "app/digest.h"
#include "engine/ui/widgets.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th::run {

namespace ex = script::ex;

namespace {

// A trailing star makes the pattern a prefix test: "ab*" compares two characters, so "abc"
// matches, while "a" fails because it is shorter than the prefix. A lone "*" matches every text,
// the empty one included. A star anywhere else is an ordinary character.
bool TextMatches(const std::string& pattern, const std::string& text) {
    if (!pattern.empty() && pattern.back() == '*')
        return text.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == text;
}

// The forms that look only at the store and the events hold without a running game.
bool NeedsRun(const script::Expectation& e) {
    // The list names the exceptions, so a form newly added to the variant needs a running game
    // until it is listed here.
    return !std::holds_alternative<ex::Store>(e) && !std::holds_alternative<ex::Event>(e) &&
           !std::holds_alternative<ex::NoEvent>(e) && !std::holds_alternative<ex::Events>(e) &&
           !std::holds_alternative<ex::Order>(e);
}

// Every failure to reach the target comes back as the mismatch text, so `f` sees only a target
// that resolved. Under `until` this means that a path which does not resolve yet is simply checked
// again after the next frame.
template <class F>
Result WithTarget(const Session& s, const script::Path& path, F&& f) {
    if (!s.Running()) return std::string("no run");
    auto t = s.Resolve(path);
    if (auto* err = std::get_if<std::string>(&t)) return *err;
    return f(std::get<Target>(t));
}

// In all the `Holds` overloads an empty result means the expectation is met, and a string is what
// was found instead, ready to follow "got" in the failure message.
Result Holds(const Session& s, const ex::Scene& e) {
    const Scene* scene = s.Running() ? s.engine->ActiveScene() : nullptr;
    const std::string name = scene ? scene->Name() : "(no scene)";
    if (name == e.name) return std::nullopt;
    return name;
}

Result Holds(const Session& s, const ex::Store& e) {
    const StoreValue* v = s.store->Find(e.key);
    // An expectation without a value asks for the key to be absent, so here finding the key is the
    // failure.
    if (!e.value) {
        if (!v) return std::nullopt;
        return FormatStoreValue(*v);
    }
    if (!v) return std::string("absent");
    // The type is part of the answer because a right number in the wrong type still fails: a
    // stored int 1 does not meet an expected 1.0, and without the suffix the message would look
    // like a match.
    const std::string got = FormatStoreValue(*v) + (std::holds_alternative<std::string>(*v) ? " (string)"
                                                    : std::holds_alternative<float>(*v)     ? " (float)"
                                                                                            : " (int)");
    if (auto* i = std::get_if<int64_t>(&*e.value)) {
        auto* stored = std::get_if<int32_t>(v);
        // The stored 32-bit value is widened for the comparison, so an expected number outside the
        // 32-bit range just fails to match and cannot wrap round to a stored one.
        return stored && *stored == *i ? Result{} : got;
    }
    if (auto* d = std::get_if<double>(&*e.value)) {
        auto* stored = std::get_if<float>(v);
        // The stored float is compared as a double with some slack, since 0.1 kept as a float
        // reads back as about 0.1000000015 and would never equal the double 0.1.
        return stored && std::fabs(static_cast<double>(*stored) - *d) <= 1e-6 ? Result{} : got;
    }
    if (auto* text = std::get_if<std::string>(&*e.value)) {
        auto* stored = std::get_if<std::string>(v);
        return stored && *stored == *text ? Result{} : got;
    }
    return "a store value cannot be true or false";
}

Result Holds(const Session& s, const ex::Text& e) {
    return WithTarget(s, e.path, [&](const Target& t) -> Result {
        std::string got;
        // A string field named by the path takes precedence; only otherwise is a text widget
        // looked for on the target.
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

Result Holds(const Session& s, const ex::Shown& e) {
    return WithTarget(s, e.path, [&](const Target& t) -> Result {
        // A path that leads to a component is judged by the object carrying it.
        const GameObject* o = t.object ? t.object : t.component ? &t.component->GetObject() : nullptr;
        if (!o) return e.path.text + " is not an object";
        if (o->ActiveSelf() == e.shown) return std::nullopt;
        return std::string(o->ActiveSelf() ? "shown" : "hidden");
    });
}

Result Holds(const Session& s, const ex::Interactable& e) {
    return WithTarget(s, e.path, [&](const Target& t) -> Result {
        auto* b = Find<Button>(t);
        if (!b) return e.path.text + " is not a button";
        if (b->interactable == e.interactable) return std::nullopt;
        return std::string(b->interactable ? "interactable" : "not-interactable");
    });
}

Result Holds(const Session& s, const ex::ValueAt& e) {
    return WithTarget(s, e.path, [&](const Target& t) -> Result {
        // At most one of these two gets set, depending on what the target holds. Keeping them
        // apart stops a flag from passing as the number 0 or 1.
        std::optional<double> number;
        std::optional<bool> flag;
        if (t.field) {
            switch (t.field->kind) {
                case FieldKind::Int: number = *static_cast<const int32_t*>(t.field->ptr); break;
                case FieldKind::Float: number = *static_cast<const float*>(t.field->ptr); break;
                case FieldKind::Double: number = *static_cast<const double*>(t.field->ptr); break;
                case FieldKind::Bool: flag = *static_cast<const bool*>(t.field->ptr); break;
                // An enum is compared by its number, read through the field's own accessor and not
                // through a cast to a fixed integer type.
                case FieldKind::Enum: number = static_cast<double>(t.field->Enum().get(t.field->ptr)); break;
                default: break;
            }
        } else if (auto* slider = Find<Slider>(t)) {
            number = slider->Value();
        } else if (auto* image = Find<Image>(t)) {
            number = image->Fill();
        }
        if (!number && !flag) return e.path.text + " is not a number or a flag";
        if (auto* b = std::get_if<bool>(&e.value)) {
            // With no flag, `number` must be set, because the case where both are empty has
            // already returned.
            if (!flag) return FormatNumber(*number) + " (a number)";
            return *flag == *b ? Result{} : Result{*flag ? "true" : "false"};
        }
        if (!number) return std::string(*flag ? "true" : "false");
        // Whole and fractional expectations meet as doubles, so an expected 3 and an expected 3.0
        // behave alike against int and float fields.
        const double want = std::holds_alternative<int64_t>(e.value) ? static_cast<double>(std::get<int64_t>(e.value))
                                                                     : std::get<double>(e.value);
        return Near(*number, want) ? Result{} : Result{FormatNumber(*number)};
    });
}

Result Holds(const Session& s, const ex::Sprite& e) {
    return WithTarget(s, e.path, [&](const Target& t) -> Result {
        auto* img = Find<Image>(t);
        if (!img) return e.path.text + " is not an image";
        if (img->sprite == e.name) return std::nullopt;
        return "\"" + img->sprite + "\"";
    });
}

Result Holds(const Session& s, const ex::Count& e) {
    if (!s.Running()) return std::string("no run");
    int64_t n = 0;
    // "player" counts live tigers of the player and "corpses" counts dead creatures. Every other
    // kind counts live creatures, split by `isRival`: "rival" takes those with the flag set, and
    // any other word takes those without it.
    if (e.kind == "player") {
        s.engine->ForEach<AnimalController>([&](AnimalController& a) { n += a.IsDead() ? 0 : 1; });
    } else if (e.kind == "corpses") {  // dead creatures whose bodies are still in the scene
        s.engine->ForEach<CreatureAI>([&](CreatureAI& ai) { n += ai.IsDead() ? 1 : 0; });
    } else {
        const bool rival = e.kind == "rival";
        s.engine->ForEach<CreatureAI>([&](CreatureAI& ai) { n += (!ai.IsDead() && ai.isRival == rival) ? 1 : 0; });
    }
    if (n == e.n) return std::nullopt;
    return std::to_string(n);
}

Result Holds(const Session& s, const ex::Timescale& e) {
    if (!s.Running()) return std::string("no run");
    return Near(s.engine->TimeScale(), e.x) ? Result{} : Result{FormatNumber(s.engine->TimeScale())};
}

Result Holds(const Session& s, const ex::Quality& e) {
    if (!s.Running()) return std::string("no run");
    return s.engine->QualityLevel() == e.n ? Result{} : Result{std::to_string(s.engine->QualityLevel())};
}

Result Holds(const Session& s, const ex::Volume& e) {
    if (!s.Running()) return std::string("no run");
    return Near(s.engine->MasterVolume(), e.x) ? Result{} : Result{FormatNumber(s.engine->MasterVolume())};
}

// Only events from index `s.mark` onwards count, so what happened before the last `mark` can
// neither satisfy nor break an event expectation.
int64_t CountEvents(const Session& s, const std::string& kind, const std::string& text) {
    int64_t n = 0;
    for (size_t i = s.mark; i < s.events.size(); ++i)
        if (s.events[i].kind == kind && TextMatches(text, s.events[i].text)) ++n;
    return n;
}

// The events of `kind` since the mark, as a reader wants them in a failure: the first eight.
std::string Seen(const Session& s, const std::string& kind) {
    std::string seen;
    int shown = 0;
    for (size_t i = s.mark; i < s.events.size(); ++i) {
        if (s.events[i].kind != kind) continue;
        // The old value of the counter is tested, so the ninth event of the kind adds the dots and
        // ends the loop. Exactly eight events are listed without dots.
        if (shown++ == 8) {
            seen += ", ...";
            break;
        }
        seen += (seen.empty() ? "" : ", ") + ("\"" + s.events[i].text + "\"");
    }
    return seen.empty() ? "no " + kind + " events" : kind + " events " + seen;
}

Result Holds(const Session& s, const ex::Event& e) {
    return CountEvents(s, e.kind, e.text) > 0 ? Result{} : Result{Seen(s, e.kind)};
}

Result Holds(const Session& s, const ex::NoEvent& e) {
    const int64_t n = CountEvents(s, e.kind, e.text);
    return n == 0 ? Result{} : Result{std::to_string(n) + " such events"};
}

Result Holds(const Session& s, const ex::Events& e) {
    const int64_t n = CountEvents(s, e.kind, e.text);
    return n == e.n ? Result{} : Result{std::to_string(n)};
}

// An empty `hex` compares the world with the digest stored by `mark`, otherwise with the one
// given. The small amount added to the time before rounding down keeps a clock that falls just
// short of a whole second, such as 2.9999999999, in second 3.
Result Holds(const Session& s, const ex::Digest& e) {
    if (!s.Running()) return std::string("no run");
    const std::string now = FormatDigest(WorldDigest(*s.engine));
    const std::string& wanted = e.hex.empty() ? s.markDigest : e.hex;
    if (now == wanted) return std::nullopt;
    // Which second of the game differs (a replayed recording stops at the first).
    const std::string when = "second " + std::to_string(static_cast<int64_t>(std::floor(s.engine->Time() + 1e-9))) +
                             ", frame " + std::to_string(s.engine->FrameCount());
    return e.hex.empty() ? now + " (at the mark: " + (wanted.empty() ? "no run" : wanted) + "; " + when + ")"
                         : now + " (" + when + ")";
}

// The texts must occur in this order, but other events may lie between them, and one event
// satisfies at most one text. For the texts a, b the events a, x, b move `next` to 1, 1, 2 and the
// check holds; the events b, a leave it at 1, and b is reported as missing. An empty list holds at
// once.
Result Holds(const Session& s, const ex::Order& e) {
    size_t next = 0;
    for (size_t i = s.mark; i < s.events.size() && next < e.texts.size(); ++i)
        if (s.events[i].kind == e.kind && TextMatches(e.texts[next], s.events[i].text)) ++next;
    if (next == e.texts.size()) return std::nullopt;
    return "no \"" + e.texts[next] + "\" after the earlier ones; " + Seen(s, e.kind);
}

}  // namespace

// The variant's current form picks the `Holds` overload, so a new form does not compile until it
// has an overload. The session is const here: a check observes and does not step the game.
Result Check(const Session& s, const script::Expectation& e) {
    return std::visit([&s](const auto& x) { return Holds(s, x); }, e);
}

Result Run(Session& s, const cmd::Expect& c) {
    // The complaint about a missing run is dropped for forms that can be judged without one.
    if (auto e = s.NeedRun(); e && NeedsRun(c.what)) return e;
    if (auto got = Check(s, c.what)) return s.statement + ": got " + *got;
    return std::nullopt;
}

Result Run(Session& s, const cmd::Until& c) {
    if (auto e = s.NeedRun()) return e;
    const int64_t limit = Session::FramesFor(c.within);
    std::string got;
    // The check comes before the step, so an expectation that already holds uses no frame. A limit
    // of 2 gives three checks with two frames between them, and the state after the last frame is
    // still looked at. The loop also ends early when the game stops running, and the message then
    // carries the latest mismatch.
    for (int64_t i = 0;; ++i) {
        auto check = Check(s, c.what);
        if (!check) return std::nullopt;
        got = *check;
        if (i >= limit || !s.engine->Running()) break;
        s.StepFrame();
    }
    return s.statement + ": got " + got;
}

Result Run(Session& s, const cmd::Mark&) {
    // Nothing is erased: the window starts at the current end of the event list. The digest is
    // taken at the same moment, and without a run it is left empty, which a later digest check
    // reports as "no run".
    s.mark = s.events.size();
    s.markDigest = s.Running() ? FormatDigest(WorldDigest(*s.engine)) : std::string();
    return std::nullopt;
}

}  // namespace th::run
