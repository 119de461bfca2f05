// Acting as the player (tap, call, slide, type, the bot) and as the world around the tiger (kill, die,
// move). The player's input cannot reach what a full-screen ad covers.
#include <climits>
#include <memory>

#include "app/commands.h"

#include "app/hunt_queries.h"
#include "engine/binding.h"
#include "engine/ui/widgets.h"
#include "game/hunting/quest_missions.h"
#include "game/view/hunt_snapshot.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th::run {

namespace {

// A full-screen ad covers the game: the player's input cannot reach what lies under it.
Result Covered(const Session& s, const char* command) {
    const std::string cover = s.engine->ScreenCover();
    if (cover.empty()) return std::nullopt;
    return std::string(command) + ": " + cover +
           " covers the screen; nothing under it can be reached (ad close closes it)";
}

// Yields nothing when the number has no 32-bit form, so the caller can refuse it where a cast
// would alter it: 3000000000 is above INT32_MAX and is rejected. Flags and texts pass through
// unchanged.
std::optional<OpArg> ToOpArg(const script::Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) {
        if (*i < INT32_MIN || *i > INT32_MAX) return std::nullopt;
        return OpArg{static_cast<int32_t>(*i)};
    }
    if (auto* d = std::get_if<double>(&v)) {
        const auto f = ToFloat(*d);
        if (!f) return std::nullopt;
        return OpArg{*f};
    }
    if (auto* b = std::get_if<bool>(&v)) return OpArg{*b};
    return OpArg{std::get<std::string>(v)};
}

// The widget of type W at `path`, which the player's input can reach now; or the reason why not.
template <class W>
std::variant<W*, std::string> ReachableWidget(const Session& s, const script::Path& path, const char* command,
                                              const char* kind) {
    // The order matters: `Covered` asks the engine, so the run has to be confirmed first. Under an
    // ad the path is not even resolved, and the player hears about the ad before any complaint
    // about the path.
    if (auto e = s.NeedRun()) return *e;
    if (auto e = Covered(s, command)) return *e;
    auto t = s.Resolve(path);
    if (auto* err = std::get_if<std::string>(&t)) return *err;
    if (W* widget = Find<W>(std::get<Target>(t))) return widget;
    return std::string(command) + ": " + path.text + " is not " + kind;
}

// Returns the first live tiger in the engine's order, or null when there is none. It uses the
// engine without a check, so callers go through `NeedRun` first.
AnimalController* LivePlayer(const Session& s) {
    AnimalController* tiger = nullptr;
    s.engine->ForEach<AnimalController>([&](AnimalController& a) {
        if (!tiger && !a.IsDead()) tiger = &a;
    });
    return tiger;
}

}  // namespace

// Finds the button by what it does, not by where it is: some binding must lead to operation `c.op`
// on a component of type `c.type`, with the argument if one was given. Among several matches the
// first one that can be pressed wins.
Result Run(Session& s, const cmd::Tap& c) {
    if (auto e = s.NeedRun()) return e;
    if (auto e = Covered(s, "tap")) return e;
    Button* pressable = nullptr;
    // Counts matching bindings whether or not their button can be pressed, which lets the failure
    // tell "nothing does this" from "something does, but not now".
    int bound = 0;
    std::optional<OpArg> want;
    if (c.arg) {
        want = ToOpArg(*c.arg);
        if (!want) return "tap: the argument does not fit";
    }
    s.engine->ForEach<Button>([&](Button& b) {
        for (const Binding& binding : b.onClick.Bindings()) {
            Component* target = binding.target.Get();
            // A binding whose target yields null is passed over, and this test has to come first
            // because the others read through the target.
            if (!target || target->Type().name != c.type || binding.op->name != c.op) continue;
            if (want) {
                // The wanted argument is first brought to the kind the operation takes, since the
                // binding's stored argument is what it is compared with. When no argument was
                // given this step is skipped and any bound argument will do.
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
    // The press waits until the walk over the buttons is finished, so whatever the click sets off
    // does not happen in the middle of it.
    pressable->Click();
    return std::nullopt;
}

// Invokes the operation on the component directly, with no button in between. `Covered` is not
// asked, so unlike `tap` this also works while an ad covers the screen.
Result Run(Session& s, const cmd::Call& c) {
    if (auto e = s.NeedRun()) return e;
    int count = 0;
    Component* target = s.engine->FindComponentByType(c.type, &count);
    if (!target) return "call: no live " + c.type;
    // With several live components of the type the choice would be arbitrary, so the command
    // refuses and reports how many there are.
    if (count > 1) return "call: " + std::to_string(count) + " live " + c.type + " components; expected one";
    const OpInfo* op = target->Type().FindOp(c.op);
    if (!op) return "call: " + c.type + " has no operation " + c.op;
    // A set `invoke2` marks an operation of two arguments, which then needs exactly two. All
    // others go through `invoke` below with one or none.
    if (op->invoke2) {  // two plain arguments
        if (c.args.size() != 2) return "call: " + c.type + "." + c.op + " takes two arguments";
        auto a = ToOpArg(c.args[0]);
        auto b = ToOpArg(c.args[1]);
        OpArg ca, cb;
        // The empty tests stand first so that `*a` and `*b` are read only when both conversions
        // worked. Nothing is invoked unless both arguments fit.
        if (!a || !b || !CoerceArg(*a, op->arg, ca) || !CoerceArg(*b, op->arg2, cb))
            return "call: " + c.type + "." + c.op + " takes " + ArgKindName(op->arg) + " and " + ArgKindName(op->arg2);
        op->invoke2(*target, ca, cb);
        return std::nullopt;
    }
    if (c.args.size() > 1) return "call: " + c.type + "." + c.op + " takes at most one argument";
    // Without an argument the default `OpArg` goes through the same coercion, so an operation that
    // cannot accept it is refused below with the kind it takes.
    OpArg arg;
    if (!c.args.empty()) {
        auto a = ToOpArg(c.args[0]);
        if (!a) return "call: the argument does not fit";
        arg = *a;
    }
    OpArg coerced;
    if (!CoerceArg(arg, op->arg, coerced)) return "call: " + c.type + "." + c.op + " takes " + ArgKindName(op->arg);
    op->invoke(*target, coerced);
    return std::nullopt;
}

// The widget on the object at a place in its scene (`Canvas/SettingsPanel/VolumeSlider`).
template <class W>
std::variant<W*, std::string> WidgetAt(const Session& s, const std::string& path, const char* command,
                                       const char* kind) {
    // Works like `ReachableWidget`, with the same checks in the same order, but the object is
    // looked up by its scene path and the widget must be a component of that very object.
    if (auto e = s.NeedRun()) return *e;
    if (auto e = Covered(s, command)) return *e;
    GameObject* object = s.engine->FindByScenePath(path);
    if (!object) return std::string(command) + ": nothing is at " + path;
    if (W* widget = object->GetComponent<W>()) return widget;
    return std::string(command) + ": " + path + " is not " + kind;
}

Result Run(Session& s, const cmd::Click& c) {
    auto button = WidgetAt<Button>(s, c.path, "click", "a button");
    if (auto* err = std::get_if<std::string>(&button)) return *err;
    Button& b = *std::get<Button*>(button);
    // `Click` is reached only when the first two tests pass, and its own refusal is reported in
    // the same way. In the success case this condition is what presses the button.
    if (!b.IsActiveAndEnabled() || !b.interactable || !b.Click())
        return "click: the button at " + c.path + " cannot be pressed now (hidden or not interactable)";
    return std::nullopt;
}

Result Run(Session& s, const cmd::Steer& c) {
    if (auto e = s.NeedRun()) return e;
    s.stick = {c.x, c.z, false};
    hunt::Steer(*s.engine, c.x, c.z);  // at once, as the player's stick is told before the next frame
    return std::nullopt;
}

Result Run(Session& s, const cmd::Slide& c) {
    // A scene path, when given, takes precedence over the ordinary path. Both lookups return the
    // same variant, so one error branch serves them.
    auto slider = c.scenePath.empty() ? ReachableWidget<Slider>(s, c.path, "slide", "a slider")
                                      : WidgetAt<Slider>(s, c.scenePath, "slide", "a slider");
    if (auto* err = std::get_if<std::string>(&slider)) return *err;
    // The number is checked after the slider is found but before it moves, so a value that does
    // not fit leaves the slider as it was.
    const auto value = ToFloat(c.value);
    if (!value) return "slide: " + FormatNumber(c.value) + " does not fit in a 32-bit float";
    std::get<Slider*>(slider)->Slide(*value);
    return std::nullopt;
}

Result Run(Session& s, const cmd::Type& c) {
    auto field = c.scenePath.empty() ? ReachableWidget<InputField>(s, c.path, "type", "an input field")
                                     : WidgetAt<InputField>(s, c.scenePath, "type", "an input field");
    if (auto* err = std::get_if<std::string>(&field)) return *err;
    std::get<InputField*>(field)->Type(c.text);
    return std::nullopt;
}

// Turning the bot on again with the same `novice` setting keeps the existing one and whatever
// state it has, while a different setting replaces it. No run is needed: a bot made beforehand
// waits in the session.
Result Run(Session& s, const cmd::Autoplay& c) {
    // The bot plays from the next frame on, across launches, until `bot off`.
    if (!c.on) {
        if (s.bot && s.Running()) s.bot->Release(*s.engine);  // the tiger stands
        s.bot.reset();
    } else if (!s.bot || s.bot->Settings().novice != c.novice) {
        BotSettings settings;
        settings.novice = c.novice;
        s.bot = std::make_unique<Bot>(settings);
    }
    return std::nullopt;
}

Result Run(Session& s, const cmd::Kill& c) {
    if (auto e = s.NeedRun()) return e;
    // The name is checked before anything else, so an unknown species cannot bring a creature in.
    // After that the command fails only if no prey is alive and none can be brought in, and `why`
    // then holds the reason.
    const auto species = SpeciesFromName(c.species);
    if (!species) return "kill: unknown species '" + c.species + "'";
    CreatureAI* victim = OldestLivePrey(*s.engine, *species);
    if (!victim) {
        // None alive: one is first brought in at a spawn point from that species' template.
        std::string why;
        victim = BringInPrey(*s.engine, *species, why);
        if (!victim) return "kill: " + why;
    }
    victim->Die();
    return std::nullopt;
}

Result Run(Session& s, const cmd::KillPrey&) {
    if (auto e = s.NeedRun()) return e;
    // With no prey alive nothing happens: a workload that holds the population can kill blindly.
    if (CreatureAI* victim = OldestLivePrey(*s.engine)) victim->Die();
    return std::nullopt;
}

Result Run(Session& s, const cmd::KillRival&) {
    if (auto e = s.NeedRun()) return e;
    CreatureAI* victim = nullptr;
    s.engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
        // The walk has no early exit, so the test on `victim` is what keeps the first match. The
        // kill itself follows after the walk.
        if (!victim && ai.isRival && !ai.IsDead()) victim = &ai;
    });
    if (!victim) return "kill rival: no live rival tiger";
    victim->Die();
    return std::nullopt;
}

Result Run(Session& s, const cmd::Die&) {
    if (auto e = s.NeedRun()) return e;
    AnimalController* tiger = LivePlayer(s);
    if (!tiger) return "die: no live player's tiger";
    tiger->Die();
    return std::nullopt;
}

Result Run(Session& s, const cmd::MovePlayer& c) {
    if (auto e = s.NeedRun()) return e;
    AnimalController* tiger = LivePlayer(s);
    if (!tiger) return "move player: no live player's tiger";
    // All three coordinates are converted before the position is touched, so one that does not fit
    // leaves the tiger where it stood and never half moved.
    const auto x = ToFloat(c.x), y = ToFloat(c.y), z = ToFloat(c.z);
    if (!x || !y || !z) return "move player: a coordinate does not fit in a 32-bit float";
    tiger->GetObject().position = Vec3{*x, *y, *z};
    return std::nullopt;
}

}  // namespace th::run
