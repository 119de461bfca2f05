// Field tables: each component type lists its fields once, by name, through a FieldVisitor.
// The same listing serves content loading, the runner's `set` and `expect` paths, and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace th {

class Component;
class GameObject;
class FieldVisitor;
struct Prefab;
struct TypeInfo;

enum class FieldKind { Int, Float, Double, Bool, String, Enum, Vec3, Color, Object, Component, Prefab, Array, Record };

struct FieldRef;

struct ArrayOps {
    FieldKind element;
    size_t (*size)(const void*);
    FieldRef (*at)(void*, size_t);
    void (*resize)(void*, size_t);
};
struct EnumOps {
    int64_t (*get)(const void*);
    void (*set)(void*, int64_t);
    std::span<const std::string_view> (*names)();
};
struct RecordOps {
    void (*visit)(void*, FieldVisitor&);
};
struct RefOps {
    Referable* (*get)(const void*);
    bool (*set)(void*, Referable*);  // false when the target has the wrong type
};

// A type-erased reference to one field of a live component or record.
struct FieldRef {
    FieldKind kind{};
    void* ptr = nullptr;
    const void* ops = nullptr;  // ArrayOps, EnumOps, RecordOps or RefOps by kind
    bool designer = true;       // filled by content (true) or a working field of the code
    // The values content may give a number (Int, Float, Double, each of a Vec3's three), both ends
    // included; an Int's range is the 32-bit one where these leave it open.
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();

    const ArrayOps& Array() const { return *static_cast<const ArrayOps*>(ops); }
    const EnumOps& Enum() const { return *static_cast<const EnumOps*>(ops); }
    const RecordOps& Record() const { return *static_cast<const RecordOps*>(ops); }
    const RefOps& Ref() const { return *static_cast<const RefOps*>(ops); }
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void operator()(std::string_view name, FieldRef field) = 0;
};

// ---- making FieldRefs -------------------------------------------------------------------------

template <class T>
concept Record = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EnumNames(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

template <class T>
FieldRef MakeFieldRef(T& x, bool designer = true);

template <class T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<T, double>)
        return FieldKind::Double;
    else if constexpr (std::is_same_v<T, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<T, Vec3>)
        return FieldKind::Vec3;
    else if constexpr (std::is_same_v<T, Color>)
        return FieldKind::Color;
    else if constexpr (NamedEnum<T>)
        return FieldKind::Enum;
    else if constexpr (IsHandle<T>::value)
        return std::is_base_of_v<Component, typename IsHandle<T>::Target> ? FieldKind::Component : FieldKind::Object;
    else if constexpr (std::is_same_v<T, std::shared_ptr<const Prefab>>)
        return FieldKind::Prefab;
    else if constexpr (Record<T>)
        return FieldKind::Record;
    else if constexpr (requires(T & x) {
                           typename T::value_type;
                           x.resize(0);
                       })
        return FieldKind::Array;
    else
        static_assert(sizeof(T) == 0, "field type has no field table support");
}

// True for the kinds the scene wires itself (references), as opposed to designer values.
constexpr bool IsReferenceKind(FieldKind k) {
    return k == FieldKind::Object || k == FieldKind::Component || k == FieldKind::Prefab;
}

namespace detail {
template <class T>
inline const ArrayOps kArrayOps{
    KindOf<T>(),
    [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); },
    [](void* p, size_t i) { return MakeFieldRef((*static_cast<std::vector<T>*>(p))[i]); },
    [](void* p, size_t n) { static_cast<std::vector<T>*>(p)->resize(n); },
};
template <class E>
inline const EnumOps kEnumOps{
    [](const void* p) { return static_cast<int64_t>(*static_cast<const E*>(p)); },
    [](void* p, int64_t v) { *static_cast<E*>(p) = static_cast<E>(v); },
    []() { return std::span<const std::string_view>(EnumNames(E{})); },
};
template <class T>
inline const RecordOps kRecordOps{
    [](void* p, FieldVisitor& v) { static_cast<T*>(p)->Fields(v); },
};
template <class T>
inline const RefOps kRefOps{
    [](const void* p) -> Referable* { return static_cast<const Handle<T>*>(p)->Get(); },
    [](void* p, Referable* r) {
        auto* t = dynamic_cast<T*>(r);
        if (r && !t) return false;
        *static_cast<Handle<T>*>(p) = Handle<T>(t);
        return true;
    },
};
}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& x, bool designer) {
    FieldRef f;
    f.ptr = &x;
    f.designer = designer;
    f.kind = KindOf<T>();
    if constexpr (KindOf<T>() == FieldKind::Enum) {
        f.ops = &detail::kEnumOps<T>;
    } else if constexpr (IsHandle<T>::value) {
        f.ops = &detail::kRefOps<typename IsHandle<T>::Target>;
    } else if constexpr (KindOf<T>() == FieldKind::Record) {
        f.ops = &detail::kRecordOps<T>;
    } else if constexpr (KindOf<T>() == FieldKind::Array) {
        f.ops = &detail::kArrayOps<typename T::value_type>;
    }
    return f;
}

// Lists a designer field (filled from content) or a working field under its own member name.
#define TH_FIELD(visitor, member) (visitor)(#member, ::th::MakeFieldRef(member, true))
#define TH_STATE(visitor, member) (visitor)(#member, ::th::MakeFieldRef(member, false))
// Lists a designer number that content must give from `lo` to `hi`: an amount of coins (never
// below 0), a speed or a size the game can hold.
#define TH_FIELD_IN(visitor, member, lo, hi) (visitor)(#member, ::th::InRange(::th::MakeFieldRef(member, true), lo, hi))

inline FieldRef InRange(FieldRef f, double lo, double hi) {
    f.min = lo;
    f.max = hi;
    return f;
}
// The most coins one payment or price may be: the balance's own limit.
inline constexpr double kMostCoins = 2147483647.0;
// The fastest anything moves (units a second) and turns (degrees a second), and the widest a
// terrain may be (units): content beyond these is a typing slip, and the game's arithmetic and its
// views hold everything within them.
inline constexpr double kFastestSpeed = 1000.0;
inline constexpr double kFastestTurn = 100000.0;
inline constexpr double kLargestTerrain = 100000.0;

// Finds one field by name in a field listing (a component's or a record's Fields).
class FieldFinder : public FieldVisitor {
public:
    explicit FieldFinder(std::string_view wanted) : wanted_(wanted) {}
    void operator()(std::string_view name, FieldRef field) override {
        if (!found && name == wanted_) {
            result = field;
            found = true;
        }
    }
    bool found = false;
    FieldRef result{};

private:
    std::string_view wanted_;
};

}  // namespace th
