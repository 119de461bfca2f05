// A whole short script through the runner, on the real game: any bytes are carried out or
// refused with a message, never a crash. Scripts that would run for long are skipped, so that
// the fuzzer spends its time on variety, not on waiting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "app/runner.h"
#include "app/script.h"

namespace {

// Game time a script may run at most, over all its commands.
constexpr double kMaxSeconds = 10.0;

bool Short(const th::script::Script& script) {
    namespace cmd = th::script::cmd;
    double seconds = 0;
    for (const auto& st : script.statements) {
        if (auto* a = std::get_if<cmd::Advance>(&st.command)) seconds += a->seconds;
        if (auto* f = std::get_if<cmd::Frames>(&st.command)) seconds += static_cast<double>(f->n) / 60.0;
        if (auto* u = std::get_if<cmd::Until>(&st.command)) seconds += u->within;
        if (seconds > kMaxSeconds) return false;
    }
    return true;
}

th::Runner& TheRunner() {
    static std::ostringstream out, err;
    static th::Runner runner = [] {
        th::RunnerOptions options;
        options.contentDir = TH_CONTENT_DIR;
        return th::Runner(options, out, err);
    }();
    out.str({});
    err.str({});
    return runner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = th::script::Parse(text);
    if (const auto* script = std::get_if<th::script::Script>(&parsed); !script || !Short(*script)) return 0;
    (void)TheRunner().RunText("fuzz.scn", text);
    return 0;
}
