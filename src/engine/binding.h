// Designer bindings: a button's click, a slider's change, a package's event. Each binding names a
// target component by handle and one of its operations, with a fixed argument; a binding whose
// target is gone does nothing.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace th {

struct Binding {
    Handle<Component> target;
    const OpInfo* op = nullptr;
    OpArg arg;             // the fixed argument, when the operation takes one
    bool dynamic = false;  // the operation receives the event's own value instead
};

// A plain callback bound to a component through a handle: calling it after the component is
// gone does nothing.
using Callback = std::function<void()>;
template <class T>
Callback BindCallback(T& target, void (T::*method)()) {
    return [h = Handle<T>(&target), method] {
        if (T* t = h.Get()) (t->*method)();
    };
}

class Signal {
public:
    // Binds `opName` of `target`. A wrong name or argument is a wiring fault of the scene.
    void Add(Component& target, std::string_view opName, OpArg arg = {});
    // Binds an operation that receives the event's value (a slider's value, a field's text).
    void AddDynamic(Component& target, std::string_view opName);
    // Runs every binding in order; `value` feeds the dynamic ones.
    void Invoke(const OpArg& value = {}) const;
    // Unbinds `opName` of `target` (every binding of it).
    void Remove(const Component& target, std::string_view opName);
    const std::vector<Binding>& Bindings() const { return bindings_; }
    void Clear() { bindings_.clear(); }

private:
    std::vector<Binding> bindings_;
};

}  // namespace th
