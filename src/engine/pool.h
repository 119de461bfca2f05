// A free-list pool of memory blocks by 64-byte size class, for what the game makes and unmakes
// often (routine frames, scene objects, components): a freed block goes back to its class's list
// and is handed out again, so once the pool holds as many blocks as were ever alive at once, making
// one costs no heap allocation. Blocks over 4 KiB come from the heap directly. Each thread has
// lists of its own. `ForObject`/`FreeObject` serve scene objects and components: the address sanitizer's build
// hands those to the heap instead, so that a use after free of one is still caught there.
#pragma once

#include <cstddef>
#include <new>

namespace th::pool {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size);

inline void* ForObject(std::size_t size) { return kPooled ? Allocate(size) : ::operator new(size); }
inline void FreeObject(void* block, std::size_t size) {
    if (kPooled) {
        Free(block, size);
    } else {
        ::operator delete(block);
    }
}

}  // namespace th::pool
