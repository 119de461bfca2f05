// The world's digest: the same seed gives the same digests second by second, whatever ids the
// world hands out; a creature moved by one bit, hurt, or with another timer, push or target
// changes it, and so do the store and the random generator; the runner writes it to the
// trace each game second (never as an event) and a script can expect it.
#include "app/digest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_session.h"
#include "app/runner.h"
#include "engine/store/preference_store.h"
#include "game/view/hunt_snapshot.h"
#include "scenes/scenes.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

const std::shared_ptr<const GameContent>& Game() {
    static const auto game =
        std::make_shared<const GameContent>(ReadGameContent(Content::LoadDirectory(TH_CONTENT_DIR)));
    return game;
}

// A hunt launched headless on a device and store of its own.
struct Hunt {
    // `churn` slots of the world's table are taken and given back first: every object of the hunt
    // then has another id than it would have had.
    explicit Hunt(uint64_t seed, uint32_t churn = 0) : engine(std::make_unique<Engine>(device, store, seed)) {
        std::vector<uint32_t> taken;
        for (uint32_t i = 0; i < churn; ++i) taken.push_back(engine->Slots().Acquire(nullptr));
        for (uint32_t slot : taken) engine->Slots().Release(slot);
        engine->SetBuildList(MakeBuildList(Game()));
        engine->Launch(std::string(kGamePlayScene), [](Engine& e) { CreateRunWideObjects(e, *Game()); });
    }
    void Seconds(int n) {
        for (int i = 0; i < n * 60; ++i) engine->Step(1.0 / 60.0);
    }
    uint64_t Digest() const { return WorldDigest(*engine); }
    CreatureAI& Creature() const {
        CreatureAI* found = nullptr;
        engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (!found && !ai.IsDead()) found = &ai;
        });
        EXPECT_NE(found, nullptr) << "no live creature in the hunt";
        return *found;
    }
    AnimalController& Tiger() const { return *engine->FindComponent<AnimalController>(); }
    // The first creature and the tiger as the hunt's snapshot shows them.
    SnapshotCreature& Seen() const { return engine->RunState<HuntSnapshot>().creatures.front(); }
    SnapshotCreature& SeenTiger() const { return engine->RunState<HuntSnapshot>().creatures.back(); }

    Device device;
    PreferenceStore store;
    std::unique_ptr<Engine> engine;  // last: goes first
};

// What a hunt of `seconds` came to: its digest at the end of every second, and the id its player's
// tiger was given.
struct Played {
    std::vector<uint64_t> digests;
    uint64_t tigerId = 0;
};

Played Play(uint64_t seed, int seconds, uint32_t churn = 0) {
    Hunt hunt(seed, churn);
    Played played;
    played.tigerId = hunt.Tiger().GetObject().Id();
    for (int s = 0; s < seconds; ++s) {
        hunt.Seconds(1);
        played.digests.push_back(hunt.Digest());
    }
    return played;
}

TEST(WorldDigest, TheSameSeedGivesTheSameDigestEverySecondWhateverTheIds) {
    constexpr int kSeconds = 20;
    const Played first = Play(5, kSeconds);
    const Played again = Play(5, kSeconds, 4096);  // every object has another id
    ASSERT_NE(first.tigerId, again.tigerId) << "the second hunt has the same ids, so it cannot show they are left out";
    EXPECT_EQ(first.digests, again.digests);
    EXPECT_EQ(std::set<uint64_t>(first.digests.begin(), first.digests.end()).size(), size_t{kSeconds})
        << "the hunt's world stood still for a second";
    const Played other = Play(6, kSeconds);
    EXPECT_NE(other.digests, first.digests) << "another seed, another hunt";
}

// The next float up is the smallest change the value can hold, about 0.00012 at 1500. A digest
// that rounded positions before hashing them would miss it.
float Bump(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

// A field that `c` lists (a working one included), found by its name.
FieldRef FieldOf(Component& c, std::string_view name) {
    FieldFinder finder(name);
    c.Fields(finder);
    EXPECT_TRUE(finder.found) << c.Type().name << " lists no " << name;
    return finder.result;
}

// Each change alters the digest, and undoing it gives the digest back: it is the state's, not a count
// of calls.
TEST(WorldDigest, EveryPartOfTheStateCounts) {
    Hunt hunt(3);
    hunt.store.SetInt("Coins", 50);
    hunt.Seconds(3);
    GameObject& marker = hunt.engine->CreateObject("Marker");
    struct Case {
        const char* what;
        std::function<void(Hunt&)> change, undo;
    };
    float saved = 0;
    SnapshotCreature::Mode savedMode{};
    GameObject* made = nullptr;
    const std::vector<Case> cases = {
        {"a creature one bit further east",
         [&](Hunt& h) {
             saved = h.Creature().Position().x;
             h.Creature().Position().x = Bump(saved);
         },
         [&](Hunt& h) { h.Creature().Position().x = saved; }},
        {"a creature one bit higher",
         [&](Hunt& h) {
             saved = h.Creature().Position().y;
             h.Creature().Position().y = Bump(saved);
         },
         [&](Hunt& h) { h.Creature().Position().y = saved; }},
        {"a creature turned by one bit",
         [&](Hunt& h) {
             saved = h.Creature().Euler().y;
             h.Creature().Euler().y = Bump(saved);
         },
         [&](Hunt& h) { h.Creature().Euler().y = saved; }},
        // What the hunt's snapshot holds of its creatures and its tiger.
        {"a creature's health",
         [&](Hunt& h) {
             saved = h.Seen().health;
             h.Seen().health = Bump(saved);
         },
         [&](Hunt& h) { h.Seen().health = saved; }},
        {"a creature's mode",
         [&](Hunt& h) {
             savedMode = h.Seen().mode;
             h.Seen().mode = savedMode == SnapshotCreature::Mode::Flee ? SnapshotCreature::Mode::Chase
                                                                       : SnapshotCreature::Mode::Flee;
         },
         [&](Hunt& h) { h.Seen().mode = savedMode; }},
        {"the tiger's health",
         [&](Hunt& h) {
             saved = h.SeenTiger().health;
             h.SeenTiger().health = Bump(saved);
         },
         [&](Hunt& h) { h.SeenTiger().health = saved; }},
        {"an object's name", [&](Hunt&) { marker.name = "Marker2"; }, [&](Hunt&) { marker.name = "Marker"; }},
        {"an object hidden", [&](Hunt&) { marker.SetActive(false); }, [&](Hunt&) { marker.SetActive(true); }},
        {"an object made, then destroyed", [&](Hunt& h) { made = &h.engine->CreateObject("Another"); },
         [&](Hunt& h) { h.engine->Destroy(*made); }},
        // What the components keep: a timer, a velocity, a target; and the store.
        {"a creature's cooldown one bit longer",
         [&](Hunt& h) {
             float& cooldown = *static_cast<float*>(FieldOf(h.Creature(), "cooldownLeft").ptr);
             saved = cooldown;
             cooldown = Bump(saved);
         },
         [&](Hunt& h) { *static_cast<float*>(FieldOf(h.Creature(), "cooldownLeft").ptr) = saved; }},
        {"a creature knocked back",
         [&](Hunt& h) { static_cast<Vec3*>(FieldOf(h.Creature(), "knockback").ptr)->z += 1.0f; },
         [&](Hunt& h) { static_cast<Vec3*>(FieldOf(h.Creature(), "knockback").ptr)->z -= 1.0f; }},
        {"a creature provoked by the tiger",
         [&](Hunt& h) {
             *static_cast<Handle<GameObject>*>(FieldOf(h.Creature(), "provoker").ptr) =
                 Handle<GameObject>(&h.Tiger().GetObject());
         },
         [&](Hunt& h) { *static_cast<Handle<GameObject>*>(FieldOf(h.Creature(), "provoker").ptr) = {}; }},
        {"one coin more in the store", [&](Hunt& h) { h.store.SetInt("Coins", h.store.GetInt("Coins") + 1); },
         [&](Hunt& h) { h.store.SetInt("Coins", h.store.GetInt("Coins") - 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = hunt.Digest();
        c.change(hunt);
        EXPECT_NE(hunt.Digest(), before);
        c.undo(hunt);
        EXPECT_EQ(hunt.Digest(), before);
    }
    // A draw of the random generator cannot be undone: only the change is seen.
    const uint64_t undrawn = hunt.Digest();
    hunt.engine->RandomRange(0, 100);
    EXPECT_NE(hunt.Digest(), undrawn) << "the random generator's state";
    // A death: the creature dies for good, so only the change is seen.
    const uint64_t alive = hunt.Digest();
    hunt.Seen().flags |= SnapshotCreature::kDead;
    EXPECT_NE(hunt.Digest(), alive);
}

TEST(WorldDigest, MinusZeroIsZeroAndEveryNaNIsOne) {
    Hunt hunt(3);
    hunt.Seconds(1);
    GameObject& marker = hunt.engine->CreateObject("Marker");
    marker.position = Vec3{0.0f, 2.0f, 0.0f};
    const uint64_t zero = hunt.Digest();
    // -0.0f compares equal to 0.0f but has its sign bit set, so hashing the raw bits would tell
    // the two apart. The digest must fold them into one.
    marker.position.x = -0.0f;
    EXPECT_EQ(hunt.Digest(), zero);
    marker.position.x = std::numeric_limits<float>::quiet_NaN();
    const uint64_t nan = hunt.Digest();
    EXPECT_NE(nan, zero);
    marker.position.x = -std::numeric_limits<float>::signaling_NaN();
    EXPECT_EQ(hunt.Digest(), nan);
    // A quiet NaN with a payload in its low bits. With the two above, it makes three NaNs of
    // different bit patterns, differing in sign, quiet bit or payload, that must all hash alike.
    marker.position.x = std::bit_cast<float>(0x7fc01234u);
    EXPECT_EQ(hunt.Digest(), nan);
}

TEST(WorldDigest, TakesNoHeapAllocation) {
    Hunt hunt(2);
    hunt.Seconds(2);
    // Exactly one character for each hex digit and none for a terminator. The count is read after
    // the hunt is set up and played, so what is measured is the hashing and the formatting into
    // this buffer.
    char digits[16];
    const long before = allocations.load();
    FormatDigest(hunt.Digest(), digits);
    EXPECT_EQ(allocations.load(), before);
}

TEST(FormatDigest, SixteenLowercaseHexDigits) {
    struct Case {
        uint64_t digest;
        const char* text;
    };
    // Zero needs its leading zeros kept, and the last case, with its one non-zero digit at the
    // top, must print it first. Digits or bytes written in reverse order would fail the second and
    // the last.
    for (const Case& c : {Case{0, "0000000000000000"}, Case{0x0123456789abcdefull, "0123456789abcdef"},
                          Case{~0ull, "ffffffffffffffff"}, Case{0xa0ull << 56, "a000000000000000"}}) {
        EXPECT_EQ(FormatDigest(c.digest), c.text);
    }
}

// ---- in the runner ----------------------------------------------------------------------------

struct DigestLine {
    int64_t frame;
    std::string text;
};

std::vector<DigestLine> DigestLines(const std::string& trace) {
    static const std::regex line(
        R"re(\{"t":[0-9]+\.[0-9]{3},"frame":([0-9]+),"kind":"digest","text":"([0-9a-f]{16})"\})re");
    std::vector<DigestLine> found;
    std::istringstream lines(trace);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) {
            found.push_back({std::stoll(m[1]), m[2]});
        } else {
            EXPECT_EQ(l.find("digest"), std::string::npos) << "a digest line out of shape: " << l;
        }
    }
    return found;
}

class SessionDigest : public ::testing::Test {
protected:
    void Start(bool trace) {
        options.contentDir = TH_CONTENT_DIR;
        options.seed = 4;
        options.trace = trace;
        content = std::make_unique<Content>(Content::LoadDirectory(TH_CONTENT_DIR));
        session = std::make_unique<run::Session>(options, *content, nullptr, out);
        ASSERT_EQ(session->Launch(std::string(kGamePlayScene)), std::nullopt);
    }
    RunnerOptions options;
    std::unique_ptr<Content> content;
    std::ostringstream out;
    // Declared last and so destroyed first, before the content and the stream it was built on.
    std::unique_ptr<run::Session> session;
};

// One digest line a second of game time, as the time scale runs it; the last is the session's last
// digest, and the world's now when taken in the frame just stepped.
TEST_F(SessionDigest, OneTraceLineEachGameSecond) {
    struct Case {
        float scale;
        int realSeconds;
        size_t lines;
        int64_t framesApart;
    };
    // Lines are real seconds times scale, and the gap is 60 frames divided by scale: at 0.5, 4 s
    // of frames make 2 game seconds, 120 frames apart. At scale 0 game time stands still, so no
    // line is due and the gap is not used.
    for (const Case& c : {Case{1.0f, 5, 5, 60}, Case{0.5f, 4, 2, 120}, Case{2.0f, 3, 6, 30}, Case{0.0f, 3, 0, 0}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.scale));
        // The stream is shared by all the cases, so the lines of the case before must go or they
        // would be counted again.
        out.str("");
        Start(true);
        session->engine->SetTimeScale(c.scale);
        ASSERT_EQ(session->RunFrames(c.realSeconds * 60), std::nullopt);
        const auto lines = DigestLines(out.str());
        ASSERT_EQ(lines.size(), c.lines);
        for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].frame - lines[i - 1].frame, c.framesApart);
        if (lines.empty()) {
            EXPECT_EQ(session->lastDigest, "");
            continue;
        }
        // Holds because each case with lines runs a whole number of game seconds, so the last
        // digest falls on the last frame stepped. With half a second more, the world would have
        // moved on and the comparison with a fresh WorldDigest below would fail.
        EXPECT_EQ(lines.back().frame, session->engine->FrameCount()) << "the last second ended with the last frame";
        EXPECT_EQ(lines.back().text, session->lastDigest);
        EXPECT_EQ(session->lastDigest, FormatDigest(WorldDigest(*session->engine)));
        for (const auto& e : session->events) EXPECT_NE(e.kind, "digest") << "a digest became an event";
    }
}

TEST_F(SessionDigest, WithoutTheTraceNothingIsWrittenButTheDigestIsKept) {
    Start(false);
    // Two whole game seconds, so the digest kept is that of the frame just stepped and can be
    // compared with one taken now.
    ASSERT_EQ(session->RunFrames(120), std::nullopt);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(session->lastDigest, FormatDigest(WorldDigest(*session->engine)));
    // A new launch starts the seconds afresh.
    ASSERT_EQ(session->Launch(std::string(kGamePlayScene)), std::nullopt);
    EXPECT_EQ(session->lastDigest, "");
}

// A tool that reads no second's digest (the simulator) takes none, unless it traces; the world, and
// a digest expectation's own digest, are the same either way.
TEST_F(SessionDigest, AToolThatReadsNoneTakesNone) {
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "traced" : "untraced");
        options.secondDigests = false;
        out.str("");
        Start(trace);
        ASSERT_EQ(session->RunFrames(120), std::nullopt);
        EXPECT_EQ(session->lastDigest.empty(), !trace);
        EXPECT_EQ(DigestLines(out.str()).size(), trace ? 2u : 0u);
        const std::string without = FormatDigest(WorldDigest(*session->engine));
        options.secondDigests = true;
        Start(false);
        ASSERT_EQ(session->RunFrames(120), std::nullopt);
        EXPECT_EQ(FormatDigest(WorldDigest(*session->engine)), without);
    }
}

// ---- in scripts -------------------------------------------------------------------------------

struct ScriptRun {
    bool passed;
    std::string errors;
};

// Runs a script from text in a runner of its own. The name given here is the prefix of the error
// messages that the cases match. The seed stays at its default, as in DigestAfter, and without
// that the two would not play the same hunt.
ScriptRun RunScript(const std::string& text) {
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    std::ostringstream out, err;
    Runner runner(options, out, err);
    const bool passed = runner.RunText("d.scn", text);
    return {passed, err.str()};
}

// The digest a script reaches after `seconds` of the hunt, as its session's last digest shows it.
std::string DigestAfter(int seconds) {
    RunnerOptions options;
    options.contentDir = TH_CONTENT_DIR;
    std::ostringstream out;
    const Content content = Content::LoadDirectory(TH_CONTENT_DIR);
    run::Session session(options, content, nullptr, out);
    EXPECT_EQ(session.Launch(std::string(kGamePlayScene)), std::nullopt);
    EXPECT_EQ(session.RunFrames(seconds * 60), std::nullopt);
    return session.lastDigest;
}

TEST(ScriptDigest, ExpectAndUntilHoldOnTheDigestOfTheSameRun) {
    const std::string at3 = DigestAfter(3);
    ASSERT_EQ(at3.size(), 16u);
    std::string upper = at3;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        std::string script;
        bool passes;
        std::string error;  // a regular expression
    };
    const std::vector<Case> cases = {
        {"launch GamePlay\nadvance 3s\nexpect digest " + at3 + "\n", true, ""},
        {"launch GamePlay\nadvance 3s\nexpect digest " + upper + "\n", true, ""},
        {"launch GamePlay\nuntil digest " + at3 + " within 5s\n", true, ""},
        {"launch GamePlay\nadvance 2s\nexpect digest " + at3 + "\n", false,
         "d\\.scn:3: expect digest " + at3 + ": got [0-9a-f]{16} \\(second 2, frame [0-9]+\\)\n"},
        {"launch GamePlay\nuntil digest 0000000000000000 within 1s\n", false,
         "d\\.scn:2: until digest 0000000000000000 within 1s: got [0-9a-f]{16} \\(second 1, frame [0-9]+\\)\n"},
        {"expect digest " + at3 + "\n", false, "d\\.scn:1: the game is not running: launch first\n"},
        {"launch GamePlay\nquit\nexpect digest " + at3 + "\n", false,
         "d\\.scn:3: the game is not running: launch first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.passed, c.passes) << run.errors;
        if (!c.passes) {
            EXPECT_TRUE(std::regex_match(run.errors, std::regex(c.error))) << run.errors;
        }
    }
    // The failure shows the digest found, not the one wanted.
    const ScriptRun early = RunScript("launch GamePlay\nadvance 2s\nexpect digest " + at3 + "\n");
    EXPECT_EQ(early.errors.find(at3 + "\n"), std::string::npos) << early.errors;
}

TEST(ScriptDigest, AnythingButSixteenHexDigitsIsRefused) {
    for (const char* bad : {"0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", "\"0123456789abcdef\"", ""}) {
        SCOPED_TRACE(bad);
        const auto parsed = script::Parse(std::string("expect digest ") + bad + "\n");
        ASSERT_TRUE(std::holds_alternative<script::Error>(parsed));
        const std::string& message = std::get<script::Error>(parsed).message;
        EXPECT_EQ(message.rfind("expect digest: expected a world digest (16 hexadecimal digits) or marked, got ", 0),
                  0u)
            << message;
    }
    const auto extra = script::Parse("expect digest 0123456789abcdef now\n");
    ASSERT_TRUE(std::holds_alternative<script::Error>(extra));
    EXPECT_EQ(std::get<script::Error>(extra).message, "expect digest: unexpected extra argument 'now'");
    const auto parsed = script::Parse("expect digest 0123456789ABCDEF\n");
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
    const auto& expect = std::get<script::cmd::Expect>(std::get<script::Script>(parsed).statements.at(0).command);
    EXPECT_EQ(std::get<script::ex::Digest>(expect.what).hex, "0123456789abcdef");
}

}  // namespace
}  // namespace th
