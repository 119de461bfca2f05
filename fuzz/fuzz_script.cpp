// The scenario-script parser on any bytes: it answers with a script or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)th::script::Parse(text);
    return 0;
}
