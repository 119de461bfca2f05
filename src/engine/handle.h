// Generation-checked handles: a reference that reads empty once its target is gone.
//
// Every game object and component (and every object a platform hands out to the game) owns a slot
// in its world's table: the engine that runs it owns that table. A handle holds the world's number,
// the slot's index and the generation it saw; destroying the target bumps the generation, so every
// handle to it reads empty from then on. Index 0 is never used: a default handle is empty.
//
// A handle is resolved in the world that the calling thread runs (Engine::Current): one thread
// runs one world at a time, and worlds are numbered once in a process, so a handle from another
// world, or from a world that has ended, reads empty too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace th {

class Referable;

namespace detail {
struct Slot {
    Referable* target = nullptr;
    uint32_t generation = 1;
};

class SlotTable {
public:
    SlotTable();
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    uint32_t World() const { return world_; }
    uint32_t Acquire(Referable* target);
    void Release(uint32_t index);
    Referable* Resolve(uint32_t world, uint32_t index, uint32_t generation) const {
        if (world != world_ || index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.target : nullptr;
    }
    uint32_t GenerationOf(uint32_t index) const { return slots_[index].generation; }
    // How many targets hold a slot now.
    size_t Live() const { return slots_.size() - 1 - free_.size(); }

private:
    uint32_t world_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// The table of the world this thread runs; set by the engine (see Engine::Current).
inline thread_local const SlotTable* currentSlots = nullptr;
}  // namespace detail

// Base of everything a handle may point at. It takes a slot in a world's table when it joins that
// world: at once for what is made with its table, when attached for a component. Until then (and
// for one that never joins one) every handle to it is empty.
class Referable {
public:
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() {
        if (table_) table_->Release(slot_);
    }

    uint32_t SlotIndex() const { return slot_; }
    uint32_t SlotGeneration() const { return table_ ? table_->GenerationOf(slot_) : 0; }
    uint32_t SlotWorld() const { return table_ ? table_->World() : 0; }

protected:
    Referable() = default;
    explicit Referable(detail::SlotTable& table) { Join(table); }
    // Takes a slot in `table` (once: a second call does nothing).
    void Join(detail::SlotTable& table) {
        if (table_) return;
        table_ = &table;
        slot_ = table.Acquire(this);
    }

private:
    detail::SlotTable* table_ = nullptr;
    uint32_t slot_ = 0;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target) {  // NOLINT(google-explicit-constructor): a handle is made from its target
        if (target) {
            world_ = target->SlotWorld();
            index_ = target->SlotIndex();
            generation_ = target->SlotGeneration();
        }
    }
    template <class U>
    Handle(const Handle<U>& other) requires std::is_convertible_v<U*, T*>
        : world_(other.RawWorld()), index_(other.RawIndex()), generation_(other.RawGeneration()) {}

    T* Get() const {
        const detail::SlotTable* table = detail::currentSlots;
        return table ? static_cast<T*>(table->Resolve(world_, index_, generation_)) : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Empty() const { return Get() == nullptr; }
    void Reset() { world_ = index_ = generation_ = 0; }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_ && a.world_ == b.world_;
    }
    uint32_t RawWorld() const { return world_; }
    uint32_t RawIndex() const { return index_; }
    uint32_t RawGeneration() const { return generation_; }
    // The target's identity within its world: index and generation in one number (0 for none).
    uint64_t Id() const { return (static_cast<uint64_t>(generation_) << 32) | index_; }

private:
    uint32_t world_ = 0;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace th
