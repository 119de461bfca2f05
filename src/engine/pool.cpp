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
std::array<FreeNode*, kClasses>& FreeLists() {
    static std::array<FreeNode*, kClasses> lists{};
    return lists;
}
}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls >= kClasses) return ::operator new(size);
    FreeNode*& head = FreeLists()[cls];
    if (head) {
        FreeNode* n = head;
        head = n->next;
        return n;
    }
    return ::operator new(cls * kClass);
}

void Free(void* block, std::size_t size) {
    if (!block) return;
    const std::size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* n = static_cast<FreeNode*>(block);
    n->next = FreeLists()[cls];
    FreeLists()[cls] = n;
}

}  // namespace th::pool
