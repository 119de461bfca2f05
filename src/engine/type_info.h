// Operation tables: each component type declares its bindable operations once, under the names
// designers and scripts use. The table serves delayed calls by name, button and event bindings,
// and the runner's `call` and `tap`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/routine.h"

namespace th {

class Component;

// The one plain argument a bound operation may take.
using OpArg = std::variant<std::monostate, int32_t, float, std::string, bool>;
enum class ArgKind { None, Int, Float, String, Bool };

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> invoke;
    // An operation of two plain arguments (reports the game sends by code; no binding takes it).
    ArgKind arg2 = ArgKind::None;
    std::function<void(Component&, const OpArg&, const OpArg&)> invoke2;
};

struct TypeInfo {
    std::string name;
    std::vector<OpInfo> ops;
    uint32_t id = 0;  // a number of its own among the component types (from 1; 0: none given)

    const OpInfo* FindOp(std::string_view opName) const {
        for (const auto& op : ops)
            if (op.name == opName) return &op;
        return nullptr;
    }
};

// Converts a loosely typed argument (from a script or a binding) to what the operation takes.
// Returns false when it cannot.
bool CoerceArg(const OpArg& in, ArgKind want, OpArg& out);
const char* ArgKindName(ArgKind kind);

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class R>
    void Op(std::string name, R (T::*method)()) {
        OpInfo op;
        op.name = std::move(name);
        op.invoke = [method](Component& c, const OpArg&) { Call(static_cast<T&>(c), method); };
        info_.ops.push_back(std::move(op));
    }

    template <class R, class A>
    void Op(std::string name, R (T::*method)(A)) {
        using Arg = std::remove_cvref_t<A>;
        OpInfo op;
        op.name = std::move(name);
        op.arg = KindOf<Arg>();
        op.invoke = [method](Component& c, const OpArg& a) {
            Call(static_cast<T&>(c), method, std::get<Stored<Arg>>(a));
        };
        info_.ops.push_back(std::move(op));
    }

    template <class R, class A, class B>
    void Op(std::string name, R (T::*method)(A, B)) {
        using Arg1 = std::remove_cvref_t<A>;
        using Arg2 = std::remove_cvref_t<B>;
        OpInfo op;
        op.name = std::move(name);
        op.arg = KindOf<Arg1>();
        op.arg2 = KindOf<Arg2>();
        op.invoke = [](Component&, const OpArg&) {};  // never bound with one argument
        op.invoke2 = [method](Component& c, const OpArg& a, const OpArg& b) {
            Call(static_cast<T&>(c), method, std::get<Stored<Arg1>>(a), std::get<Stored<Arg2>>(b));
        };
        info_.ops.push_back(std::move(op));
    }

private:
    template <class Arg>
    using Stored = std::conditional_t<std::is_same_v<Arg, std::string_view>, std::string, Arg>;

    template <class Arg>
    static constexpr ArgKind KindOf() {
        if constexpr (std::is_same_v<Arg, int32_t>)
            return ArgKind::Int;
        else if constexpr (std::is_same_v<Arg, float>)
            return ArgKind::Float;
        else if constexpr (std::is_same_v<Arg, bool>)
            return ArgKind::Bool;
        else {
            static_assert(std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>,
                          "argument must be int32_t, float, bool or a string");
            return ArgKind::String;
        }
    }

    // Defined in object.h, where Component is complete: a method that returns a Routine is
    // started as a routine on the component.
    template <class R, class... P, class... V>
    static void Call(T& self, R (T::*method)(P...), V&&... v);

    TypeInfo& info_;
};

// Builds the table of T from its static Describe(TypeBuilder<T>&), if it has one.
// The next component type's number: one counter for every type of the process.
inline uint32_t NextComponentTypeId() {
    static std::atomic<uint32_t> last{0};
    return ++last;
}

template <class T>
TypeInfo BuildTypeInfo(const char* name) {
    TypeInfo info;
    info.name = name;
    info.id = NextComponentTypeId();
    if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
        TypeBuilder<T> b(info);
        T::Describe(b);
    }
    return info;
}

// Declares the type table of a component class; pair with TH_DEFINE_COMPONENT in its .cpp.
#define TH_COMPONENT(T)                                                           \
public:                                                                           \
    using OwnTypeTable = T; /* a subclass without its own table names its base */ \
    static const ::th::TypeInfo& StaticType();                                    \
    const ::th::TypeInfo& Type() const override { return StaticType(); }          \
                                                                                  \
private:

#define TH_DEFINE_COMPONENT(T)                                         \
    const ::th::TypeInfo& T::StaticType() {                            \
        static const ::th::TypeInfo info = ::th::BuildTypeInfo<T>(#T); \
        return info;                                                   \
    }

}  // namespace th
