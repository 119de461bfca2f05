// The consent gate and the consent-form flow on a hand-built start-up scene: the privacy panel,
// the rate-us prompt across launches, the star ratings, the timed hand-over to build index 1, and
// the consent module's form shown, dismissed, reloaded and failing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "engine/ui/widgets.h"
#include "game/ads/ads_manager.h"
#include "game/ads/rewarded.h"
#include "game/progress/keys.h"
#include "game/startup/gdpr_initialization_form.h"
#include "game/startup/user_consent.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent_module.h"

namespace th {
namespace {

// Simulated time moves only when a test steps the engine by this amount, so 60 steps make about
// one second and no real time passes. A test builds a Rig, seeds its store and consent module,
// launches, taps buttons or calls the gate, steps frames, and then reads the store, the widgets
// and the recorded events. 1/60 has no exact binary form, so sums of steps drift slightly and the
// time checks need a tolerance.
constexpr double kFrame = 1.0 / 60.0;
// Compared as a whole string with the logged error, so the ç must keep the encoding used where the
// line is logged.
constexpr std::string_view kNoFacade = "no advertising façade in this run";
constexpr std::string_view kTitle = "TigerHunt";
// The rating marker's key is the gate's gameTitle followed by "RateUs"; with kTitle "TigerHunt"
// that gives this key, so the two constants must change together.
constexpr std::string_view kRatingKey = "TigerHuntRateUs";
constexpr std::string_view kGrey = "star_grey";
constexpr std::string_view kYellow = "star_yellow";
constexpr std::string_view kPolicyPage = "https://policy.test/privacy";
// 32 upper-case hexadecimal digits, the shape that gets through the flow's check of the test
// device id.
constexpr std::string_view kDeviceId = "0123456789ABCDEF0123456789ABCDEF";

// Holds its own copies of the strings, so a recorded event stays readable after the sink callback
// has returned. The kinds the tests look at are log, error, url, scene and consent.
struct Event {
    int64_t frame;
    std::string kind;
    std::string text;
};

// One device with its store and consent module, and the start-up scene as the game lays it out:
// the gate and the consent-form flow, the privacy panel with its buttons, the rate-us prompt with
// its stars and close button, the thank-you text and the loading bar. Build index 1 is "Next".
struct Rig {
    // Set these options after constructing the Rig and before Launch. withAds and withModule are
    // read at launch, stars and deviceId each time the gate's scene is built.
    int stars = 5;           // star buttons in the prompt
    bool withAds = true;     // the run has its advertising façade
    bool withModule = true;  // the engine provides the consent module
    std::string deviceId{kDeviceId};

    // The engine is built from the device and the store, and the network and the consent module
    // from the engine, so this order of declaration must stay. The store belongs to the Rig and
    // not to a run, which is how answers carry over from one Launch to the next.
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
    AdsSdk network{engine};  // the ad network the façade starts on
    ConsentModule consent{engine};
    std::vector<Event> events;

    // Refreshed by every BuildGate, so they point at the newest copy of the scene. A handle tests
    // false once its object is destroyed, and the tests use that to see that the old scene is
    // gone.
    Handle<UserConcent> gate;
    Handle<GDPRInitilizationForm> flow;
    Handle<GameObject> adPanel, rateUsPanel, thanks, loadingBar;
    Handle<Button> accept, decline, policyLink, close;
    std::vector<Handle<Button>> starButtons;

    Rig() {
        device.applicationId = "com.example.tigerhunt";
        // The sink and the scene builder capture this, so a Rig has to stay where it was
        // constructed and must not be copied or moved.
        engine.SetEventSink([this](const EngineEvent& e) {
            events.push_back({e.frame, std::string(e.kind), std::string(e.text)});
        });
        // The position in the list is the build index: "Consent" is 0, which LoadScene(0) returns
        // to, and "Next" is 1, the hand-over's target.
        engine.SetBuildList({SceneDef{"Consent", [this](Engine& e, Scene&) { BuildGate(e); }},
                             SceneDef{"Next", [](Engine& e, Scene&) { e.CreateObject("Menu"); }}});
    }

    // A new application run at the gate, through its first frame (the start hooks run in it).
    void Launch() {
        // Dropping the last run's events lets front() and back() of a kind mean the first and last
        // of this run. The store is deliberately left alone, since it stands for what the device
        // remembers.
        events.clear();
        // A null module stands for a run without one: the flow then logs a single error line and
        // the gate carries on.
        engine.ProvideService<ConsentModule>(withModule ? &consent : nullptr);
        if (withAds) engine.ProvideService(&network);
        // The setup callback adds the settings resource and the AdsManager object. Without ads,
        // the banner call at the hand-over ends in the kNoFacade error line instead.
        engine.Launch(std::nullopt, [this](Engine& e) {
            if (!withAds) return;
            e.AddResource("StoreData", R"({"keystoreAlias":"unsigned-test-build"})");
            GameObject& ads = e.CreateObject("AdsManager");
            ads.AddComponent<AdsManager>();
        });
        Frames(1);
    }

    // Runs whenever scene 0 is loaded, which can happen more than once in a run. It sets the
    // components' fields before their start hooks run, and it wires the buttons to the gate by
    // method name, so renaming one of those methods means changing the string here too.
    void BuildGate(Engine& e) {
        // The gate and the consent-form flow share this object, so both disappear when the
        // hand-over replaces the scene.
        GameObject& root = e.CreateObject("UserConcent");
        UserConcent& g = root.AddComponent<UserConcent>();
        g.gameTitle = kTitle;
        g.yellowStarSprite = kYellow;
        g.privacyPolicyAddress = kPolicyPage;
        g.storeHost = "https://store.test";
        gate = &g;
        GDPRInitilizationForm& f = root.AddComponent<GDPRInitilizationForm>();
        f.testDeviceHashedId = deviceId;
        flow = &f;

        GameObject& canvas = e.CreateObject("Canvas");
        GameObject& ad = Child(e, canvas, "AdPanel", true);  // as laid out: the start check decides
        accept = ButtonOn(e, ad, "Accept");
        // The argument is fixed at wiring time. The gate compares it exactly, so a change of case
        // here would turn the Accept button into a refusal.
        accept->onClick.Add(g, "Continue", std::string("Accept"));
        decline = ButtonOn(e, ad, "Decline");
        decline->onClick.Add(g, "Continue", std::string("Decline"));
        policyLink = ButtonOn(e, ad, "PrivacyPolicy");
        policyLink->onClick.Add(g, "OnClickPrivacyPolicy");
        g.AdPanel = &ad;

        GameObject& prompt = Child(e, canvas, "RateUsPanel", false);
        // The scene can be built again on the same Rig. Without the clear, dead handles from the
        // earlier build would stay in front and starButtons[3] would no longer be the fourth star.
        starButtons.clear();
        for (int i = 0; i < stars; ++i) {
            Button* b = ButtonOn(e, prompt, "Star" + std::to_string(i + 1));
            // The picture sits on the button's own object, where Sprites() looks for it. Grey is
            // the starting state, so a yellow star must have been changed by a rating.
            b->GetObject().AddComponent<Image>().sprite = kGrey;
            // Star i passes i + 1, so index 0 rates one star and index 3 rates four. The handles
            // go into the gate's list in the same order, which the colouring of the first stars
            // depends on.
            b->onClick.Add(g, "RateUsPanel", int32_t{i + 1});
            starButtons.emplace_back(b);
            g.rateUsStarBtns.emplace_back(b);
        }
        close = ButtonOn(e, prompt, "Close");
        close->onClick.Add(g, "Cancel");
        // A child of the prompt, so it leaves the screen together with the prompt, but it keeps an
        // active flag of its own that Shown() reads separately.
        GameObject& thankYou = Child(e, prompt, "ThankYou", false);
        g.rateUsPanel = &prompt;
        g.thankxForFeedBackText = &thankYou;
        GameObject& bar = Child(e, canvas, "LoadingBar", false);
        g.loadingBar = &bar;

        adPanel = &ad;
        rateUsPanel = &prompt;
        thanks = &thankYou;
        loadingBar = &bar;
    }
    static GameObject& Child(Engine& e, GameObject& parent, std::string name, bool shown) {
        GameObject& o = e.CreateObject(std::move(name));
        o.SetParent(&parent);
        o.SetActive(shown);
        return o;
    }
    static Button* ButtonOn(Engine& e, GameObject& parent, std::string name) {
        return &Child(e, parent, std::move(name), true).AddComponent<Button>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kFrame);
    }
    // A player's tap: only a button that is on screen (it and its parents shown) and interactable.
    bool Tap(const Handle<Button>& h) {
        // A handle whose button is gone counts as a refused tap, not a crash. Tests assert the
        // result wherever later checks depend on the click, and expect false to prove that a
        // button no longer reacts.
        Button* b = h.Get();
        if (!b || !b->GetObject().ActiveInHierarchy() || !b->interactable) return false;
        b->Click();
        return true;
    }
    // Scaled seconds from now until `scene` takes over; -1 when it has not within `limit`.
    double SecondsUntilScene(std::string_view scene, double limit = 10.0) {
        // Steps before it looks, so the result is at least one frame even if the scene is already
        // active. The -1 for a timeout lies below every lower bound used on the result, so a
        // hand-over that does not come fails the time check.
        const double from = engine.Time();
        while (engine.Time() - from < limit) {
            engine.Step(kFrame);
            if (SceneName() == scene) return engine.Time() - from;
        }
        return -1;
    }
    std::string SceneName() const { return engine.ActiveScene() ? engine.ActiveScene()->Name() : ""; }
    // Reads the object's own flag and ignores its parents, unlike Tap(), which needs the whole
    // chain to be active. The thank-you text can therefore count as shown while the prompt around
    // it is hidden.
    bool Shown(const Handle<GameObject>& o) const { return o && o->ActiveSelf(); }
    // Asks for the delayed call by its method name. It is also false once the gate itself has been
    // destroyed.
    bool HandOverPending() const { return gate && gate->IsInvoking("LoadNextScene"); }

    // Keeps the order in which the events arrived, so comparing the whole list checks the sequence
    // and the number of calls at once.
    std::vector<std::string> Texts(std::string_view kind) const {
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.kind == kind) out.push_back(e.text);
        return out;
    }
    int64_t Count(std::string_view kind, std::string_view text) const {
        int64_t n = 0;
        // Both comparisons are exact, and a match adds 1 because the bool converts to a number.
        for (const Event& e : events) n += e.kind == kind && e.text == text;
        return n;
    }
    std::vector<std::string> Sprites() const {
        std::vector<std::string> out;
        // A destroyed star yields a text that is no sprite name, so the comparison fails readably
        // instead of going through an empty handle.
        for (const auto& b : starButtons) out.push_back(b ? b->GetObject().GetComponent<Image>()->sprite : "<gone>");
        return out;
    }
    std::vector<bool> Interactable() const {
        std::vector<bool> out;
        for (const auto& b : starButtons) out.push_back(b && b->interactable);
        return out;
    }
    // The default text separates a key that was never written from one holding an empty string.
    // The -1 passed to GetInt in the tests does the same for numbers.
    std::string StoreString(std::string_view key) const { return store.GetString(key, "<absent>"); }
};

// Within two frames of `seconds` (a delayed call runs in the first frame at or after its time;
// the float sum of frame steps may need one more).
void ExpectAbout(double got, double seconds) {
    // For 1.0 s this accepts about 1.0 to 1.025 s: 60 frames (1.0) and 61 frames (1.017) pass, 62
    // frames (1.033) fail. The 1e-9 forgives a sum of steps that rounds just below the target.
    EXPECT_GE(got, seconds - 1e-9);
    EXPECT_LE(got, seconds + 1.5 * kFrame);
}

// ---- the start check across launches -----------------------------------------------------------

TEST(ConsentGate, FirstLaunchShowsOnlyThePrivacyPanelAndAcceptHandsOverOneSecondLater) {
    Rig rig;
    rig.Launch();
    EXPECT_TRUE(rig.Shown(rig.adPanel));
    EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
    EXPECT_FALSE(rig.Shown(rig.loadingBar));
    // The first launch only raises the counter from nothing to 1. The prompt needs a counter that
    // was already above 0, so it can appear from the second launch on.
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter, -1), 1);
    EXPECT_EQ(rig.store.GetInt(keys::MainMenu, -1), 0);
    // The flag belongs to the class, not the object, so it survives a reload of the scene and
    // keeps a second start check in the same run from acting.
    EXPECT_TRUE(UserConcent::mainMenuCallingCounterl.Value());
    EXPECT_EQ(rig.Texts("log"), std::vector<std::string>{"0"}) << "the PolicyCheck value read";
    EXPECT_FALSE(rig.HandOverPending());

    ASSERT_TRUE(rig.Tap(rig.policyLink));
    EXPECT_EQ(rig.Texts("url"), std::vector<std::string>{std::string(kPolicyPage)});
    EXPECT_FALSE(rig.store.HasKey(keys::PolicyCheck)) << "opening the policy page answers nothing";

    ASSERT_TRUE(rig.Tap(rig.accept));
    // Accepting stores 0 and any other answer stores 1. PolicyCheck and yesprivacy become 1
    // whichever answer is given, because they record that there was an answer, not what it was.
    EXPECT_EQ(rig.store.GetInt(keys::npa, -1), 0);
    EXPECT_EQ(rig.store.GetInt(keys::PolicyCheck, -1), 1);
    EXPECT_EQ(rig.store.GetInt(keys::yesprivacy, -1), 1);
    EXPECT_EQ(rig.gate->npaTempValue, 0);
    EXPECT_TRUE(rig.Shown(rig.loadingBar));
    EXPECT_TRUE(rig.Shown(rig.adPanel)) << "the privacy panel stays until the scene is replaced";
    // The number at the end is the npa value just chosen. The spacing is part of the compared
    // text.
    EXPECT_EQ(rig.Texts("log").back(), "Continue   ...  0");

    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
    EXPECT_EQ(rig.engine.ActiveScene()->BuildIndex(), 1);
    EXPECT_TRUE(rig.Texts("error").empty()) << "the façade was there for the banner call";
}

// One Rig goes through six launches, so each run starts from what the earlier ones stored. The
// counter reads 1, 2, 3 and 4 and then stays at 4, since a finished rating stops both the prompt
// and the counting.
TEST(ConsentGate, ThePromptReturnsEveryLaunchUntilAHighRatingThenTheGateHandsStraightOver) {
    Rig rig;
    // Run 1: the player leaves without answering anything.
    rig.Launch();
    // 180 frames are 3 s, three times the hand-over delay, so a call scheduled by mistake would
    // have run by now.
    rig.Frames(180);
    EXPECT_EQ(rig.SceneName(), "Consent") << "nothing answered, nothing handed over";
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 1);

    // Run 2: both the privacy panel and the prompt; the class-wide flag started fresh.
    rig.Launch();
    EXPECT_TRUE(rig.Shown(rig.adPanel));
    EXPECT_TRUE(rig.Shown(rig.rateUsPanel));
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 2);
    ASSERT_TRUE(rig.Tap(rig.close));
    EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
    EXPECT_TRUE(rig.Shown(rig.loadingBar));
    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
    EXPECT_EQ(rig.store.GetInt(keys::PolicyCheck), 0) << "closing the prompt answers no policy";

    // Run 3: policy still open, the prompt again; this time declined and then a low rating.
    rig.Launch();
    EXPECT_EQ(rig.Texts("log").front(), "0");
    EXPECT_TRUE(rig.Shown(rig.rateUsPanel));
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 3);
    // Declining starts the hand-over by itself while the prompt is still open. No rating marker is
    // written, so run 4 asks for a rating again.
    ASSERT_TRUE(rig.Tap(rig.decline));
    EXPECT_EQ(rig.Texts("log").back(), "Continue   ...  1");
    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);

    // Run 4: the policy is answered; the prompt still comes, and four stars finish it.
    rig.Launch();
    EXPECT_EQ(rig.Texts("log").front(), "1");
    EXPECT_FALSE(rig.Shown(rig.adPanel));
    EXPECT_TRUE(rig.Shown(rig.rateUsPanel));
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 4);
    // Index 3 is the four-star button, the lowest rating that writes the "Done" marker.
    ASSERT_TRUE(rig.Tap(rig.starButtons[3]));
    EXPECT_EQ(rig.StoreString(kRatingKey), "Done");
    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);

    // Run 5 and 6: no prompt, no counting, the loading bar and the hand-over after 1 second.
    for (int run = 5; run <= 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        rig.Launch();
        EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
        EXPECT_FALSE(rig.Shown(rig.adPanel));
        EXPECT_TRUE(rig.Shown(rig.loadingBar));
        EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 4);
        ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
    }
}

// What a launch shows for a given stored state.
TEST(ConsentGate, TheStartCheckFollowsTheStoredAnswers) {
    // The first four fields describe the store before the launch, the rest what must be seen after
    // it. In counterAfter, -1 means that the key is still absent.
    struct Case {
        const char* name;
        int32_t policyCheck;    // -1: absent
        int32_t counter;        // -1: absent
        std::string ratingKey;  // written with `ratingValue` when not empty
        std::string ratingValue;
        bool privacyPanel, prompt, handOver;
        int32_t counterAfter;
    };
    // In "answered, counted once", PolicyCheck 1 hides the privacy panel, and the counter of 1
    // with no marker shows the prompt and becomes 2. The marker counts only under the exact
    // title-based key with the exact value "Done"; it then starts the hand-over whether or not the
    // policy is answered, and leaves the counter untouched, even when absent.
    const Case cases[] = {
        {"fresh store", -1, -1, "", "", true, false, false, 1},
        {"answered, counted once", 1, 1, "", "", false, true, false, 2},
        {"unanswered, counted once", -1, 1, "", "", true, true, false, 2},
        {"answered, rating finished", 1, 3, std::string(kRatingKey), "Done", false, false, true, 3},
        {"unanswered, rating finished", 0, 2, std::string(kRatingKey), "Done", true, false, true, 2},
        {"finished before any count", 1, -1, std::string(kRatingKey), "Done", false, false, true, -1},
        {"marker in another case", 1, 1, std::string(kRatingKey), "done", false, true, false, 2},
        {"marker under another title", 1, 1, "OtherGameRateUs", "Done", false, true, false, 2},
        {"marker under the bare suffix", 1, 1, "RateUs", "Done", false, true, false, 2},
        {"a policy value other than 0 counts as answered", 2, 1, "", "", false, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case means an empty store, and the seeding has to come before Launch
        // because the start check runs within it.
        Rig rig;
        if (c.policyCheck >= 0) rig.store.SetInt(keys::PolicyCheck, c.policyCheck);
        if (c.counter >= 0) rig.store.SetInt(keys::RateUsCounter, c.counter);
        if (!c.ratingKey.empty()) rig.store.SetString(c.ratingKey, c.ratingValue);
        rig.Launch();
        EXPECT_EQ(rig.Shown(rig.adPanel), c.privacyPanel);
        EXPECT_EQ(rig.Shown(rig.rateUsPanel), c.prompt);
        EXPECT_EQ(rig.Shown(rig.loadingBar), c.handOver);
        EXPECT_EQ(rig.HandOverPending(), c.handOver);
        EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter, -1), c.counterAfter);
        EXPECT_EQ(rig.store.GetInt(keys::MainMenu, -1), 0);
        // The first log line is the policy value as the start check read it, and an absent key
        // reads as 0.
        EXPECT_EQ(rig.Texts("log").front(), std::to_string(c.policyCheck < 0 ? 0 : c.policyCheck));
        if (c.handOver) {
            ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
        } else {
            // 240 frames are 4 s, well past the 1 s after which a scheduled hand-over would have
            // replaced the scene.
            rig.Frames(240);
            EXPECT_EQ(rig.SceneName(), "Consent");
        }
    }
}

TEST(ConsentGate, ASecondStartInTheSameRunShowsNothingAndSchedulesNothing) {
    Rig rig;
    rig.store.SetInt(keys::PolicyCheck, 1);
    rig.store.SetInt(keys::RateUsCounter, 1);
    rig.Launch();
    ASSERT_TRUE(rig.Shown(rig.rateUsPanel));
    ASSERT_EQ(rig.store.GetInt(keys::RateUsCounter), 2);

    // Launch is not used here because it would begin a new run with a fresh class-wide flag.
    // BuildGate points the handles at the new scene, and the events are not cleared, so the log
    // holds one line from each start check.
    rig.engine.LoadScene(0);  // the gate's scene again, in the same run
    // Gives the requested load and the new gate's start hook time to run before anything is
    // checked.
    rig.Frames(2);
    ASSERT_EQ(rig.SceneName(), "Consent");
    EXPECT_EQ(rig.Texts("log"), (std::vector<std::string>{"1", "1"})) << "the second start check ran";
    EXPECT_FALSE(rig.Shown(rig.adPanel));
    EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
    EXPECT_FALSE(rig.Shown(rig.loadingBar));
    EXPECT_FALSE(rig.HandOverPending());
    EXPECT_EQ(rig.store.GetInt(keys::RateUsCounter), 2);
    // 5 s without a hand-over confirms that nothing was scheduled under another name either.
    rig.Frames(300);
    EXPECT_EQ(rig.SceneName(), "Consent");
}

// ---- the consent choice --------------------------------------------------------------------------

TEST(ConsentGate, OnlyTheExactAcceptStringAsksForPersonalisedAds) {
    // Everything but the exact text, including a different case or a trailing space, falls on the
    // side of 1.
    const struct {
        const char* choice;
        int32_t npa;
    } cases[] = {{"Accept", 0}, {"accept", 1}, {"ACCEPT", 1}, {"Accept ", 1}, {"Decline", 1}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.choice + "\"");
        Rig rig;
        rig.Launch();
        EXPECT_EQ(rig.gate->npaTempValue, 1);
        // Called directly, because the two buttons can only pass "Accept" and "Decline".
        rig.gate->Continue(c.choice);
        EXPECT_EQ(rig.store.GetInt(keys::npa, -1), c.npa);
        EXPECT_EQ(rig.gate->npaTempValue, c.npa);
        EXPECT_EQ(rig.store.GetInt(keys::PolicyCheck, -1), 1);
        EXPECT_EQ(rig.store.GetInt(keys::yesprivacy, -1), 1);
        EXPECT_EQ(rig.Texts("log").back(), "Continue   ...  " + std::to_string(c.npa));
        EXPECT_TRUE(rig.Shown(rig.loadingBar));
        ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
    }
}

// ---- ratings -------------------------------------------------------------------------------------

TEST(ConsentGate, HighRatingsOpenTheStorePageAndLowOnesThankThePlayerThreeSecondsBeforeTheHandOver) {
    // Four stars is the dividing line: 4 and 5 open the store page, while 1 to 3 colour that many
    // stars and thank the player.
    const struct {
        int32_t stars;
        int yellow;  // star pictures turned yellow; -1: the store path
    } cases[] = {{5, -1}, {4, -1}, {3, 3}, {2, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars");
        Rig rig;
        // An answered policy keeps the privacy panel away, and a counter of 1 makes this the
        // launch that shows the prompt.
        rig.store.SetInt(keys::PolicyCheck, 1);
        rig.store.SetInt(keys::RateUsCounter, 1);
        rig.Launch();
        ASSERT_TRUE(rig.Shown(rig.rateUsPanel));
        ASSERT_TRUE(rig.Tap(rig.starButtons[static_cast<size_t>(c.stars - 1)]));

        if (c.yellow < 0) {
            EXPECT_EQ(rig.StoreString(kRatingKey), "Done");
            // The address is made of the gate's storeHost, a fixed path and the device's
            // applicationId, so it also checks that the id set in the Rig's constructor arrives.
            EXPECT_EQ(rig.Texts("url"),
                      std::vector<std::string>{"https://store.test/store/apps/details?id=com.example.tigerhunt"});
            EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
            EXPECT_FALSE(rig.Shown(rig.thanks));
            EXPECT_TRUE(rig.Shown(rig.loadingBar));
            EXPECT_EQ(rig.Sprites(), std::vector<std::string>(5, std::string(kGrey))) << "pictures unchanged";
            EXPECT_EQ(rig.Interactable(), std::vector<bool>(5, true));
            ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
            continue;
        }
        // The expected row is yellow from the left: three stars give yellow, yellow, yellow, grey,
        // grey.
        std::vector<std::string> sprites(5, std::string(kGrey));
        for (int i = 0; i < c.yellow; ++i) sprites[static_cast<size_t>(i)] = kYellow;
        EXPECT_EQ(rig.Sprites(), sprites);
        EXPECT_EQ(rig.Interactable(), std::vector<bool>(5, false)) << "every star stops reacting";
        for (const auto& star : rig.starButtons) EXPECT_FALSE(rig.Tap(star));
        EXPECT_TRUE(rig.Shown(rig.thanks));
        EXPECT_TRUE(rig.Shown(rig.rateUsPanel));
        EXPECT_FALSE(rig.Shown(rig.loadingBar));
        // Without the marker a low rating does not finish the question, so a later launch can show
        // the prompt again.
        EXPECT_EQ(rig.StoreString(kRatingKey), "<absent>");
        EXPECT_TRUE(rig.Texts("url").empty());

        // 119 frames are 1.983 s. The two added below reach 2.017 s, which covers the due frame
        // and one more in case the sum of steps falls just short of 2 s.
        rig.Frames(119);  // just short of 2 s: the thank-you is still up
        EXPECT_TRUE(rig.Shown(rig.rateUsPanel));
        // The hand-over is not scheduled at the tap. It is started only when the thank-you goes
        // down, which is why the two delays add up to 3 s.
        EXPECT_FALSE(rig.HandOverPending());
        rig.Frames(2);
        EXPECT_FALSE(rig.Shown(rig.rateUsPanel));
        EXPECT_TRUE(rig.Shown(rig.loadingBar));
        EXPECT_TRUE(rig.HandOverPending());
        EXPECT_EQ(rig.SceneName(), "Consent");
        // From the tap: 121 frames so far, the hand-over 1 s after the thank-you went down.
        const double total = 121 * kFrame + rig.SecondsUntilScene("Next");
        // Two delayed calls follow each other, 2 s and then 1 s, and each may land a frame late.
        // The upper limit is therefore one frame wider than in ExpectAbout, about 3.042 s.
        EXPECT_GE(total, 3.0 - 1e-9);
        EXPECT_LE(total, 3.0 + 2.5 * kFrame);
    }
}

// Two buttons and a rating of 3: the walk over the stars has to end with the list, not with the
// rating. RateUsPanel is called directly because there is no third star to tap.
TEST(ConsentGate, TheStarWalkStopsAtTheLastButton) {
    Rig rig;
    rig.stars = 2;
    rig.store.SetInt(keys::PolicyCheck, 1);
    rig.store.SetInt(keys::RateUsCounter, 1);
    rig.Launch();
    rig.gate->RateUsPanel(3);
    EXPECT_EQ(rig.Sprites(), (std::vector<std::string>{std::string(kYellow), std::string(kYellow)}));
    EXPECT_EQ(rig.Interactable(), (std::vector<bool>{false, false}));
    EXPECT_TRUE(rig.Texts("error").empty());
    EXPECT_GT(rig.SecondsUntilScene("Next"), 3.0 - 1e-9);
}

// ---- the hand-over -------------------------------------------------------------------------------

TEST(ConsentGate, TheHandOverCallsTheBannerInTheFrameOfTheLoadJustBeforeIt) {
    // Without a façade the banner call is an error line: it shows where the call is made.
    Rig rig;
    rig.withAds = false;
    rig.Launch();
    ASSERT_TRUE(rig.Tap(rig.accept));
    rig.Frames(50);
    EXPECT_EQ(rig.Count("error", kNoFacade), 0) << "not before the hand-over";
    // The 50 frames already stepped (0.83 s) count towards the delay, so they are added to the
    // time still measured.
    ExpectAbout(rig.SecondsUntilScene("Next") + 50 * kFrame, 1.0);
    ASSERT_GE(rig.events.size(), 2u);
    // SecondsUntilScene stops stepping as soon as the scene is active, so the load is the last
    // event and the one before it is whatever happened just ahead of it.
    const Event& scene = rig.events.back();
    const Event& before = rig.events[rig.events.size() - 2];
    EXPECT_EQ(scene.kind, "scene");
    EXPECT_EQ(scene.text, "Next");
    EXPECT_EQ(before.kind, "error");
    EXPECT_EQ(before.text, kNoFacade);
    // The same frame number rules out a banner call made earlier and merely logged next to the
    // load.
    EXPECT_EQ(before.frame, scene.frame);
    EXPECT_EQ(rig.Count("error", kNoFacade), 1);
}

// ---- the consent-form flow -----------------------------------------------------------------------

TEST(ConsentFormFlow, TheRequestAsksAsAnAdultInTheEeaForTheTestDevice) {
    Rig rig;
    rig.Launch();
    const auto& request = rig.consent.LastRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->tagForUnderAgeOfConsent);
    // Compares the number and not the enumerator, so renumbering the enum would be noticed.
    EXPECT_EQ(static_cast<int32_t>(request->consentDebugSettings.debugGeography), 1);
    EXPECT_EQ(request->consentDebugSettings.testDeviceHashedIds, std::vector<std::string>{std::string(kDeviceId)});
    EXPECT_TRUE(rig.Texts("error").empty());
}

// A bad id costs only itself: the request still goes out with its geography set, one error line
// quotes the id, and the flow continues with the update.
TEST(ConsentFormFlow, AMalformedTestDeviceIsLoggedAndLeftOut) {
    const char* ids[] = {
        "0123456789abcdef0123456789abcdef",   // lower case
        "0123456789ABCDEF0123456789ABCDE",    // 31
        "0123456789ABCDEF0123456789ABCDEF0",  // 33
        "0123456789ABCDEF0123456789ABCDEG",   // not hexadecimal
        "",
    };
    for (const char* id : ids) {
        SCOPED_TRACE(std::string("\"") + id + "\"");
        Rig rig;
        rig.deviceId = id;
        rig.Launch();
        ASSERT_TRUE(rig.consent.LastRequest());
        EXPECT_TRUE(rig.consent.LastRequest()->consentDebugSettings.testDeviceHashedIds.empty());
        EXPECT_EQ(static_cast<int32_t>(rig.consent.LastRequest()->consentDebugSettings.debugGeography), 1);
        ASSERT_EQ(rig.Texts("error").size(), 1u);
        EXPECT_NE(rig.Texts("error")[0].find(std::string("\"") + id + "\""), std::string::npos);
        EXPECT_EQ(rig.Texts("consent"), std::vector<std::string>{"update"}) << "the flow goes on";
    }
}

// Form and status are set before Launch because the flow asks the module during the first frame.
// The module answers at once, so each Dismiss runs the whole reload, and the next show if there is
// one, before it returns, with no frame stepped in between.
TEST(ConsentFormFlow, ARequiredFormIsShownAndAfterEachDismissalLoadedAndShownAgain) {
    Rig rig;
    rig.consent.SetFormAvailable(true);
    rig.consent.SetStatus(ConsentStatusValue::Required);
    rig.Launch();
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show"}));
    ASSERT_TRUE(rig.flow->_consentForm);
    EXPECT_EQ(rig.consent.FormOnScreen(), rig.flow->_consentForm.Get());

    // A second handle to the old form, since _consentForm will point at the new one after the
    // dismissal and could not show that the old one was freed.
    const Handle<ConsentForm> first = rig.flow->_consentForm;
    ASSERT_TRUE(rig.consent.Dismiss());
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show", "load", "show"}));
    ASSERT_TRUE(rig.flow->_consentForm);
    EXPECT_FALSE(rig.flow->_consentForm == first) << "a freshly loaded form";
    EXPECT_FALSE(first) << "the dismissed form is gone from the module";
    EXPECT_EQ(rig.consent.FormOnScreen(), rig.flow->_consentForm.Get());

    // The player's answer changes the status: the next dismissal loads a form and stops.
    rig.consent.SetStatus(ConsentStatusValue::Obtained);
    ASSERT_TRUE(rig.consent.Dismiss());
    // The status is looked at after loading, not before. That makes one update, three loads and
    // two shows, the six entries counted below.
    EXPECT_EQ(rig.Count("consent", "load"), 3);
    EXPECT_EQ(rig.Count("consent", "show"), 2);
    EXPECT_TRUE(rig.flow->_consentForm) << "kept, unshown";
    EXPECT_EQ(rig.consent.FormOnScreen(), nullptr);
    // With no form on screen there is nothing to dismiss, and the module says so by returning
    // false.
    EXPECT_FALSE(rig.consent.Dismiss());
    rig.Frames(120);
    EXPECT_EQ(rig.Texts("consent").size(), 6u);
    EXPECT_TRUE(rig.Texts("error").empty());
}

// Only Required leads to a show. For the other statuses the form is still loaded and kept, so a
// held form does not mean that the player saw one.
TEST(ConsentFormFlow, WithAnyOtherStatusTheFormIsLoadedAndNeverShown) {
    for (ConsentStatusValue status :
         {ConsentStatusValue::Unknown, ConsentStatusValue::NotRequired, ConsentStatusValue::Obtained}) {
        SCOPED_TRACE(static_cast<int32_t>(status));
        Rig rig;
        rig.consent.SetFormAvailable(true);
        rig.consent.SetStatus(status);
        rig.Launch();
        rig.Frames(60);
        EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load"}));
        EXPECT_TRUE(rig.flow->_consentForm);
        EXPECT_EQ(rig.consent.FormOnScreen(), nullptr);
    }
    // No form available: nothing to load, whatever the status.
    Rig rig;
    rig.consent.SetStatus(ConsentStatusValue::Required);
    rig.Launch();
    EXPECT_EQ(rig.Texts("consent"), std::vector<std::string>{"update"});
    EXPECT_FALSE(rig.flow->_consentForm);
}

TEST(ConsentFormFlow, EachModuleErrorIsAnErrorLineAndEndsTheFlowOnce) {
    const struct {
        ConsentCall call;
        // A failing call is recorded before it fails, so it appears as the last entry of the
        // sequence.
        std::vector<std::string> calls;  // the module's calls, the failing one last
        // Only a failed show leaves a form behind, because the load before it had already
        // succeeded.
        bool formKept;
    } cases[] = {
        {ConsentCall::Update, {"update"}, false},
        {ConsentCall::Load, {"update", "load"}, false},
        {ConsentCall::Show, {"update", "load", "show"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ConsentModule::FailureText(c.call));
        Rig rig;
        rig.consent.SetFormAvailable(true);
        rig.consent.SetStatus(ConsentStatusValue::Required);
        rig.consent.FailNext(c.call);
        rig.Launch();
        rig.Frames(60);
        EXPECT_EQ(rig.Texts("consent"), c.calls);
        EXPECT_EQ(rig.Texts("error"), std::vector<std::string>{ConsentModule::FailureText(c.call)});
        EXPECT_EQ(static_cast<bool>(rig.flow->_consentForm), c.formKept);
        EXPECT_EQ(rig.consent.FormOnScreen(), nullptr);
        EXPECT_FALSE(rig.consent.Dismiss());
        // The gate is not affected.
        EXPECT_TRUE(rig.Shown(rig.adPanel));
        ASSERT_TRUE(rig.Tap(rig.accept));
        ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);

        // The failure was used up: the next launch's flow reaches the form.
        rig.Launch();
        EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show"}));
        EXPECT_TRUE(rig.Texts("error").empty());
    }
}

TEST(ConsentFormFlow, AFailureAfterADismissalEndsTheLoopToo) {
    Rig rig;
    rig.consent.SetFormAvailable(true);
    rig.consent.SetStatus(ConsentStatusValue::Required);
    rig.Launch();
    // Armed after Launch, so the first show succeeds and the failure hits the one that follows the
    // dismissal.
    rig.consent.FailNext(ConsentCall::Show);
    ASSERT_TRUE(rig.consent.Dismiss());
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show", "load", "show"}));
    EXPECT_EQ(rig.Texts("error"), std::vector<std::string>{"consent show failed (simulated)"});
    EXPECT_EQ(rig.consent.FormOnScreen(), nullptr);
    // A form that stops being available fails the reload after a dismissal.
    rig.Launch();
    // The form already on screen is not affected and can still be dismissed; only the load that
    // follows is refused.
    rig.consent.SetFormAvailable(false);
    ASSERT_TRUE(rig.consent.Dismiss());
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show", "load"}));
    EXPECT_EQ(rig.Texts("error"), std::vector<std::string>{"no consent form available"});
}

TEST(ConsentFormFlow, ADismissalAfterTheHandOverReachesNoFlow) {
    Rig rig;
    rig.consent.SetFormAvailable(true);
    rig.consent.SetStatus(ConsentStatusValue::Required);
    rig.Launch();
    ASSERT_NE(rig.consent.FormOnScreen(), nullptr);
    ASSERT_TRUE(rig.Tap(rig.accept));  // the gate does not wait for the form
    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
    // The component went with its scene, while the form belongs to the module and stays up. The
    // module's late callback therefore has to cope with a flow that no longer exists.
    EXPECT_FALSE(rig.flow);
    EXPECT_NE(rig.consent.FormOnScreen(), nullptr) << "the form outlives the scene";
    EXPECT_TRUE(rig.consent.Dismiss());
    EXPECT_EQ(rig.Count("consent", "load"), 1) << "the callback into the destroyed flow did nothing";
    EXPECT_EQ(rig.consent.FormOnScreen(), nullptr);
    rig.Frames(10);
    EXPECT_TRUE(rig.Texts("error").empty());
}

// If the old form were still up, the new show would be refused with an error line. The full
// sequence without errors shows that a launch resets the module's form.
TEST(ConsentFormFlow, ANewRunStartsWithoutTheLastRunsForm) {
    Rig rig;
    rig.consent.SetFormAvailable(true);
    rig.consent.SetStatus(ConsentStatusValue::Required);
    rig.Launch();
    ASSERT_NE(rig.consent.FormOnScreen(), nullptr);
    rig.Launch();  // the process restarted with the form still up
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"update", "load", "show"}));
    EXPECT_TRUE(rig.Texts("error").empty());
    EXPECT_EQ(rig.consent.FormOnScreen(), rig.flow->_consentForm.Get());
}

// The gate and the flow depend on each other for nothing: with the flow stopped by its error,
// accepting still hands over after 1 s.
TEST(ConsentFormFlow, WithoutAConsentModuleTheFlowLogsAndTheGateGoesOn) {
    Rig rig;
    rig.withModule = false;
    rig.Launch();
    EXPECT_EQ(rig.Texts("error"), std::vector<std::string>{"GDPRInitilizationForm: no consent module in this run"});
    EXPECT_TRUE(rig.Texts("consent").empty());
    ASSERT_TRUE(rig.Tap(rig.accept));
    ExpectAbout(rig.SecondsUntilScene("Next"), 1.0);
}

// ---- the module on its own ------------------------------------------------------------------------

TEST(ConsentModuleSim, OneFormOnScreenAtATime) {
    Rig rig;
    // The scene's flow finds no module, but the Rig's module object still exists and is called
    // directly below.
    rig.withModule = false;  // no flow of the scene in the way
    rig.Launch();
    rig.events.clear();
    ConsentModule& module = rig.consent;
    module.SetFormAvailable(true);
    ConsentForm* first = nullptr;
    ConsentForm* second = nullptr;
    module.LoadConsentForm([&](ConsentForm* f, std::optional<ConsentModuleError> e) {
        EXPECT_FALSE(e);
        first = f;
    });
    // Asserted without stepping a frame, so this also checks that the load callback runs inside
    // LoadConsentForm.
    ASSERT_NE(first, nullptr);
    int dismissed = 0;
    first->Show([&](std::optional<ConsentModuleError> e) {
        EXPECT_FALSE(e);
        ++dismissed;
    });
    // A raw pointer cannot tell whether the form still exists, so the handle watches its lifetime.
    const Handle<ConsentForm> firstHandle(first);
    // A newer form while the first is up: the first stays alive until dismissed.
    module.LoadConsentForm([&](ConsentForm* f, std::optional<ConsentModuleError>) { second = f; });
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(firstHandle);
    std::optional<ConsentModuleError> refused;
    // A refused show reports through the same callback that a dismissal uses, so the callback must
    // look at its argument to tell the two apart.
    second->Show([&](std::optional<ConsentModuleError> e) { refused = std::move(e); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "a consent form is already on screen");
    EXPECT_EQ(module.FormOnScreen(), first);

    // Dismissal runs the first form's callback exactly once; the second call finds nothing on
    // screen and leaves the count at 1.
    EXPECT_TRUE(module.Dismiss());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(firstHandle) << "dismissed and no longer the latest: freed";
    EXPECT_EQ(module.LoadedForm(), second);
    EXPECT_FALSE(module.Dismiss());
    EXPECT_EQ(dismissed, 1);
    // The refused show is recorded as well, which makes two loads and two shows.
    EXPECT_EQ(rig.Texts("consent"), (std::vector<std::string>{"load", "show", "load", "show"}));
}

}  // namespace
}  // namespace th
