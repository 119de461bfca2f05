// A free-list pool of memory blocks by 64-byte size class, for what the game makes and unmakes
// often (routine frames, scene objects, components): a freed block goes back to its class's list
// and is handed out again, so once the pool holds as many blocks as were ever alive at once, making
// one costs no heap allocation. Blocks over 4 KiB come from the heap directly. The engine's thread
// only. The address sanitizer's build hands every block to the heap instead, so that a use after
// free is still caught there.
#pragma once

#include <cstddef>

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

}  // namespace th::pool
