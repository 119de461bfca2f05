#include "engine/handle.h"

#include <atomic>

namespace th::detail {

namespace {
// Worlds are numbered once in a process (0 is no world): a handle never outlives its world's number.
uint32_t NextWorld() {
    static std::atomic<uint32_t> last{0};
    uint32_t n = ++last;
    if (n == 0) n = ++last;
    return n;
}
}  // namespace

SlotTable::SlotTable() : world_(NextWorld()) { slots_.resize(1); }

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
