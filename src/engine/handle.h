// Generation-checked handles: a reference that reads empty once its target is gone.
//
// Every game object and component owns a slot in one process-wide table. A handle holds the slot's
// index and the generation it saw; destroying the target bumps the generation, so every handle to
// it reads empty from then on. Index 0 is never used: a default handle is empty.
#pragma once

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
    static SlotTable& Get() { return table_; }
    uint32_t Acquire(Referable* target);
    void Release(uint32_t index);
    Referable* Resolve(uint32_t index, uint32_t generation) const {
        if (index == 0 || index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.target : nullptr;
    }
    uint32_t GenerationOf(uint32_t index) const { return slots_[index].generation; }

private:
    SlotTable() { slots_.resize(1); }
    static SlotTable table_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};
}  // namespace detail

// Base of everything a handle may point at.
class Referable {
public:
    Referable() : slot_(detail::SlotTable::Get().Acquire(this)) {}
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() { detail::SlotTable::Get().Release(slot_); }

    uint32_t SlotIndex() const { return slot_; }
    uint32_t SlotGeneration() const { return detail::SlotTable::Get().GenerationOf(slot_); }

private:
    uint32_t slot_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* target) {  // NOLINT(google-explicit-constructor): a handle is made from its target
        if (target) {
            index_ = target->SlotIndex();
            generation_ = target->SlotGeneration();
        }
    }
    template <class U>
    Handle(const Handle<U>& other) requires std::is_convertible_v<U*, T*>
        : index_(other.RawIndex()), generation_(other.RawGeneration()) {}

    T* Get() const {
        return static_cast<T*>(detail::SlotTable::Get().Resolve(index_, generation_));
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Empty() const { return Get() == nullptr; }
    void Reset() { index_ = generation_ = 0; }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_;
    }
    uint32_t RawIndex() const { return index_; }
    uint32_t RawGeneration() const { return generation_; }

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace th
