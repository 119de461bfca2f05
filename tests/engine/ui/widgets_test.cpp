// Widget state and designer bindings: buttons, signals with fixed and dynamic arguments, sliders,
// image fill and text fields.
#include <stdexcept>

#include "engine/engine_fixture.h"
#include "engine/ui/widgets.h"

namespace th::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives widgets and signals through a live engine and judges them by what a probe named "T"
// writes to the log. The fixture launches the scene, adds that probe and empties the log, so a
// test starts with nothing recorded. Tests bind a probe operation by name to a widget's signal or
// to a bare Signal, cause the event, then read the lines. Taking the log also clears it, so each
// check sees only what happened since the one before, and the order of those calls matters.
class WidgetsTest : public EngineFixture {
protected:
    WidgetsTest() {
        LaunchScene();
        target = &AddProbe("T");
        log.Take();
    }
    template <class W>
    W& Widget(const char* name) {
        // Each call makes a new object, even under a name already used, so table rows that ask for
        // the same slider name do not share state.
        return engine.CreateObject(name).AddComponent<W>();
    }
    Probe* target = nullptr;
};

TEST_F(WidgetsTest, AButtonRunsItsBindingsInOrderOnlyWhileInteractable) {
    Button& b = Widget<Button>("Play");
    b.onClick.Add(*target, "Give", OpArg{int32_t{7}});
    b.onClick.Add(*target, "Ping");
    b.Click();
    EXPECT_THAT(log.Take(), ElementsAre("T.Give 7", "T.Ping"));
    // Turning the button off keeps its bindings: the same two run again, in the order they were
    // added, once it is back on.
    b.interactable = false;
    b.Click();
    EXPECT_THAT(log.Take(), IsEmpty());
    b.interactable = true;
    b.Click();
    EXPECT_THAT(log.Take(), ElementsAre("T.Give 7", "T.Ping"));
}

TEST_F(WidgetsTest, NothingUnderAFullScreenCoverReceivesThePlayersInput) {
    Button& b = Widget<Button>("Play");
    b.onClick.Add(*target, "Ping");
    Slider& slider = Widget<Slider>("Volume");
    slider.onValueChanged.AddDynamic(*target, "Scale");
    InputField& field = Widget<InputField>("Name");
    field.onValueChanged.AddDynamic(*target, "Say");
    std::string cover = "the interstitial ad test/interstitial";
    // The cover is asked for at the moment of input, so changing the captured string is enough to
    // raise or lift it: a non-empty name blocks, an empty one lets input through. The lambda holds
    // a reference to this local string.
    engine.SetScreenCover([&] { return cover; });
    // Click, Slide and Type return false when the cover stops them, and leave both the value and
    // the log untouched.
    EXPECT_FALSE(b.Click());
    EXPECT_FALSE(slider.Slide(0.5f));
    EXPECT_FALSE(field.Type("Sheru"));
    EXPECT_THAT(log.Take(), IsEmpty());
    EXPECT_EQ(slider.Value(), 0.0f);
    EXPECT_EQ(field.Value(), "");
    slider.SetValue(0.25f);  // code still sets what it sets
    EXPECT_THAT(log.Take(), ElementsAre("T.Scale 0.250000"));
    cover.clear();  // the ad has gone
    EXPECT_TRUE(b.Click());
    EXPECT_TRUE(slider.Slide(0.5f));
    EXPECT_TRUE(field.Type("Sheru"));
    EXPECT_THAT(log.Take(), ElementsAre("T.Ping", "T.Scale 0.500000", "T.Say Sheru"));
    // The engine belongs to the fixture and outlives this body, so the callback must go before the
    // string it refers to does.
    engine.SetScreenCover({});
}

TEST_F(WidgetsTest, ABindingPassesItsFixedArgumentAsTheOperationTakesIt) {
    struct Case {
        const char* op;
        OpArg arg;
        const char* line;
    };
    // An int32_t is accepted where the operation takes a float, so Scale with 2 logs 2.000000. The
    // monostate stands for no argument, which is what Ping needs.
    for (const Case& c : {Case{"Give", int32_t{3}, "T.Give 3"}, Case{"Scale", 0.5f, "T.Scale 0.500000"},
                          Case{"Scale", int32_t{2}, "T.Scale 2.000000"}, Case{"Say", std::string("roar"), "T.Say roar"},
                          Case{"Toggle", true, "T.Toggle on"}, Case{"Ping", std::monostate{}, "T.Ping"}}) {
        SCOPED_TRACE(c.line);
        Signal s;
        s.Add(*target, c.op, c.arg);
        s.Invoke(OpArg{int32_t{99}});  // an event's own value does not reach a fixed binding
        EXPECT_THAT(log.Take(), ElementsAre(c.line));
    }
}

TEST_F(WidgetsTest, AWiringFaultIsRefusedWhenTheBindingIsMade) {
    struct Case {
        const char* op;
        OpArg arg;
    };
    // Refused here are an unknown operation, a string or a float for Give, a missing argument, an
    // argument Ping does not take, and an integer for Toggle. Widening an integer to a float is
    // allowed, but 1.5 is not narrowed for Give.
    for (const Case& c : {Case{"Nope", std::monostate{}}, Case{"Give", std::string("seven")}, Case{"Give", 1.5f},
                          Case{"Give", std::monostate{}}, Case{"Ping", int32_t{1}}, Case{"Toggle", int32_t{1}}}) {
        SCOPED_TRACE(c.op);
        Signal s;
        EXPECT_THROW(s.Add(*target, c.op, c.arg), std::logic_error);
        // A refused binding leaves nothing behind, so a caller that catches the exception still
        // has the signal as it was.
        EXPECT_TRUE(s.Bindings().empty());
    }
    Signal s;
    EXPECT_THROW(s.AddDynamic(*target, "Nope"), std::logic_error);
}

TEST_F(WidgetsTest, ABindingToADestroyedTargetDoesNothingAndTheOthersStillRun) {
    Probe& gone = AddProbe("Gone");
    Button& b = Widget<Button>("Shop");
    b.onClick.Add(gone, "Ping");
    b.onClick.Add(*target, "Ping");
    b.onClick.AddDynamic(gone, "Give");
    engine.Destroy(gone.GetObject());
    Steps(1);
    // Drops whatever the destruction and the step logged, leaving only the click's lines for the
    // check below.
    log.Take();
    EXPECT_NO_THROW(b.Click());
    EXPECT_THAT(log.Take(), ElementsAre("T.Ping"));
}

TEST_F(WidgetsTest, ASliderClampsAndNotifiesOnlyOnAChange) {
    struct Case {
        const char* name;
        float min, max, start, input, value;
        bool notified;
    };
    for (const Case& c :
         {Case{"inside", 0, 1, 0.2f, 0.7f, 0.7f, true}, Case{"above the top", 0, 1, 0.2f, 3.0f, 1.0f, true},
          Case{"below the bottom", -1, 1, 0.0f, -5.0f, -1.0f, true},
          Case{"the same value", 0, 1, 0.4f, 0.4f, 0.4f, false},
          Case{"above the top when at the top", 0, 1, 1.0f, 2.0f, 1.0f, false},
          Case{"a wider range", 0, 100, 50.0f, 75.0f, 75.0f, true}}) {
        SCOPED_TRACE(c.name);
        Slider& s = Widget<Slider>("Volume");
        s.minValue = c.min;
        s.maxValue = c.max;
        // The range has to be set first because this call clamps too: under the default top of 1,
        // a start of 50 would become 1.
        s.SetValueWithoutNotify(c.start);
        s.onValueChanged.AddDynamic(*target, "Scale");
        log.Take();
        // The input is clamped before it is compared with the current value. Sliding to 2 when
        // already at the top of 1 gives 1 again, which is no change and sends nothing.
        s.Slide(c.input);
        EXPECT_FLOAT_EQ(s.Value(), c.value);
        if (c.notified) {
            EXPECT_THAT(log.Take(), ElementsAre("T.Scale " + std::to_string(c.value)));
        } else {
            EXPECT_THAT(log.Take(), IsEmpty());
        }
    }
}

TEST_F(WidgetsTest, SetValueNotifiesAndSetValueWithoutNotifyDoesNot) {
    Slider& s = Widget<Slider>("Sensitivity");
    s.onValueChanged.AddDynamic(*target, "Scale");
    s.onValueChanged.Add(*target, "Ping");
    // Clamped to the default top of 1 although nobody is told.
    s.SetValueWithoutNotify(2.0f);
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
    EXPECT_THAT(log.Take(), IsEmpty());
    s.SetValue(0.25f);
    EXPECT_THAT(log.Take(), ElementsAre("T.Scale 0.250000", "T.Ping"));
}

TEST_F(WidgetsTest, AnImageFillStaysBetweenZeroAndOne) {
    Image& img = Widget<Image>("Health");
    // A new image starts full.
    EXPECT_FLOAT_EQ(img.Fill(), 1.0f);
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}, Case{1.5f, 1.0f}, Case{0.0f, 0.0f}, Case{1.0f, 1.0f}}) {
        img.SetFill(c.in);
        EXPECT_FLOAT_EQ(img.Fill(), c.out) << c.in;
    }
}

TEST_F(WidgetsTest, AnInputFieldPassesItsTextOnlyWhenItChanges) {
    InputField& f = Widget<InputField>("Name");
    f.onValueChanged.AddDynamic(*target, "Say");
    f.Type("Raja");
    // The repeated text equals the current value, so it adds no line.
    f.Type("Raja");
    f.Type("Sher");
    EXPECT_THAT(log.Take(), ElementsAre("T.Say Raja", "T.Say Sher"));
    EXPECT_EQ(f.Value(), "Sher");
}

TEST_F(WidgetsTest, ADynamicBindingSkipsAValueOfTheWrongKind) {
    Signal s;
    s.AddDynamic(*target, "Give");
    s.Add(*target, "Ping");
    // The mismatch is passed over without an exception and does not stop the Ping after it. Unlike
    // a fixed argument, an event's value can only be checked when it arrives.
    s.Invoke(OpArg{std::string("not a number")});
    EXPECT_THAT(log.Take(), ElementsAre("T.Ping"));
    s.Invoke(OpArg{int32_t{4}});
    EXPECT_THAT(log.Take(), ElementsAre("T.Give 4", "T.Ping"));
}

TEST_F(WidgetsTest, AnAudioSourceReportsItsClipAndWhichObjectPlayed) {
    AudioSource& a = Widget<AudioSource>("Roar");
    // With no clip set, the report is the object's name alone; with one, the clip comes first and
    // the object after it.
    a.Play();
    a.clip = "roar";
    a.Play();
    EXPECT_THAT(Texts("sound"), ElementsAre("Roar", "roar Roar"));
}

}  // namespace
}  // namespace th::test
