// The simulated ad network: initialisation modes, loads that fill or fail per unit and per format
// after the latency, the "ad" event texts, full-screen ads shown, opened, closed, rewarded and
// failing to open, stale ads, banner views, destroyed objects whose pending work must never run,
// the order of delivery, and a new application run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "sdk/ads_sdk.h"

namespace th {
namespace {

// The frame length used by Rig. Waits are counted in these frames, so half a second is 30 of them.
constexpr double kFrame = 1.0 / 60.0;

// An engine running an empty scene with the SDK provided; `trace` interleaves the SDK's "ad"
// events ("ad:TEXT") with what the tests' callbacks note.
struct Rig {
    // Members are built in this order and destroyed in reverse: the engine is given the device and
    // the store, and the SDK is given the engine, so each has to exist before the next.
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
    AdsSdk sdk{engine};
    std::vector<std::string> trace;

    // The sink is set before the launch, so events raised from then on are traced. It captures
    // this, so a Rig must stay where it was built and not be copied or moved.
    Rig() {
        engine.SetEventSink([this](const EngineEvent& e) {
            // The "ad:" prefix is what Notes and AdEvents later use to tell the two kinds of entry
            // apart, while the single list keeps their order.
            if (e.kind == "ad") trace.push_back("ad:" + std::string(e.text));
        });
        engine.SetBuildList({SceneDef{"Empty", [](Engine&, Scene&) {}}});
        engine.Launch();
        engine.ProvideService(&sdk);
    }
    // Frames of 1/60 s, the SDK ticked after each step as the runner does.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Time moves first and the SDK looks at it afterwards, so a result due at the end of
            // this frame is delivered in this frame.
            engine.Step(kFrame);
            sdk.Tick();
        }
    }
    // Rounded, not cut off: a quotient that comes out just under a whole number would otherwise
    // lose a frame, and a result due on that frame would seem to be missing.
    void Advance(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
    void Note(std::string s) { trace.push_back(std::move(s)); }
    // Entries that do not start with "ad:". A note must not begin with that prefix, or it would be
    // left out here and counted as an event.
    std::vector<std::string> Notes() const {
        std::vector<std::string> out;
        for (const auto& t : trace)
            if (t.rfind("ad:", 0) != 0) out.push_back(t);
        return out;
    }
    std::vector<std::string> AdEvents() const {
        std::vector<std::string> out;
        for (const auto& t : trace)
            if (t.rfind("ad:", 0) == 0) out.push_back(t.substr(3));
        return out;
    }

    // Loads an interstitial and waits for it; the test fails when it does not load.
    Handle<InterstitialAd> LoadedInterstitial(const std::string& unit) {
        Handle<InterstitialAd> got;
        // The callback writes to a local variable, so it has to run before this function returns.
        // Waiting for the full latency below gives it that time.
        sdk.LoadInterstitialAd(unit, AdRequest{}, [&got](InterstitialAd* ad, std::optional<AdError>) { got = ad; });
        Advance(sdk.Latency());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. A failure still goes on with an empty handle.
        EXPECT_FALSE(got.Empty()) << unit;
        return got;
    }
    Handle<RewardedAd> LoadedRewarded(const std::string& unit) {
        Handle<RewardedAd> got;
        sdk.LoadRewardedAd(unit, AdRequest{}, [&got](RewardedAd* ad, std::optional<AdError>) { got = ad; });
        // The wait moves the engine's time forward, so two ads loaded through these helpers are
        // requested one latency apart, not together.
        Advance(sdk.Latency());
        EXPECT_FALSE(got.Empty()) << unit;
        return got;
    }
    // Notes every event of `ad` as "NAME event".
    void Watch(FullScreenAd& ad, const std::string& name) {
        // Handlers run in the order they were added. A test that calls Watch before adding its own
        // handler sees this note first, and the test that destroys an ad in its opened handler
        // relies on that.
        ad.onAdFullScreenContentOpened += [this, name] { Note(name + " opened"); };
        ad.onAdImpressionRecorded += [this, name] { Note(name + " impression"); };
        ad.onAdPaid +=
            [this, name](const AdValue& v) { Note(name + " paid " + std::to_string(v.value) + " " + v.currencyCode); };
        ad.onAdClicked += [this, name] { Note(name + " clicked"); };
        ad.onAdFullScreenContentClosed += [this, name] { Note(name + " closed"); };
        ad.onAdFullScreenContentFailed += [this, name](const AdError& e) { Note(name + " failed: " + e.message); };
    }
};

// ---- initialisation ---------------------------------------------------------------------------------

TEST(AdsSdkInitTest, EachModeReportsInitAndCompletesOnlyWhenOk) {
    // Failing throws out of Initialize, while Never returns normally and stays silent; the two
    // flags keep these apart.
    struct Case {
        AdInitMode mode;
        bool throws;
        bool completes;
    };
    for (const Case c : {Case{AdInitMode::Ok, false, true}, Case{AdInitMode::Fail, true, false},
                         Case{AdInitMode::Never, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rig rig;
        rig.sdk.SetInitMode(c.mode);
        rig.sdk.SetAdapterStatuses({{"NetA", AdapterState::Ready}, {"NetB", AdapterState::NotReady}});
        int calls = 0;
        AdapterStatusMap seen;
        // Wrapped in a lambda so the same call can be used under EXPECT_THROW and EXPECT_NO_THROW.
        const auto start = [&] {
            rig.sdk.Initialize([&](const AdapterStatusMap& m) {
                ++calls;
                seen = m;
            });
        };
        if (c.throws) {
            EXPECT_THROW(start(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(start());
        }
        // The event is expected in all three modes, even when the call throws, so it must be
        // raised before the failure.
        EXPECT_EQ(rig.AdEvents(), std::vector<std::string>{"init"});
        // 59 frames are one short of a second. The next single frame reaches it, and the further
        // 10 s show that the completion does not come twice.
        rig.Frames(59);
        EXPECT_EQ(calls, 0) << "completion comes 1 s of real time later, not before";
        EXPECT_FALSE(rig.sdk.InitializationCompleted());
        rig.Frames(1);
        rig.Advance(10);
        EXPECT_EQ(calls, c.completes ? 1 : 0);
        EXPECT_EQ(rig.sdk.InitializationCompleted(), c.completes);
        if (c.completes) {
            // Stops the test when the size is wrong, since the lines below index the list. The
            // adapters must come back in the order they were set.
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[0].name, "NetA");
            EXPECT_EQ(seen[0].state, AdapterState::Ready);
            EXPECT_EQ(seen[1].name, "NetB");
            EXPECT_EQ(seen[1].state, AdapterState::NotReady);
        }
    }
}

// A game paused with time scale 0 must still get its completion, so the second is counted in real
// time and not in scaled time.
TEST(AdsSdkInitTest, CompletionRunsUnderTimeScaleZero) {
    Rig rig;
    rig.engine.SetTimeScale(0);
    bool done = false;
    rig.sdk.Initialize([&](const AdapterStatusMap&) { done = true; });
    rig.Advance(1.0);
    EXPECT_TRUE(done);
}

// Opens the inspector once before and once after initialisation. Both closings arrive through a
// Tick; only the first carries an error.
TEST(AdsSdkInitTest, InspectorClosesAtTheNextTickWithAnErrorOnlyBeforeInitialisation) {
    Rig rig;
    std::vector<std::optional<AdError>> closes;
    rig.sdk.OpenAdInspector([&](std::optional<AdError> e) { closes.push_back(std::move(e)); });
    EXPECT_TRUE(closes.empty()) << "the closing callback never runs inside the call";
    rig.Frames(1);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_TRUE(closes[0].has_value());
    // A null callback is accepted: the initialisation is still reported and still completes.
    rig.sdk.Initialize(nullptr);
    // Opening the inspector right after Initialize would not do, since completion takes 1 s.
    rig.Advance(1.0);
    rig.sdk.OpenAdInspector([&](std::optional<AdError> e) { closes.push_back(std::move(e)); });
    rig.Frames(1);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_FALSE(closes[1].has_value());
    EXPECT_EQ(rig.AdEvents(), (std::vector<std::string>{"inspector", "init", "inspector"}));
}

// ---- loads and fill -----------------------------------------------------------------------------------

TEST(AdsSdkLoadTest, AResultArrivesAfterTheLatencyOfRealTime) {
    for (const double latency : {0.5, 2.0}) {
        SCOPED_TRACE(latency);
        Rig rig;
        // The latency equal to the default is left unset on purpose of the case: it checks the
        // built-in value, and the other checks the setter.
        if (latency != AdsSdk::kDefaultLatencySeconds) rig.sdk.SetLatency(latency);
        rig.engine.SetTimeScale(0.25f);  // scaled time must not matter
        int results = 0;
        rig.sdk.LoadRewardedAd("r", AdRequest{}, [&](RewardedAd* ad, std::optional<AdError> e) {
            ++results;
            EXPECT_NE(ad, nullptr);
            EXPECT_FALSE(e.has_value());
        });
        // 30 frames for 0.5 s and 120 for 2 s. One frame fewer must bring nothing, and the last
        // one must bring the result.
        const int frames = static_cast<int>(std::lround(latency / kFrame));
        rig.Frames(frames - 1);
        EXPECT_EQ(results, 0);
        rig.Frames(1);
        EXPECT_EQ(results, 1);
        rig.Advance(5);
        EXPECT_EQ(results, 1) << "a load completes once";
    }
}

// Each case applies fill settings in order, then loads every probe and checks whether it filled.
TEST(AdsSdkLoadTest, FillPerUnitBeatsFillPerFormatWhateverTheOrder) {
    struct Probe {
        AdFormat format;
        std::string unit;
        bool fills;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> settings;
        std::vector<Probe> probes;
    };
    // SetFill takes one name, which may be a format such as "interstitial" or a unit such as "i1".
    // In the case "unit off survives a later format on", i1 is refused by its own setting although
    // the format was switched on afterwards, while i2 has no setting of its own and follows the
    // format.
    const std::vector<Case> cases = {
        {"default fills", {}, {{AdFormat::Interstitial, "i1", true}, {AdFormat::Banner, "b1", true}}},
        {"format off",
         {{"interstitial", false}},
         {{AdFormat::Interstitial, "i1", false}, {AdFormat::Rewarded, "i1", true}, {AdFormat::AppOpen, "a", true}}},
        {"unit on above format off",
         {{"interstitial", false}, {"i1", true}},
         {{AdFormat::Interstitial, "i1", true}, {AdFormat::Interstitial, "i2", false}}},
        {"unit off survives a later format on",
         {{"i1", false}, {"interstitial", true}},
         {{AdFormat::Interstitial, "i1", false}, {AdFormat::Interstitial, "i2", true}}},
        {"unit setting holds in every format",
         {{"shared", false}},
         {{AdFormat::Rewarded, "shared", false}, {AdFormat::Banner, "shared", false}, {AdFormat::Banner, "x", true}}},
        {"banner format off",
         {{"banner", false}, {"appopen", false}},
         {{AdFormat::Banner, "b1", false}, {AdFormat::AppOpen, "a", false}, {AdFormat::Interstitial, "b1", true}}},
        {"last unit setting wins", {{"i1", false}, {"i1", true}}, {{AdFormat::Interstitial, "i1", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const auto& [name, fill] : c.settings) rig.sdk.SetFill(name, fill);
        // Optional, so that a result that never came differs from one that came without an ad.
        std::vector<std::optional<bool>> filled(c.probes.size());
        std::vector<Handle<BannerView>> views;
        for (size_t i = 0; i < c.probes.size(); ++i) {
            const Probe& p = c.probes[i];
            // Fills answers at once and the load answers after the latency; both are checked so
            // that the two cannot drift apart.
            EXPECT_EQ(rig.sdk.Fills(p.format, p.unit), p.fills) << p.unit;
            // Taking the base class lets one function serve the three full-screen formats. Exactly
            // one of ad and error must be present.
            auto record = [&filled, i](const FullScreenAd* ad, const std::optional<AdError>& e) {
                EXPECT_EQ(ad == nullptr, e.has_value());
                if (e) {
                    EXPECT_EQ(e->code, AdsSdk::kNoFillCode);
                    EXPECT_EQ(e->message, "No fill.");
                }
                filled[i] = ad != nullptr;
            };
            switch (p.format) {
                case AdFormat::Interstitial:
                    rig.sdk.LoadInterstitialAd(
                        p.unit, AdRequest{}, [record](InterstitialAd* ad, std::optional<AdError> e) { record(ad, e); });
                    break;
                case AdFormat::Rewarded:
                    rig.sdk.LoadRewardedAd(p.unit, AdRequest{},
                                           [record](RewardedAd* ad, std::optional<AdError> e) { record(ad, e); });
                    break;
                case AdFormat::AppOpen:
                    rig.sdk.LoadAppOpenAd(p.unit, AdRequest{},
                                          [record](AppOpenAd* ad, std::optional<AdError> e) { record(ad, e); });
                    break;
                // A banner view has no load callback. Its result comes through its two events, so
                // these are made to fill the same slot as the callbacks above.
                case AdFormat::Banner: {
                    BannerView* v = rig.sdk.CreateBannerView(p.unit, AdSize::Banner(), AdPosition::TopRight);
                    v->onBannerAdLoaded += [&filled, i] { filled[i] = true; };
                    v->onBannerAdLoadFailed += [&filled, i](const AdError& e) {
                        EXPECT_EQ(e.message, "No fill.");
                        filled[i] = false;
                    };
                    v->LoadAd(AdRequest{});
                    views.emplace_back(v);
                    break;
                }
            }
        }
        // The loads were requested with no time passing between them, so one latency is enough for
        // them all.
        rig.Advance(rig.sdk.Latency());
        for (size_t i = 0; i < c.probes.size(); ++i) {
            // Must stop the test before the next line dereferences a missing result.
            ASSERT_TRUE(filled[i].has_value()) << c.probes[i].unit;
            EXPECT_EQ(*filled[i], c.probes[i].fills) << c.probes[i].unit;
        }
    }
}

TEST(AdsSdkLoadTest, FillIsDecidedWhenTheResultIsDueAndClearFillRestoresTheDefault) {
    Rig rig;
    std::vector<bool> results;
    const auto load = [&] {
        rig.sdk.LoadInterstitialAd(
            "i", AdRequest{}, [&](InterstitialAd* ad, std::optional<AdError>) { results.push_back(ad != nullptr); });
    };
    load();
    // 10 of the 30 frames that the default latency of 0.5 s takes, so the load is still waiting
    // when the fill changes.
    rig.Frames(10);
    rig.sdk.SetFill("i", false);  // while the load is in flight
    rig.Advance(1);
    // Without this the second load would also find the unit switched off and give no ad.
    rig.sdk.ClearFill();
    load();
    rig.Advance(1);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

// ---- event texts ----------------------------------------------------------------------------------------

TEST(AdsSdkEventTest, EveryGameCallIsReportedWithItsText) {
    // Walks through the game's calls and compares the complete list, so an additional event fails
    // the test as well as a missing one. Completions, closings and failures are not calls of the
    // game and add no line.
    Rig rig;
    rig.sdk.Initialize(nullptr);
    rig.sdk.OpenAdInspector(nullptr);
    Handle<InterstitialAd> inter;
    Handle<RewardedAd> rewarded;
    Handle<AppOpenAd> appOpen;
    rig.sdk.LoadInterstitialAd("ca-app-pub-1/111", AdRequest{}, [&](InterstitialAd* ad, auto) { inter = ad; });
    rig.sdk.LoadRewardedAd(AdsSdk::kTestRewardedId, AdRequest{}, [&](RewardedAd* ad, auto) { rewarded = ad; });
    rig.sdk.LoadAppOpenAd(AdsSdk::kTestAppOpenId, AdRequest{}, [&](AppOpenAd* ad, auto) { appOpen = ad; });
    BannerView* top = rig.sdk.CreateBannerView(AdsSdk::kTestBannerId, AdSize::Banner(), AdPosition::TopRight);
    BannerView* rect = rig.sdk.CreateBannerView("rect/unit", AdSize::MediumRectangle(), AdPosition::BottomLeft);
    top->LoadAd(AdRequest{});
    top->Hide();
    top->Show();
    // Covers the 0.5 s of the loads and leaves the three full-screen ads ready for the calls
    // below.
    rig.Advance(1);
    ASSERT_TRUE(inter && rewarded && appOpen);
    inter->Show();
    // Frees the screen for the next ad. With this one still up, the rewarded ad could not be
    // shown.
    rig.sdk.CloseShownAd();
    rewarded->Show(nullptr);
    // Ends the rewarded ad's show before it opens, which again frees the screen for the app-open
    // ad.
    rig.sdk.FailShow();
    appOpen->Show();
    rig.Frames(1);
    // The destroy lines are expected in the order of these calls, which differs from the order of
    // creation.
    appOpen->Destroy();
    inter->Destroy();
    rewarded->Destroy();
    rect->Destroy();
    top->Destroy();
    EXPECT_EQ(rig.AdEvents(), (std::vector<std::string>{
                                  "init",
                                  "inspector",
                                  "interstitial load ca-app-pub-1/111",
                                  "rewarded load test/rewarded",
                                  "appopen load test/appopen",
                                  "banner create test/banner 320x50 top-right",
                                  "banner create rect/unit 300x250 bottom-left",
                                  "banner load test/banner",
                                  "banner hide test/banner",
                                  "banner show test/banner",
                                  "interstitial show ca-app-pub-1/111",
                                  "rewarded show test/rewarded",
                                  "appopen show test/appopen",
                                  "appopen destroy test/appopen",
                                  "interstitial destroy ca-app-pub-1/111",
                                  "rewarded destroy test/rewarded",
                                  "banner destroy rect/unit",
                                  "banner destroy test/banner",
                              }));
}

TEST(AdsSdkEventTest, PublishedTestIdentifiers) {
    EXPECT_EQ(AdsSdk::kTestInterstitialId, "test/interstitial");
    EXPECT_EQ(AdsSdk::kTestRewardedId, "test/rewarded");
    EXPECT_EQ(AdsSdk::kTestBannerId, "test/banner");
    EXPECT_EQ(AdsSdk::kTestAppOpenId, "test/appopen");
    // Each format's name must lead back to that format, since SetFill and MarkStale accept formats
    // by name. A unit identifier must not be taken for one, as the check after the loop shows.
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner})
        EXPECT_EQ(AdFormatFromName(AdFormatName(f)), f);
    EXPECT_FALSE(AdFormatFromName("test/banner").has_value());
}

// ---- showing full-screen ads ---------------------------------------------------------------------

TEST(AdsSdkShowTest, ShownAdOpensOnALaterFrameAndClosesWhenThePlayerClosesIt) {
    Rig rig;
    Handle<InterstitialAd> ad = rig.LoadedInterstitial("i");
    // Added after loading and before Show, so that the opening and all that follows is noted.
    rig.Watch(*ad.Get(), "i");
    EXPECT_FALSE(ad->ResponseInfo().empty());
    EXPECT_TRUE(ad->CanShowAd());
    ad->Show();
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    EXPECT_TRUE(rig.sdk.AdOnScreen());
    EXPECT_TRUE(rig.Notes().empty()) << "nothing is raised inside Show";
    // One frame is enough for the opening, and its three events come in this order within the same
    // frame.
    rig.Frames(1);
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"i opened", "i impression", "i paid 12000 USD"}));
    rig.Advance(30);
    EXPECT_TRUE(rig.sdk.AdOnScreen()) << "it stays until the player closes it";
    EXPECT_TRUE(rig.sdk.ClickShownAd());
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    EXPECT_FALSE(rig.sdk.AdOnScreen());
    EXPECT_EQ(rig.Notes().back(), "i closed");
    // Index 3 because opened, impression and paid come before it; closed is the fifth and last
    // note.
    EXPECT_EQ(rig.Notes()[3], "i clicked");
    AdControlRefusal why;
    // A second closing is refused with a reason. The count of five below shows that the refusal
    // raised no further event.
    EXPECT_FALSE(rig.sdk.CloseShownAd(&why));
    EXPECT_FALSE(why.reason.empty());
    EXPECT_EQ(rig.Notes().size(), 5u);
}

TEST(AdsSdkShowTest, ClosingBeforeTheOpeningIsDeliveredOpensFirstAndOnlyOnce) {
    Rig rig;
    Handle<InterstitialAd> ad = rig.LoadedInterstitial("i");
    rig.Watch(*ad.Get(), "i");
    ad->Show();
    // Ticking without a step leaves the engine on the frame of the show, which is how the test
    // reaches the moment before the opening.
    rig.sdk.Tick();  // same frame as the show: not yet
    EXPECT_TRUE(rig.Notes().empty());
    // Closing delivers the waiting opening first, so the game does not see a closed event for an
    // ad that never opened.
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    // Further frames would reveal the opening being delivered a second time from the pending work.
    rig.Frames(5);
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"i opened", "i impression", "i paid 12000 USD", "i closed"}));
}

TEST(AdsSdkShowTest, RewardIsEarnedOncePerShowAndOnlyFromARewardedAd) {
    Rig rig;
    rig.sdk.SetReward({50, "gems"});
    Handle<RewardedAd> video = rig.LoadedRewarded("r");
    rig.Watch(*video.Get(), "r");
    std::vector<std::string> rewards;
    // The amount is cut to an integer for the text, so that 50 reads "50" and not "50.000000".
    video->Show([&](const Reward& r) { rewards.push_back(std::to_string(static_cast<int>(r.amount)) + " " + r.type); });
    rig.Frames(1);
    // The reward is expected right after this call with no frame in between, so the callback runs
    // inside EarnReward.
    EXPECT_TRUE(rig.sdk.EarnReward());
    AdControlRefusal why;
    EXPECT_FALSE(rig.sdk.EarnReward(&why)) << "once per show";
    EXPECT_NE(why.reason.find("already"), std::string::npos) << why.reason;
    EXPECT_EQ(rewards, std::vector<std::string>{"50 gems"});
    EXPECT_TRUE(rig.sdk.AdOnScreen()) << "the video stays on screen after the reward";
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    EXPECT_EQ(rig.Notes().back(), "r closed");
    // The video earned its reward and was closed, so there is no show left that could be rewarded.
    EXPECT_FALSE(rig.sdk.EarnReward(&why)) << "nothing on screen";

    Handle<InterstitialAd> inter = rig.LoadedInterstitial("i");
    inter->Show();
    // No frame has passed since Show, yet the ad already counts as the one on screen. The refusal
    // therefore speaks of its format and not of an empty screen.
    EXPECT_FALSE(rig.sdk.EarnReward(&why));
    EXPECT_NE(why.reason.find("interstitial"), std::string::npos) << why.reason;
    EXPECT_EQ(rewards.size(), 1u);
}

TEST(AdsSdkShowTest, FailShowMakesTheAdJustAskedToShowFailToOpen) {
    Rig rig;
    Handle<InterstitialAd> ad = rig.LoadedInterstitial("i");
    rig.Watch(*ad.Get(), "i");
    AdControlRefusal why;
    EXPECT_FALSE(rig.sdk.FailShow(&why)) << "nothing was asked to show";
    ad->Show();
    // Called before a frame has passed, because only an ad that has not opened yet can be made to
    // fail.
    EXPECT_TRUE(rig.sdk.FailShow());
    EXPECT_FALSE(rig.sdk.AdOnScreen());
    rig.Frames(3);
    EXPECT_EQ(rig.Notes(), std::vector<std::string>{"i failed: The ad failed to open (simulated)."})
        << "its pending opening is dropped";
    // A failed opening uses the ad up, so the second half of the test has to load another.
    EXPECT_FALSE(ad->CanShowAd());

    Handle<InterstitialAd> next = rig.LoadedInterstitial("i");
    next->Show();
    rig.Frames(1);
    EXPECT_FALSE(rig.sdk.FailShow(&why)) << "an opened ad can no longer fail to open";
    EXPECT_NE(why.reason.find("opened"), std::string::npos) << why.reason;
    EXPECT_TRUE(rig.sdk.AdOnScreen());
}

TEST(AdsSdkShowTest, AnAdThatCannotBeShownFailsToOpenOnALaterFrame) {
    struct Case {
        const char* name;
        std::string expected;
    };
    // Three reasons why Show is refused, each with a piece of the message expected for it. The
    // whole text is not compared, only that it contains this piece.
    for (const Case& c : {Case{"already shown", "already been shown"}, Case{"stale", "expired"},
                          Case{"another on screen", "Another full-screen ad"}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Loaded in all three cases but shown only in the last, where it takes the screen.
        Handle<InterstitialAd> other = rig.LoadedInterstitial("other");
        Handle<InterstitialAd> ad = rig.LoadedInterstitial("i");
        const std::string name = c.name;
        if (name == "already shown") {
            ad->Show();
            rig.sdk.CloseShownAd();
        } else if (name == "stale") {
            EXPECT_EQ(rig.sdk.MarkStale("i"), 1);
        } else {
            other->Show();
        }
        EXPECT_EQ(ad->CanShowAd(), name == "another on screen") << "the ad itself is fine; the screen is taken";
        std::vector<std::string> failures;
        // Added after the setup, so that the first, successful show in the case "already shown" is
        // not recorded as one of the results.
        ad->onAdFullScreenContentFailed += [&](const AdError& e) { failures.push_back(e.message); };
        ad->onAdFullScreenContentOpened += [&] { failures.push_back("opened"); };
        // Show does not report the refusal to its caller. The ad takes the same path as a
        // successful show, and the failure arrives as an event on the next frame.
        ad->Show();
        EXPECT_TRUE(failures.empty());
        rig.Frames(1);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.expected), std::string::npos) << failures[0];
        // The refused show must not disturb the ad that holds the screen, nor put the refused one
        // there.
        EXPECT_EQ(rig.sdk.AdOnScreen(), name == "another on screen");
        if (rig.sdk.AdOnScreen()) {
            EXPECT_EQ(rig.sdk.ShownAd().Get(), other.Get());
        }
    }
}

TEST(AdsSdkShowTest, MarkStaleByUnitOrFormatAffectsOnlyTheAdsLoadedNow) {
    Rig rig;
    // Two ads of the same unit may be loaded at once, and marking the unit must reach both.
    Handle<InterstitialAd> a1 = rig.LoadedInterstitial("a");
    Handle<InterstitialAd> a2 = rig.LoadedInterstitial("a");
    Handle<InterstitialAd> b = rig.LoadedInterstitial("b");
    // A rewarded ad under the same unit name: a unit is matched whatever the format, so it counts
    // among the three below.
    Handle<RewardedAd> r = rig.LoadedRewarded("a");
    BannerView* view = rig.sdk.CreateBannerView("a", AdSize::Banner(), AdPosition::TopRight);
    view->LoadAd(AdRequest{});
    rig.Advance(1);

    EXPECT_EQ(rig.sdk.MarkStale("a"), 3) << "both interstitials and the rewarded ad of unit a";
    EXPECT_FALSE(a1->CanShowAd());
    EXPECT_FALSE(a2->CanShowAd());
    EXPECT_FALSE(r->CanShowAd());
    EXPECT_TRUE(b->CanShowAd());
    EXPECT_TRUE(view->HasAd()) << "banner views are not affected";
    EXPECT_EQ(rig.sdk.MarkStale("a"), 0) << "already stale";

    Handle<InterstitialAd> fresh = rig.LoadedInterstitial("a");
    EXPECT_TRUE(fresh->CanShowAd()) << "a later load is fresh";
    // Counts only ads that become stale through this call: b and fresh. The two older
    // interstitials were stale already and are not counted again.
    EXPECT_EQ(rig.sdk.MarkStale("interstitial"), 2);
    EXPECT_FALSE(b->CanShowAd());
    EXPECT_FALSE(fresh->CanShowAd());
}

// ---- the frequency cap --------------------------------------------------------------------------

TEST(AdsSdkCapTest, QuietTimeAndGapForbidInterstitialsAndAppOpensTogetherButNeverRewardedAds) {
    Rig rig;
    // The first number is the gap between ads and the second the quiet time after the first start,
    // as the shifts below show: loads fill once the clock has moved by 30, and an interstitial
    // opens again after 55 + 5 = 60.
    rig.sdk.SetFrequencyCap(FrequencyCap{60, 30});
    // Loads one ad of the format, waits and tells whether it came. A load refused by the cap looks
    // like an ordinary missing fill and carries the same code.
    const auto loadsFill = [&](AdFormat format) {
        std::optional<bool> filled;
        // Generic in its first parameter because the three formats hand over different ad types.
        const auto note = [&](auto* ad, const std::optional<AdError>& error) {
            filled = ad != nullptr;
            if (error) {
                EXPECT_EQ(error->code, AdsSdk::kNoFillCode);
            }
        };
        if (format == AdFormat::Interstitial) rig.sdk.LoadInterstitialAd("i", AdRequest{}, note);
        if (format == AdFormat::AppOpen) rig.sdk.LoadAppOpenAd("o", AdRequest{}, note);
        if (format == AdFormat::Rewarded) rig.sdk.LoadRewardedAd("r", AdRequest{}, note);
        rig.Advance(rig.sdk.Latency());
        EXPECT_TRUE(filled.has_value());
        // Falls back to false when no result came; the expectation above has then already failed
        // the test.
        return filled.value_or(false);
    };
    EXPECT_FALSE(loadsFill(AdFormat::Interstitial)) << "before the network's first start";
    rig.sdk.Initialize(nullptr);
    EXPECT_EQ(rig.store.GetString(AdsSdk::kFirstStartKey), "1767268800") << "noon of the device's first day";
    EXPECT_FALSE(loadsFill(AdFormat::Interstitial)) << "in the quiet time";
    EXPECT_FALSE(loadsFill(AdFormat::AppOpen));
    EXPECT_TRUE(loadsFill(AdFormat::Rewarded)) << "rewarded videos are exempt";

    // Ends the quiet time. The clock of the device is moved, not the engine's frames.
    rig.device.ShiftClock(30);
    // The ads needed later are all loaded before the first one opens, because from then on the cap
    // forbids both formats.
    Handle<InterstitialAd> first = rig.LoadedInterstitial("i");
    Handle<InterstitialAd> second = rig.LoadedInterstitial("i");
    Handle<AppOpenAd> appOpen;
    rig.sdk.LoadAppOpenAd("o", AdRequest{}, [&](AppOpenAd* ad, auto) { appOpen = ad; });
    rig.Advance(rig.sdk.Latency());
    ASSERT_FALSE(appOpen.Empty());
    rig.Watch(*second.Get(), "second");
    rig.Watch(*appOpen.Get(), "appopen");

    first->Show();
    rig.Frames(1);
    ASSERT_TRUE(rig.sdk.AdOnScreenOpened());
    // Closed at once, so that what stops the next two shows is the gap and not an ad on the
    // screen.
    rig.sdk.CloseShownAd();
    EXPECT_TRUE(rig.sdk.CapForbids(AdFormat::Interstitial));
    EXPECT_TRUE(rig.sdk.CapForbids(AdFormat::AppOpen)) << "the two formats share the gap";
    EXPECT_FALSE(rig.sdk.CapForbids(AdFormat::Rewarded));
    // Both ask within one frame, and both failures come on the next in the order of asking. The
    // app-open ad fails because of the interstitial shown before it.
    appOpen->Show();
    second->Show();
    rig.Frames(1);
    EXPECT_EQ(rig.Notes(),
              (std::vector<std::string>{"appopen failed: The network's frequency cap allows no full-screen ad yet.",
                                        "second failed: The network's frequency cap allows no full-screen ad yet."}));
    EXPECT_FALSE(rig.sdk.AdOnScreen());
    EXPECT_TRUE(second->CanShowAd()) << "the cap does not use the ad up";

    Handle<RewardedAd> video = rig.LoadedRewarded("r");
    video->Show(nullptr);
    rig.Frames(1);
    EXPECT_TRUE(rig.sdk.AdOnScreenOpened()) << "a rewarded video opens in the gap";
    rig.sdk.CloseShownAd();

    // 55 of the 60 have passed since the interstitial. Had the rewarded video started the gap
    // anew, the shift of 5 below would not be enough either.
    rig.device.ShiftClock(55);
    EXPECT_TRUE(rig.sdk.CapForbids(AdFormat::Interstitial)) << "the rewarded video did not restart the gap, nor end it";
    rig.device.ShiftClock(5);
    // The ad refused earlier is shown again without a new load, since the cap did not use it up.
    second->Show();
    rig.Frames(1);
    EXPECT_TRUE(rig.sdk.AdOnScreenOpened()) << "the same ad opens once the gap has passed";
}

TEST(AdsSdkCapTest, TheNetworkRemembersItsFirstStartAndIgnoresAClockSetBack) {
    Rig rig;
    // No gap and a quiet time of 100, so that the quiet time alone decides the answers below.
    rig.sdk.SetFrequencyCap(FrequencyCap{0, 100});
    rig.sdk.Initialize(nullptr);
    const std::string firstStart = rig.store.GetString(AdsSdk::kFirstStartKey);
    rig.device.ShiftClock(99);
    // A launch starts a new run of the SDK, but the store is kept, and the first start is read
    // from there.
    rig.engine.Launch();  // a later run of the app on the same device
    rig.sdk.Initialize(nullptr);
    EXPECT_EQ(rig.store.GetString(AdsSdk::kFirstStartKey), firstStart);
    EXPECT_TRUE(rig.sdk.CapForbids(AdFormat::Interstitial));
    // 99 + 1 reaches 100 counted from the first run. Had the second Initialize written a new
    // start, the cap would still forbid here.
    rig.device.ShiftClock(1);
    EXPECT_FALSE(rig.sdk.CapForbids(AdFormat::Interstitial)) << "the quiet time runs from the first start only";

    // Now lies before the stored first start, so the time passed is negative. Comparing it plainly
    // with 100 would forbid ads until the clock caught up.
    rig.device.ShiftClock(-1000);
    EXPECT_FALSE(rig.sdk.CapForbids(AdFormat::Interstitial)) << "a clock set back forbids nothing";
    // Text that is not a number. It is treated like a missing entry, and before a first start the
    // cap forbids.
    rig.store.SetString(AdsSdk::kFirstStartKey, "noon");
    EXPECT_TRUE(rig.sdk.CapForbids(AdFormat::Interstitial)) << "an unreadable memory counts as not started";

    rig.sdk.SetFrequencyCap(std::nullopt);
    EXPECT_FALSE(rig.sdk.CapForbids(AdFormat::Interstitial));
    // A rig of its own, because the first one's store already holds the key.
    Rig uncapped;
    uncapped.sdk.Initialize(nullptr);
    EXPECT_FALSE(uncapped.store.HasKey(AdsSdk::kFirstStartKey)) << "without a cap the network writes nothing";
}

// ---- banner views -----------------------------------------------------------------------------------

TEST(AdsSdkBannerTest, ViewLoadsShowsHidesAndKeepsItsAdThroughHiding) {
    Rig rig;
    BannerView* raw = rig.sdk.CreateBannerView("b", AdSize::MediumRectangle(), AdPosition::BottomLeft);
    // The handle is used from here on in place of the raw pointer, so that a destroyed view would
    // read as empty.
    const Handle<BannerView> view(raw);
    EXPECT_EQ(view->Size(), AdSize::MediumRectangle());
    EXPECT_EQ(view->Position(), AdPosition::BottomLeft);
    EXPECT_FALSE(view->HasAd());
    EXPECT_TRUE(view->ResponseInfo().empty());
    std::vector<std::string> results;
    view->onBannerAdLoaded += [&] { results.push_back("loaded " + view->ResponseInfo()); };
    view->onBannerAdLoadFailed += [&](const AdError& e) { results.push_back("failed " + e.message); };

    view->LoadAd(AdRequest{});
    // Hidden while the load is still waiting, to show that the result neither depends on the view
    // being visible nor makes it visible.
    view->Hide();
    EXPECT_FALSE(view->IsVisible());
    // 29 frames are just short of the default latency of 0.5 s; the next one completes it.
    rig.Frames(29);
    EXPECT_TRUE(results.empty());
    rig.Frames(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "loaded " + view->ResponseInfo());
    EXPECT_FALSE(view->ResponseInfo().empty());
    EXPECT_TRUE(view->HasAd());
    EXPECT_FALSE(view->IsVisible()) << "a load does not show a hidden view";
    view->Show();
    EXPECT_TRUE(view->IsVisible());
    view->Hide();
    EXPECT_TRUE(view->HasAd());

    // Switched off after a successful load, so the same view now gets its failure event and not a
    // second loaded one.
    rig.sdk.SetFill("b", false);
    view->LoadAd(AdRequest{});
    rig.Advance(0.5);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], "failed No fill.");
    // Long enough to notice a refresh that nobody asked for, since a reload would add a result.
    rig.Advance(60);
    EXPECT_EQ(results.size(), 2u) << "refresh is off by default";
}

TEST(AdsSdkBannerTest, RefreshReloadsALoadedViewWithoutAnAdEventUntilItIsDestroyed) {
    Rig rig;
    // The interval counts from a result and not from the request: the first result comes at 0.5 s,
    // the reload starts at 10.5 s and its result comes at 11 s.
    rig.sdk.SetBannerRefresh(10);
    BannerView* view = rig.sdk.CreateBannerView("b", AdSize::Banner(), AdPosition::TopRight);
    int loaded = 0;
    view->onBannerAdLoaded += [&] { ++loaded; };
    view->LoadAd(AdRequest{});
    rig.Advance(0.5);
    EXPECT_EQ(loaded, 1);
    // Now at 10.5 s: the reload has been requested but its latency has not passed.
    rig.Advance(10.0);
    EXPECT_EQ(loaded, 1);
    rig.Advance(0.5);
    EXPECT_EQ(loaded, 2) << "10 s after the result plus the latency";
    // From 11 s to 21.5 s, again 10 s of waiting plus 0.5 s of latency.
    rig.Advance(10.5);
    EXPECT_EQ(loaded, 3);
    const auto events = rig.AdEvents();
    // Only the game's own LoadAd raises the event. The two refreshes loaded ads without one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "banner load b"), 1);
    view->Destroy();
    // The next refresh was waiting as pending work and must go with the view, or it would reload a
    // view that no longer exists.
    EXPECT_EQ(rig.sdk.PendingCount(), 0u);
    rig.Advance(30);
    EXPECT_EQ(loaded, 3);
}

// ---- destroyed objects --------------------------------------------------------------------------

TEST(AdsSdkDestroyTest, DestroyedBannerReadsEmptyAndItsPendingResultNeverRuns) {
    Rig rig;
    // Shared and captured by value, so the use count tells later whether the handlers holding it
    // were really freed.
    auto counter = std::make_shared<int>(0);
    BannerView* view = rig.sdk.CreateBannerView("b", AdSize::Banner(), AdPosition::TopRight);
    const Handle<BannerView> handle(view);
    view->onBannerAdLoaded += [counter] { ++*counter; };
    view->onBannerAdLoadFailed += [counter](const AdError&) { ++*counter; };
    view->LoadAd(AdRequest{});
    // A second load does not replace the first: both wait, and destroying the view must drop both.
    view->LoadAd(AdRequest{});
    EXPECT_EQ(rig.sdk.PendingCount(), 2u);
    view->Destroy();
    EXPECT_TRUE(handle.Empty());
    EXPECT_EQ(rig.sdk.BannerViewCount(), 0u);
    EXPECT_EQ(rig.sdk.PendingCount(), 0u);
    rig.Advance(2);
    EXPECT_EQ(*counter, 0);
    EXPECT_EQ(counter.use_count(), 1) << "the view's handlers were freed with it";
}

TEST(AdsSdkDestroyTest, AdDestroyedInItsOpenedHandlerRaisesNothingMoreAndStillLeavesTheScreen) {
    // The app-open pattern: the opened handler destroys the ad on screen and loads the next one.
    Rig rig;
    Handle<AppOpenAd> ad;
    rig.sdk.LoadAppOpenAd("a", AdRequest{}, [&](AppOpenAd* a, auto) { ad = a; });
    rig.Advance(0.5);
    ASSERT_FALSE(ad.Empty());
    // Watch comes first, so its opened note is written before the handler below destroys the ad.
    rig.Watch(*ad.Get(), "a");
    ad->onAdFullScreenContentOpened += [&] {
        // Destroys the ad while its own event is being raised. The SDK must check after each
        // handler whether the ad still lives before it runs the next handler or event.
        ad->Destroy();
        rig.Note("destroyed");
    };
    ad->onAdFullScreenContentOpened += [&] { rig.Note("second opened handler"); };
    ad->Show();
    rig.Frames(1);
    EXPECT_TRUE(ad.Empty());
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"a opened", "destroyed"}))
        << "neither the later opened handler nor impression or paid run for a destroyed ad";
    EXPECT_TRUE(rig.sdk.AdOnScreen()) << "the player still sees it";
    // The screen stays taken although the ad object is gone: the SDK keeps the two apart, and the
    // shown ad reads as an empty handle.
    EXPECT_TRUE(rig.sdk.ShownAd().Empty());
    // The player's closing still succeeds and frees the screen, but there is no object left to
    // raise an event on.
    EXPECT_TRUE(rig.sdk.CloseShownAd());
    EXPECT_EQ(rig.Notes().size(), 2u) << "no closed event for a destroyed ad";
    EXPECT_EQ(rig.sdk.LiveAdCount(), 0u);
}

TEST(AdsSdkDestroyTest, DestroyBeforeAPendingEventDropsIt) {
    // Destroyed between the show and its opening; destroyed with a pending failed-to-open;
    // a rewarded ad destroyed on screen before the reward.
    for (const char* name : {"opening", "failure", "reward"}) {
        SCOPED_TRACE(name);
        Rig rig;
        auto counter = std::make_shared<int>(0);
        const std::string n = name;
        Handle<FullScreenAd> ad;
        // Holds a copy of the counter of its own in all three cases, which explains the expected
        // use count of 2 at the end.
        std::function<void(const Reward&)> onReward = [counter](const Reward&) { ++*counter; };
        if (n == "reward") {
            Handle<RewardedAd> r = rig.LoadedRewarded("r");
            ad = r;
            r->onAdFullScreenContentOpened += [counter] { ++*counter; };
            r->Show(onReward);
            rig.Frames(1);
            EXPECT_EQ(*counter, 1);
            r->Destroy();
            // Earning succeeds because the video is still on screen and the player did watch it;
            // only the callback is dropped.
            EXPECT_TRUE(rig.sdk.EarnReward());
            EXPECT_EQ(*counter, 1) << "the reward callback of a destroyed ad does not run";
            continue;
        }
        Handle<InterstitialAd> i = rig.LoadedInterstitial("i");
        ad = i;
        i->onAdFullScreenContentOpened += [counter] { ++*counter; };
        i->onAdImpressionRecorded += [counter] { ++*counter; };
        i->onAdFullScreenContentFailed += [counter](const AdError&) { ++*counter; };
        i->onAdFullScreenContentClosed += [counter] { ++*counter; };
        if (n == "failure") {
            // A stale ad makes the Show below prepare a failure for the next frame instead of an
            // opening.
            rig.sdk.MarkStale("i");
        }
        i->Show();
        // No frame lies between Show and Destroy, so the event is still pending when its ad goes.
        i->Destroy();
        EXPECT_TRUE(ad.Empty());
        rig.Frames(2);
        // In the opening case the screen may still be taken. Closing it checks that no closed
        // event reaches the destroyed ad.
        if (rig.sdk.AdOnScreen()) rig.sdk.CloseShownAd();
        EXPECT_EQ(*counter, 0);
        EXPECT_EQ(counter.use_count(), 2) << "only `onReward` and this test still hold it";
    }
}

// ---- order of delivery ----------------------------------------------------------------------------

TEST(AdsSdkOrderTest, ResultsComeByDueTimeThenByRequestOrder) {
    Rig rig;
    // The unit is captured by value because the result arrives after this lambda has returned and
    // its parameter is gone.
    const auto inter = [&](const std::string& unit) {
        rig.sdk.LoadInterstitialAd(unit, AdRequest{}, [&rig, unit](InterstitialAd*, auto) { rig.Note(unit); });
    };
    // The latency is fixed when a load is requested: "slow" stays due at 1 s although the setting
    // is lowered straight after. The other four are due at 0.5 s and come in the order they were
    // asked for, whatever their format.
    rig.sdk.SetLatency(1.0);
    inter("slow");
    rig.sdk.SetLatency(0.5);
    inter("i-first");
    rig.sdk.LoadRewardedAd("r-second", AdRequest{}, [&](RewardedAd*, auto) { rig.Note("r-second"); });
    BannerView* v = rig.sdk.CreateBannerView("b-third", AdSize::Banner(), AdPosition::TopRight);
    v->onBannerAdLoaded += [&] { rig.Note("b-third"); };
    v->LoadAd(AdRequest{});
    rig.sdk.LoadAppOpenAd("a-fourth", AdRequest{}, [&](AppOpenAd*, auto) { rig.Note("a-fourth"); });
    rig.Advance(2.0);  // a single Tick would see them all due; none is
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"i-first", "r-second", "b-third", "a-fourth", "slow"}));
}

TEST(AdsSdkOrderTest, AllDueInOneTickAreSortedAndWhatTheyAskForWaitsForALaterTick) {
    Rig rig;
    // x is requested first and due at 0.3 s, y second and due at 0.1 s, so the order of requests
    // and the order of due times disagree.
    rig.sdk.SetLatency(0.3);
    rig.sdk.LoadInterstitialAd("late-request-early-due", AdRequest{}, [&](InterstitialAd*, auto) { rig.Note("x"); });
    rig.sdk.SetLatency(0.1);
    rig.sdk.LoadInterstitialAd("y", AdRequest{}, [&](InterstitialAd*, auto) {
        rig.Note("y");
        // With no latency z is due at the very moment it is requested, inside the Tick that is
        // delivering y.
        rig.sdk.SetLatency(0);
        rig.sdk.LoadInterstitialAd("z", AdRequest{}, [&](InterstitialAd*, auto) { rig.Note("z"); });
    });
    rig.engine.Step(1.0);  // one long frame: both are due at the next Tick
    rig.sdk.Tick();
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"y", "x"}));
    // No step is needed, since z is already due. Had the first Tick gone on to deliver work added
    // during it, a callback that keeps loading with no latency would never let it end.
    rig.sdk.Tick();
    EXPECT_EQ(rig.Notes(), (std::vector<std::string>{"y", "x", "z"}));
}

// ---- application runs -------------------------------------------------------------------------

TEST(AdsSdkRunTest, ALaunchDropsTheLastRunsObjectsAndPendingWorkButKeepsTheSettings) {
    // Sets three things that must survive the launch and leaves three objects or loads that must
    // not: a video on screen, a banner with a pending result and an interstitial load.
    Rig rig;
    rig.sdk.SetFill("interstitial", false);
    rig.sdk.SetLatency(2);
    rig.sdk.SetInitMode(AdInitMode::Never);
    // Switching interstitials off does not touch rewarded ads, so this load still fills; the
    // helper waits the 2 s set above.
    Handle<RewardedAd> video = rig.LoadedRewarded("r");
    video->Show(nullptr);
    BannerView* view = rig.sdk.CreateBannerView("b", AdSize::Banner(), AdPosition::TopRight);
    const Handle<BannerView> viewHandle(view);
    int calls = 0;
    view->onBannerAdLoaded += [&] { ++calls; };
    view->LoadAd(AdRequest{});
    rig.sdk.LoadInterstitialAd("i", AdRequest{}, [&](InterstitialAd*, auto) { ++calls; });

    rig.engine.Launch();
    EXPECT_TRUE(video.Empty());
    EXPECT_TRUE(viewHandle.Empty());
    EXPECT_FALSE(rig.sdk.AdOnScreen());
    EXPECT_EQ(rig.sdk.PendingCount(), 0u);
    // Longer than the latency of 2 s, so a load left over from the last run would have reached the
    // counter by now.
    rig.Advance(5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(rig.sdk.Fills(AdFormat::Interstitial, "i"));
    EXPECT_EQ(rig.sdk.Latency(), 2.0);
    EXPECT_EQ(rig.sdk.InitMode(), AdInitMode::Never);
}

TEST(AdsSdkRunTest, TheSdkWithdrawsFromTheEngineWhenItGoes) {
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 1};
    {
        // Lives in an inner scope so that it is destroyed while the engine goes on, the reverse of
        // the order in Rig.
        AdsSdk sdk{engine};
        engine.ProvideService(&sdk);
        sdk.RaiseAdEventsOnMainThread(true);
        EXPECT_EQ(engine.GetService<AdsSdk>(), &sdk);
        EXPECT_TRUE(sdk.EventsOnMainThread());
    }
    // The destructor must take the service back, or the engine would hand out a pointer to a
    // destroyed object.
    EXPECT_EQ(engine.GetService<AdsSdk>(), nullptr);
    engine.SetBuildList({SceneDef{"Empty", [](Engine&, Scene&) {}}});
    engine.Launch();  // the gone SDK's launch reset must not run
}

}  // namespace
}  // namespace th
