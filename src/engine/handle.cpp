#include "engine/handle.h"

namespace th::detail {

SlotTable SlotTable::table_;

uint32_t SlotTable::Acquire(Referable* target) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].target = target;
    return index;
}

void SlotTable::Release(uint32_t index) {
    Slot& s = slots_[index];
    s.target = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    free_.push_back(index);
}

}  // namespace th::detail
