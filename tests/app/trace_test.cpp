// The trace is one JSON object a line whatever an event says: its texts are JSON strings as the
// JSON library writes them (quotes, backslashes and control characters escaped, UTF-8 as it is,
// invalid UTF-8 as U+FFFD), and a toast's position and seconds follow as members of their own.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "app/run_session.h"

namespace th::run {
namespace {

std::string TraceOf(const std::function<void(Session&)>& record) {
    RunnerOptions options;
    options.trace = true;
    std::ostringstream out;
    {
        Session session(options, Content::FromTexts({}), nullptr, out);
        record(session);
    }
    return out.str();
}

TEST(Trace, WritesEachTextAsAJsonString) {
    struct Case {
        std::string text;
        std::string written;  // between the quotes
    };
    const Case cases[] = {
        {"MainMenu", "MainMenu"},
        {"say \"hi\" \\ bye", R"(say \"hi\" \\ bye)"},
        {"tab\tnew line\ncarriage\r", R"(tab\tnew line\ncarriage\r)"},
        {std::string("\x01 \x08 \x0c \x1f \x7f", 9), "\\u0001 \\b \\f \\u001f \x7f"},
        {"caf\xc3\xa9 \xf0\x9f\x90\xaf \xe2\x82\xac", "caf\xc3\xa9 \xf0\x9f\x90\xaf \xe2\x82\xac"},
        {"bad \xff, cut \xe2\x82", "bad \xef\xbf\xbd, cut \xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceOf([&](Session& s) { s.Record("log", c.text, {}); }),
                  R"({"t":0.000,"frame":0,"kind":"log","text":")" + c.written + "\"}\n")
            << c.text;
    }
}

TEST(Trace, AToastsPlaceAndSecondsAreMembersOfItsLine) {
    struct Case {
        Engine::ToastPosition position;
        int seconds;
        std::string members;
    };
    const Case cases[] = {
        {Engine::ToastPosition::Top, 2, R"("pos":"top","secs":2)"},
        {Engine::ToastPosition::Bottom, 1, R"("pos":"bottom","secs":1)"},
    };
    for (const Case& c : cases) {
        const std::string trace = TraceOf([&](Session& s) {
            Device device;
            PreferenceStore store;
            Engine engine(device, store, 1);
            engine.SetEventSink([&](const EngineEvent& e) { s.Record(e.kind, std::string(e.text), e.extra); });
            engine.Toast("Ad Is Not Available", c.position, c.seconds);
        });
        EXPECT_EQ(trace, R"({"t":0.000,"frame":0,"kind":"toast","text":"Ad Is Not Available",)" + c.members + "}\n");
    }
}

}  // namespace
}  // namespace th::run
