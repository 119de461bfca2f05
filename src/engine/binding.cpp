/*
 * Resolves an operation's name once, when it is bound, so Invoke works from stored pointers and
 * does no lookup by name. A fixed argument is converted as it is added, and a mismatch throws
 * there. An event's own value is converted at each Invoke, and a mismatch skips that binding.
 * Bindings run in the order they were added.
 */
#include "engine/binding.h"

namespace th {

void Signal::Add(Component& target, std::string_view opName, OpArg arg) {
    const OpInfo* op = target.Type().FindOp(opName);
    if (!op) throw std::logic_error(target.Type().name + " has no operation " + std::string(opName));
    if (op->invoke2) throw std::logic_error(target.Type().name + "." + op->name + " takes two arguments");
    OpArg coerced;
    if (!CoerceArg(arg, op->arg, coerced))
        throw std::logic_error(target.Type().name + "." + op->name + " takes " + ArgKindName(op->arg));
    bindings_.push_back(Binding{Handle<Component>(&target), op, std::move(coerced), false});
}

void Signal::AddDynamic(Component& target, std::string_view opName) {
    const OpInfo* op = target.Type().FindOp(opName);
    if (!op) throw std::logic_error(target.Type().name + " has no operation " + std::string(opName));
    bindings_.push_back(Binding{Handle<Component>(&target), op, {}, true});
}

void Signal::Remove(const Component& target, std::string_view opName) {
    std::erase_if(bindings_, [&](const Binding& b) { return b.target.Get() == &target && b.op->name == opName; });
}

void Signal::Invoke(const OpArg& value) const {
    // Index loop: a binding may change what is bound.
    for (size_t i = 0; i < bindings_.size(); ++i) {
        // A copy, since the operation may add or remove bindings and so move the vector's storage;
        // bindings it appends run in this same pass.
        const Binding b = bindings_[i];
        Component* c = b.target.Get();
        if (!c) continue;
        if (b.dynamic) {
            OpArg coerced;
            if (!CoerceArg(value, b.op->arg, coerced)) continue;
            b.op->invoke(*c, coerced);
        } else {
            b.op->invoke(*c, b.arg);
        }
    }
}

}  // namespace th
