#include "engine/pool.h"

#include <array>
#include <new>

namespace th::pool {

namespace {
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 64;  // blocks up to 4 KiB are pooled
struct FreeNode {
    FreeNode* next;
};
// Each thread keeps its own lists (the worlds it runs make and unmake on it); the blocks go back to
// the heap when the thread ends.
struct FreeLists {
    std::array<FreeNode*, kClasses> heads{};
    FreeLists() = default;
    FreeLists(const FreeLists&) = delete;
    FreeLists& operator=(const FreeLists&) = delete;
    ~FreeLists() {
        for (FreeNode*& head : heads) {
            while (head) {
                FreeNode* n = head;
                head = n->next;
                ::operator delete(n);
            }
        }
    }
};
FreeLists& Lists() {
    thread_local FreeLists lists;
    return lists;
}
}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls >= kClasses) return ::operator new(size);
    FreeNode*& head = Lists().heads[cls];
    if (head) {
        FreeNode* n = head;
        head = n->next;
        return n;
    }
    return ::operator new(cls* kClass);
}

void Free(void* block, std::size_t size) {
    if (!block) return;
    const std::size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* n = static_cast<FreeNode*>(block);
    FreeNode*& head = Lists().heads[cls];
    n->next = head;
    head = n;
}

}  // namespace th::pool
