// The rewarded video, the video coin offer and the app-open advertisement on a hand-built scene
// with the simulated ad network: loads, shows, rewards, reloads, retries and their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/ads/app_open_ad_manager.h"
#include "game/ads/rewarded.h"
#include "game/ads/video_coin_offer.h"
#include "game/progress/keys.h"
#include "sdk/ads_sdk.h"

namespace th {
namespace {

// Both identifiers are written into the formats after launch, and the expected event lines are
// built from them. A load with any other identifier therefore misses the load counters below.
constexpr const char* kLiveRewarded = "live/rewarded";
constexpr const char* kLiveAppOpen = "live/appopen";
// One step is a sixtieth of a second, so tests can state waits in seconds and still move a
// boundary by single frames, as in a wait of 3 - 2 * kFrame seconds, which is 178 frames.
constexpr double kFrame = 1.0 / 60.0;

// Counts its calls; `everHit` counts across every instance, so a call into a destroyed one shows.
class Counter : public Component {
    TH_COMPONENT(Counter)
public:
    // Static so that a test can read it after the instance it counted for has been destroyed. It
    // is zeroed once per test, not once per Launch, while `hits` starts at zero in each new
    // instance.
    static inline int everHit = 0;
    int hits = 0;
    void Hit() {
        ++hits;
        ++everHit;
    }
};
TH_DEFINE_COMPONENT(Counter)

class AdsScene : public ::testing::Test {
protected:
    // Each engine event becomes one string: its kind, a space, then its text. The expected strings
    // in the tests are written in that joined form, and the vector keeps the order in which the
    // events were raised, which lets a test check a sequence such as destroy, log, load.
    void SetUp() override {
        engine.SetEventSink(
            [this](const EngineEvent& e) { events.push_back(std::string(e.kind) + " " + std::string(e.text)); });
        Counter::everHit = 0;
    }

    // Builds the façade's object with the rewarded and app-open formats, the coin offer with its
    // two hidden panels, and a counter; runs the first frame (the components start in it).
    void Launch(bool testAds = false) {
        // The build function fills the fixture's raw pointers, and they are used as soon as
        // engine.Launch returns. A test that calls Launch again gets new components and new
        // pointers; the store, the fill settings and the recorded events carry over unless the
        // test resets them.
        engine.SetBuildList({SceneDef{"Test", [this](Engine& e, Scene&) {
                                          GameObject& ads = e.CreateObject("Ads");
                                          rewarded = &ads.AddComponent<AdmobRewarded>();
                                          appOpen = &ads.AddComponent<AppOpenAdManager>();
                                          ads.AddComponent<AdsManager>();

                                          GameObject& offerObject = e.CreateObject("Offer");
                                          offer = &offerObject.AddComponent<VideoCoinOffer>();
                                          GameObject& rewardPanel = e.CreateObject("RewardPanel");
                                          // Both panels start hidden, so a later ActiveSelf() of
                                          // true can only come from the offer showing one.
                                          rewardPanel.SetActive(false);
                                          GameObject& notAvailable = e.CreateObject("NotAvailable");
                                          notAvailable.SetActive(false);
                                          offer->RewardPenal = Handle<GameObject>(&rewardPanel);
                                          offer->adnotavailable = Handle<GameObject>(&notAvailable);

                                          GameObject& counters = e.CreateObject("Counters");
                                          // Both counters sit on one object, so destroying that
                                          // object through either pointer removes both.
                                          reward = &counters.AddComponent<Counter>();
                                          notAvailableCalls = &counters.AddComponent<Counter>();
                                      }}});
        engine.ProvideService(sdk.get());
        engine.Launch("Test");
        // The objects are awake (the façade has copied its own identifiers in); the formats start
        // in the first frame, with the identifiers set here.
        rewarded->rewardedId = kLiveRewarded;
        // The flags and identifiers must be in place before the frame below, because the first
        // loads start in that frame and choose their unit from these values.
        rewarded->TestAds = testAds;
        appOpen->APP_OpenUnitID = kLiveAppOpen;
        appOpen->TestAds = testAds;
        Frames(1);
    }
    // The game frame runs first and the simulated network is ticked after it. A load or show begun
    // during a frame can have its result delivered only by a Tick, so a test that shows an
    // advertisement needs Frames(1) before its opening, impression and paid lines appear.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kFrame);
            sdk->Tick();
        }
    }
    // Adding 0.5 before the cast rounds to the nearest frame. Without it, a product that floating
    // point leaves just under a whole number would lose a frame; with it, 0.2 seconds is 12 frames
    // and 2 * kFrame is exactly 2.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    // Matches whole lines over everything recorded since the last clear, including earlier passes
    // of a loop. Tests that loop without clearing compare against an earlier count, or use a line
    // that differs per case.
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(events.begin(), events.end(), line));
    }
    // rfind with position 0 can match only at the start of the string, so this is a starts-with
    // test and text further inside a line does not count.
    int CountPrefix(const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
    // The events from `mark` on that start with `prefix`, in order.
    std::vector<std::string> Since(size_t mark, const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (size_t i = mark; i < events.size(); ++i)
            if (events[i].rfind(prefix, 0) == 0) out.push_back(events[i]);
        return out;
    }
    // Counts loads of the live unit only; a launch with testAds on loads a different unit and
    // leaves this number alone.
    int RewardedLoads() const { return Count(std::string("ad rewarded load ") + kLiveRewarded); }
    int AppOpenLoads() const { return Count(std::string("ad appopen load ") + kLiveAppOpen); }
    // The callback is bound to the component, not to the fixture. Once the counter's object has
    // been destroyed, running the callback does nothing.
    Callback RewardCallback() { return BindCallback(*reward, &Counter::Hit); }
    Callback NotAvailableCallback() { return BindCallback(*notAvailableCalls, &Counter::Hit); }
    // Call this after Launch, whose frame starts the load, and with filling left on. The wait is
    // just the network's latency, so the flag has only now turned true when the test goes on.
    void LoadRewarded() {
        Seconds(AdsSdk::kDefaultLatencySeconds);
        ASSERT_TRUE(rewarded->adisLoaded);
    }
    GameObject& RewardPanel() const { return *offer->RewardPenal.Get(); }
    GameObject& NotAvailablePanel() const { return *offer->adnotavailable.Get(); }

    // Members are constructed in this order and destroyed in reverse. The device and the store
    // must come first because the engine is constructed from them and they have to outlive it.
    Device device;
    PreferenceStore store;
    Engine engine{device, store, 11};
    std::unique_ptr<AdsSdk> sdk = std::make_unique<AdsSdk>(engine);  // goes before the engine
    std::vector<std::string> events;
    // Plain pointers do not become null when their object is destroyed. A test that destroys one
    // of these objects must not use the pointer after the frame that removes it.
    AdmobRewarded* rewarded = nullptr;
    AppOpenAdManager* appOpen = nullptr;
    VideoCoinOffer* offer = nullptr;
    Counter* reward = nullptr;
    Counter* notAvailableCalls = nullptr;
};

// ---- the rewarded video ------------------------------------------------------------------------

using RewardedVideo = AdsScene;

// Brackets the completion between two checks: the load begins in Launch's single frame, the flag
// is still false two frames short of the latency, and it is true once those two frames have run.
TEST_F(RewardedVideo, StartLoadsFromTheLiveOrTheTestIdentifierAndIsReadyOnlyOnceLoaded) {
    struct Case {
        bool testAds;
        std::string unit;
    };
    for (const Case& c : {Case{false, kLiveRewarded}, Case{true, std::string(AdsSdk::kTestRewardedId)}}) {
        SCOPED_TRACE(c.unit);
        // Clearing here makes the counts of one below apply to this pass alone.
        events.clear();
        Launch(c.testAds);
        EXPECT_EQ(Since(0, "log Loading the rewarded ad."), std::vector<std::string>{"log Loading the rewarded ad."});
        EXPECT_EQ(Count("ad rewarded load " + c.unit), 1);
        EXPECT_FALSE(rewarded->adisLoaded);
        EXPECT_FALSE(rewarded->rewardedAd);
        Seconds(AdsSdk::kDefaultLatencySeconds - 2 * kFrame);
        EXPECT_FALSE(rewarded->adisLoaded) << "the load has not completed yet";
        Seconds(2 * kFrame);
        ASSERT_TRUE(rewarded->adisLoaded);
        RewardedAd* ad = rewarded->rewardedAd.Get();
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->AdUnitId(), c.unit);
        EXPECT_EQ(Count("log Rewarded ad loaded with response : " + ad->ResponseInfo()), 1);
        // A count of one matters because a second attachment would make each later event log twice
        // and, on a close, ask for two loads.
        EXPECT_EQ(ad->onAdFullScreenContentClosed.HandlerCount(), 1u) << "handlers are attached once";
        EXPECT_EQ(ad->onAdPaid.HandlerCount(), 1u);
    }
}

// Follows the retry on a clock of its own. The load starts in the first frame and fails at about
// 0.52 s, so the retry is due at about 30.52 s. The first long wait ends at about 30.32 s with one
// load, and 0.4 s more reaches 30.72 s with two.
TEST_F(RewardedVideo, AFailedLoadIsLoggedAndTriedAgainThirtySecondsLater) {
    sdk->SetFill("rewarded", false);
    Launch();
    Seconds(1);
    EXPECT_FALSE(rewarded->adisLoaded);
    EXPECT_FALSE(rewarded->rewardedAd);
    EXPECT_EQ(Count("error Rewarded ad failed to load an ad with error : No fill."), 1);
    EXPECT_EQ(Count("log Rewarded ad: loading again in 30 seconds."), 1);
    EXPECT_TRUE(rewarded->IsInvoking("RequestRewardedVideoAd"));
    // The load failed half a second after the start: its retry comes 30 seconds after that.
    Seconds(AdmobRewarded::kRetrySeconds - 0.7);
    EXPECT_EQ(RewardedLoads(), 1);
    Seconds(0.4);
    EXPECT_EQ(RewardedLoads(), 2) << "the retry, 30 seconds after the failure";
    Seconds(1);
    EXPECT_EQ(RewardedLoads(), 2);
    EXPECT_EQ(Count("log Rewarded ad: loading again in 30 seconds."), 2) << "it failed again";
    // The second failure came at about 31.02 s, so the third load starts at about 61.02 s and
    // completes half a second later. The wait below ends at about 61.72 s, late enough to see it
    // loaded.
    sdk->SetFill("rewarded", true);  // the network recovers
    Seconds(AdmobRewarded::kRetrySeconds);
    EXPECT_EQ(RewardedLoads(), 3);
    EXPECT_TRUE(rewarded->adisLoaded);
    EXPECT_FALSE(rewarded->IsInvoking("RequestRewardedVideoAd"));
    // Ten retry intervals pass here. A retry left scheduled after the success would show up as a
    // fourth load.
    Seconds(300);
    EXPECT_EQ(RewardedLoads(), 3) << "a loaded video is not loaded again";
}

TEST_F(RewardedVideo, ALoadAskedForWhileARetryIsPendingReplacesTheRetry) {
    sdk->SetFill("rewarded", false);
    Launch();
    Seconds(1);
    ASSERT_TRUE(rewarded->IsInvoking("RequestRewardedVideoAd"));
    sdk->SetFill("rewarded", true);
    // Asking for a load cancels the scheduled one. The total of two at the end is the failed first
    // load plus this one; had the old retry survived, it would have fired during the 30 second
    // wait and made three.
    rewarded->ShowRewardedVideo({}, {});  // nothing to show: it asks for a load at once
    EXPECT_FALSE(rewarded->IsInvoking("RequestRewardedVideoAd"));
    Seconds(1);
    EXPECT_TRUE(rewarded->adisLoaded);
    Seconds(AdmobRewarded::kRetrySeconds);
    EXPECT_EQ(RewardedLoads(), 2);
    EXPECT_TRUE(rewarded->adisLoaded);
}

TEST_F(RewardedVideo, WithoutAShowableVideoOnlyTheNotAvailableCallbackRunsAndALoadStarts) {
    struct Case {
        const char* name;
        bool withReward, withNotAvailable;
        bool stale;  // a loaded video the network no longer shows, instead of an empty slot
    };
    // There are two ways to have nothing to show. An empty slot comes from a load that failed, and
    // a stale video is one the flag still calls loaded but the network refuses. Only the stale
    // case has something to release, so only there does a destroy line precede the load.
    for (const Case& c : {Case{"neither callback, empty slot", false, false, false},
                          Case{"both callbacks, empty slot", true, true, false},
                          Case{"not-available only, stale video", false, true, true},
                          Case{"both callbacks, stale video", true, true, true}}) {
        SCOPED_TRACE(c.name);
        sdk->ClearFill();
        if (!c.stale) sdk->SetFill("rewarded", false);
        Launch();
        Seconds(1);
        if (c.stale) {
            ASSERT_TRUE(rewarded->adisLoaded);
            ASSERT_EQ(sdk->MarkStale("rewarded"), 1);
        }
        // Both the mark and the call count are taken just before the show, so the checks see what
        // happens inside the call itself, before any frame runs.
        const size_t mark = events.size();
        const int notAvailableBefore = notAvailableCalls->hits;
        rewarded->ShowRewardedVideo(c.withReward ? RewardCallback() : Callback{},
                                    c.withNotAvailable ? NotAvailableCallback() : Callback{});
        EXPECT_EQ(notAvailableCalls->hits, notAvailableBefore + (c.withNotAvailable ? 1 : 0)) << "inside the call";
        EXPECT_FALSE(rewarded->adisLoaded);
        std::vector<std::string> expected;
        if (c.stale) expected.push_back(std::string("ad rewarded destroy ") + kLiveRewarded);
        expected.push_back("log Loading the rewarded ad.");
        expected.push_back(std::string("ad rewarded load ") + kLiveRewarded);
        EXPECT_EQ(Since(mark), expected);
        EXPECT_EQ(Count(std::string("ad rewarded show ") + kLiveRewarded), 0);
        // Filling is restored after the new load was requested but before its latency has passed,
        // and the load succeeds. The outcome is therefore settled at completion, not at the
        // request.
        sdk->ClearFill();
        Seconds(1);
        EXPECT_TRUE(rewarded->adisLoaded) << "the new load fills";
        EXPECT_EQ(reward->hits, 0);
    }
}

TEST_F(RewardedVideo, TheRewardRunsOnceThenTheCloseReloadsAndTheFlagWaitsForTheNewVideo) {
    Launch();
    LoadRewarded();
    // A handle rather than a pointer, so that after the close it can be asked whether the video
    // was released, and compared with the slot to prove that the next video is a different object.
    const Handle<RewardedAd> shown = rewarded->rewardedAd;
    size_t mark = events.size();
    rewarded->ShowRewardedVideo(RewardCallback(), NotAvailableCallback());
    // One line only: the show call neither logs nor loads. The opened, impression and paid lines
    // wait for the next tick.
    EXPECT_EQ(Since(mark), std::vector<std::string>{std::string("ad rewarded show ") + kLiveRewarded});
    EXPECT_TRUE(rewarded->adisLoaded) << "stays true while the video is on screen";
    Frames(1);
    EXPECT_EQ(Since(mark, "log "),
              (std::vector<std::string>{"log Rewarded ad full screen content opened.",
                                        "log Rewarded ad recorded an impression.", "log Rewarded ad paid 30000 USD."}));
    EXPECT_EQ(reward->hits, 0) << "opening is not earning";

    ASSERT_TRUE(sdk->EarnReward());
    EXPECT_EQ(reward->hits, 1);
    EXPECT_FALSE(sdk->EarnReward()) << "the network reports one reward per show";
    EXPECT_TRUE(rewarded->adisLoaded);

    // A fresh mark isolates the close. Its order is log, release of the shown video, then the new
    // load, and the flag drops within the same call, so no caller can see it true with an empty
    // slot.
    mark = events.size();
    ASSERT_TRUE(sdk->CloseShownAd());
    EXPECT_EQ(Since(mark),
              (std::vector<std::string>{
                  "log Rewarded ad full screen content closed.", std::string("ad rewarded destroy ") + kLiveRewarded,
                  "log Loading the rewarded ad.", std::string("ad rewarded load ") + kLiveRewarded}));
    EXPECT_FALSE(rewarded->adisLoaded);
    EXPECT_TRUE(shown.Empty()) << "the shown video was released";
    EXPECT_FALSE(rewarded->rewardedAd);
    Seconds(AdsSdk::kDefaultLatencySeconds - 2 * kFrame);
    EXPECT_FALSE(rewarded->adisLoaded);
    Seconds(2 * kFrame);
    EXPECT_TRUE(rewarded->adisLoaded);
    EXPECT_FALSE(rewarded->rewardedAd == shown);
    EXPECT_EQ(reward->hits, 1);
    EXPECT_EQ(notAvailableCalls->hits, 0);
}

// A show can end without a reward in two ways, and both must lead to a new load without running
// either callback. The not-available callback is for a video that could not be offered at all, not
// for one that was shown and then failed.
TEST_F(RewardedVideo, ClosedEarlyOrFailedToOpenRunsNoCallbackAndReloads) {
    struct Case {
        const char* name;
        bool fail;
        std::string line;
    };
    for (const Case& c : {Case{"closed before the reward", false, "log Rewarded ad full screen content closed."},
                          Case{"failed to open", true,
                               "error Rewarded ad failed to open full screen content with error : The ad failed to "
                               "open (simulated)."}}) {
        SCOPED_TRACE(c.name);
        Launch();
        LoadRewarded();
        rewarded->ShowRewardedVideo(RewardCallback(), NotAvailableCallback());
        // Taken after the show, so the extra load is attributable to the ending. It also absorbs
        // the loads of the previous pass, since the events are not cleared.
        const int loads = RewardedLoads();
        if (c.fail) {
            // No frame has run since the show, so the failure arrives in place of the opening.
            ASSERT_TRUE(sdk->FailShow());
        } else {
            Frames(1);
            ASSERT_TRUE(sdk->CloseShownAd());
        }
        EXPECT_EQ(Count(c.line), 1);
        EXPECT_EQ(RewardedLoads(), loads + 1);
        EXPECT_FALSE(rewarded->adisLoaded);
        Seconds(1);
        EXPECT_TRUE(rewarded->adisLoaded);
        EXPECT_EQ(reward->hits, 0);
        EXPECT_EQ(notAvailableCalls->hits, 0);
    }
}

TEST_F(RewardedVideo, ClickAndPaidLinesCarryTheirTexts) {
    Launch();
    LoadRewarded();
    rewarded->ShowRewardedVideo({}, {});
    Frames(1);
    ASSERT_TRUE(sdk->ClickShownAd());
    EXPECT_EQ(Count("log Rewarded ad was clicked."), 1);
    // The handler table is called directly to pass in amounts the simulated network does not
    // supply here. The largest 64-bit value would be altered by a narrower or floating-point
    // conversion, and an empty currency leaves the space before the full stop.
    AdmobRewarded::kAdEvents.Paid(*rewarded, AdValue{std::numeric_limits<int64_t>::max(), "EUR"});
    EXPECT_EQ(Count("log Rewarded ad paid 9223372036854775807 EUR."), 1) << "the full 64-bit amount";
    AdmobRewarded::kAdEvents.Paid(*rewarded, AdValue{-7, ""});
    EXPECT_EQ(Count("log Rewarded ad paid -7 ."), 1);
}

TEST_F(RewardedVideo, CallbacksIntoDestroyedComponentsDoNothing) {
    Launch();
    LoadRewarded();
    // The reward's receiver goes before the reward.
    rewarded->ShowRewardedVideo(RewardCallback(), NotAvailableCallback());
    Frames(1);
    // The destruction takes effect in the following frame, so the frame must run before the reward
    // is earned. Afterwards `reward` may not be read, which is why the check goes through the
    // static count.
    engine.Destroy(reward->GetObject());
    Frames(1);
    ASSERT_TRUE(sdk->EarnReward());
    EXPECT_EQ(Counter::everHit, 0);
    ASSERT_TRUE(sdk->CloseShownAd());
    EXPECT_FALSE(rewarded->adisLoaded) << "the close still reloads";

    // The format itself goes while its load is pending and while its video is on screen.
    Seconds(1);
    ASSERT_TRUE(rewarded->adisLoaded);
    rewarded->ShowRewardedVideo({}, {});
    Frames(1);
    // The video is already on screen, so what follows the mark is the format's removal and the
    // late reward and close. A removed format must neither log nor ask for another load.
    const size_t mark = events.size();
    engine.Destroy(rewarded->GetObject());
    Frames(1);
    ASSERT_TRUE(sdk->EarnReward());
    ASSERT_TRUE(sdk->CloseShownAd());
    Seconds(1);
    EXPECT_EQ(Since(mark, "log Rewarded"), std::vector<std::string>{});
    EXPECT_EQ(Since(mark, "ad rewarded load"), std::vector<std::string>{});
}

// Launch's one frame has started the load, and the format is gone a frame later, well before the
// half-second latency ends. Neither the success line nor the failure line may appear when the
// result arrives.
TEST_F(RewardedVideo, ALoadCompletingAfterItsFormatIsGoneIsIgnored) {
    Launch();
    engine.Destroy(rewarded->GetObject());
    Frames(1);
    Seconds(1);
    EXPECT_EQ(CountPrefix("log Rewarded ad loaded"), 0);
    EXPECT_EQ(CountPrefix("error Rewarded"), 0);
}

// ---- the video coin offer ------------------------------------------------------------------------

using CoinOffer = AdsScene;

TEST_F(CoinOffer, StartRegistersTheOffer) {
    Launch();
    EXPECT_EQ(VideoCoinOffer::instance.Get(), offer);
}

// The offer checks the format's flag first and, finding it false, shows its panel without calling
// the format. That is why no load starts here, unlike a direct call to ShowRewardedVideo.
TEST_F(CoinOffer, WithNoVideoLoadedThePanelShowsForThreeSecondsAndNothingLoads) {
    sdk->SetFill("rewarded", false);
    Launch();
    Seconds(1);
    ASSERT_FALSE(rewarded->adisLoaded);
    const int loads = RewardedLoads();
    offer->WatchVideoForReward();
    EXPECT_TRUE(NotAvailablePanel().ActiveSelf());
    EXPECT_EQ(RewardedLoads(), loads) << "the offer does not call the format without a video";
    Seconds(3 - 2 * kFrame);
    EXPECT_TRUE(NotAvailablePanel().ActiveSelf());
    Seconds(2 * kFrame);
    EXPECT_FALSE(NotAvailablePanel().ActiveSelf());
    EXPECT_FALSE(RewardPanel().ActiveSelf());
    // The whole test runs for about 14 seconds. The failed first load has its own retry due at
    // about 30.5 s, so a much longer wait would raise the load count for a reason unrelated to the
    // offer.
    Seconds(10);
    EXPECT_EQ(RewardedLoads(), loads);
}

// At time scale zero the frames still run but game time stands still, so ten seconds of frames
// leave the panel's three seconds untouched. They are used up only after the scale returns to one.
TEST_F(CoinOffer, TheThreeSecondsAreGameTime) {
    sdk->SetFill("rewarded", false);
    Launch();
    Seconds(1);
    offer->WatchVideoForReward();
    engine.SetTimeScale(0);
    Seconds(10);
    EXPECT_TRUE(NotAvailablePanel().ActiveSelf()) << "a pause holds the panel";
    engine.SetTimeScale(1);
    Seconds(3);
    EXPECT_FALSE(NotAvailablePanel().ActiveSelf());
}

TEST_F(CoinOffer, AWatchedVideoPaysFiftyCoinsAndShowsTheRewardPanel) {
    store.SetInt(keys::Coins, 120);
    Launch();
    LoadRewarded();
    offer->WatchVideoForReward();
    EXPECT_EQ(Count(std::string("ad rewarded show ") + kLiveRewarded), 1);
    Frames(1);
    EXPECT_EQ(store.GetInt(keys::Coins), 120) << "nothing is paid before the reward";
    // The coins are written to the store inside this call, so 120 becomes 170 before the close.
    // The close must then leave the total alone.
    ASSERT_TRUE(sdk->EarnReward());
    EXPECT_EQ(store.GetInt(keys::Coins), 170);
    EXPECT_TRUE(RewardPanel().ActiveSelf());
    EXPECT_FALSE(NotAvailablePanel().ActiveSelf());
    ASSERT_TRUE(sdk->CloseShownAd());
    EXPECT_EQ(store.GetInt(keys::Coins), 170);
    EXPECT_TRUE(RewardPanel().ActiveSelf()) << "the panel's own control hides it";
}

// Runs each sequence from a total of 1000 and expects 1050 if a reward was earned and 1000 if not.
// Payment must not depend on the offer being alive: in the case that destroys it first, the reward
// still reaches the store, although there is no panel left to show.
TEST_F(CoinOffer, AnEarnedRewardPaysExactlyOnceInEveryOrderOfCallbacks) {
    enum class Step { Earn, Close, Fail, DestroyOffer };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int32_t paid;
    };
    for (const Case& c :
         {Case{"earn then close", {Step::Earn, Step::Close}, 50}, Case{"close without earning", {Step::Close}, 0},
          Case{"earn twice", {Step::Earn, Step::Earn, Step::Close}, 50},
          Case{"fail after earning", {Step::Earn, Step::Fail}, 50},
          Case{"earn after the offer's scene has gone", {Step::DestroyOffer, Step::Earn, Step::Close}, 50},
          Case{"the offer goes after the reward", {Step::Earn, Step::DestroyOffer, Step::Close}, 50}}) {
        SCOPED_TRACE(c.name);
        // The store outlives each Launch, so without this reset the second pass would start from
        // 1050.
        store.SetInt(keys::Coins, 1000);
        events.clear();
        Launch();
        LoadRewarded();
        offer->WatchVideoForReward();
        Frames(1);
        for (Step step : c.steps) {
            switch (step) {
                // The result is deliberately not asserted, because the second call in the
                // earn-twice case returns false.
                case Step::Earn: sdk->EarnReward(); break;  // the network refuses a second reward
                case Step::Close: ASSERT_TRUE(sdk->CloseShownAd()); break;
                // Calls the format's handler directly, since the video has already opened and a
                // failure to open can no longer come through the network's own path.
                case Step::Fail: AdmobRewarded::kAdEvents.Failed(*rewarded, AdError{1, "gone"}); break;
                case Step::DestroyOffer:
                    engine.Destroy(offer->GetObject());
                    Frames(1);
                    break;
            }
        }
        EXPECT_EQ(store.GetInt(keys::Coins), 1000 + c.paid);
        // Two seconds is longer than the load latency, so this wait both gives a late payment time
        // to appear and lets the replacement video finish loading.
        Seconds(2);
        EXPECT_EQ(store.GetInt(keys::Coins), 1000 + c.paid) << "nothing is paid later";
        EXPECT_TRUE(rewarded->adisLoaded) << "the next video loads";
    }
}

TEST_F(CoinOffer, EnableRewardAddsExactlyFifty) {
    Launch();
    // The sum is plain addition with no lower or upper limit in this range: -30 becomes 20, and
    // 999950 becomes 1000000.
    for (int32_t before : {0, 70, -30, 999950}) {
        SCOPED_TRACE(before);
        store.SetInt(keys::Coins, before);
        offer->EnableReward();
        EXPECT_EQ(store.GetInt(keys::Coins), before + 50);
    }
    EXPECT_TRUE(RewardPanel().ActiveSelf());
}

// Here the flag is true, so the offer does call the format. The format then finds the video
// unshowable, runs the not-available callback, which shows the panel, and starts a load. The
// three-second wait covers both the panel's timer and the half-second load.
TEST_F(CoinOffer, AFlagThatSaysLoadedButAVideoTheNetworkRefusesShowsThePanelAndReloads) {
    Launch();
    LoadRewarded();
    ASSERT_EQ(sdk->MarkStale("rewarded"), 1);
    const int loads = RewardedLoads();
    offer->WatchVideoForReward();
    EXPECT_TRUE(NotAvailablePanel().ActiveSelf());
    EXPECT_EQ(RewardedLoads(), loads + 1);
    Seconds(3);
    EXPECT_FALSE(NotAvailablePanel().ActiveSelf());
    EXPECT_TRUE(rewarded->adisLoaded);
    EXPECT_EQ(store.GetInt(keys::Coins), 0);
}

// ---- the app-open advertisement ------------------------------------------------------------------

using AppOpen = AdsScene;

TEST_F(AppOpen, StartRegistersAndLoadsFromTheLiveOrTheTestIdentifier) {
    struct Case {
        bool testAds;
        std::string unit;
    };
    for (const Case& c : {Case{false, kLiveAppOpen}, Case{true, std::string(AdsSdk::kTestAppOpenId)}}) {
        SCOPED_TRACE(c.unit);
        events.clear();
        Launch(c.testAds);
        EXPECT_EQ(AppOpenAdManager::instance.Get(), appOpen);
        EXPECT_EQ(Count("ad appopen load " + c.unit), 1);
        // Despite its name, this flag turns true when a load succeeds, not when something is on
        // screen. ShowIfReady does nothing while it is false.
        EXPECT_FALSE(appOpen->isShowingAd);
        // Read after the first frame but before the load completes, so loadTime must fall between
        // this reading and the one taken afterwards. It is stamped at completion, not at the
        // request.
        const double before = device.LocalNowSeconds();
        Seconds(1);
        ASSERT_TRUE(appOpen->ad);
        EXPECT_EQ(appOpen->ad->AdUnitId(), c.unit);
        EXPECT_TRUE(appOpen->isShowingAd);
        EXPECT_GT(appOpen->loadTime, before);
        EXPECT_LE(appOpen->loadTime, device.LocalNowSeconds());
    }
}

TEST_F(AppOpen, AskedBeforeTheFirstLoadCompletesShowsNothingEvenAfterItLoads) {
    Launch();
    const size_t mark = events.size();
    // The request is not remembered. It finds the flag false and returns, and the load that
    // completes later only fills the slot.
    appOpen->ShowIfReady();
    EXPECT_EQ(Since(mark), std::vector<std::string>{}) << "nothing shown, nothing loaded";
    Seconds(1);
    EXPECT_TRUE(appOpen->isShowingAd);
    Seconds(10);
    EXPECT_EQ(CountPrefix("ad appopen show"), 0);
    EXPECT_FALSE(sdk->AdOnScreen());
}

TEST_F(AppOpen, AReadyAdIsShownAndItsOpeningStartsTheNextLoad) {
    Launch();
    Seconds(1);
    const Handle<AppOpenAd> shown = appOpen->ad;
    size_t mark = events.size();
    appOpen->ShowIfReady();
    EXPECT_EQ(Since(mark), std::vector<std::string>{std::string("ad appopen show ") + kLiveAppOpen});
    // The opening, not the close, releases the advertisement and starts the next load, unlike the
    // rewarded video. The flag is not lowered by this, so for half a second it is true while the
    // slot is empty.
    mark = events.size();
    Frames(1);
    EXPECT_EQ(Since(mark), (std::vector<std::string>{"log App open ad full screen content opened.",
                                                     std::string("ad appopen destroy ") + kLiveAppOpen,
                                                     std::string("ad appopen load ") + kLiveAppOpen}));
    EXPECT_TRUE(shown.Empty());
    EXPECT_FALSE(appOpen->ad);
    EXPECT_TRUE(appOpen->isShowingAd);
    Seconds(1);
    EXPECT_TRUE(appOpen->ad) << "the next advertisement is ready";
    EXPECT_TRUE(appOpen->isShowingAd);
}

TEST_F(AppOpen, AFirstLoadThatFailsIsRetriedEveryNinetySeconds) {
    sdk->SetFill("appopen", false);
    Launch();
    Seconds(1);
    EXPECT_EQ(Count("error Failed to load the ad. (reason: No fill.)"), 1);
    EXPECT_EQ(AppOpenLoads(), 1);
    EXPECT_FALSE(appOpen->isShowingAd);
    appOpen->ShowIfReady();  // the menu's once-per-run request passes now
    // Each failure comes 0.5 s after its load and schedules the next load 90 s later: the first
    // failure at about 0.52 s, the retries' loads at about 90.52 s and 181.02 s.
    Seconds(89.4);  // t = 90.42
    EXPECT_EQ(AppOpenLoads(), 1);
    Seconds(0.2);  // t = 90.62
    EXPECT_EQ(AppOpenLoads(), 2);
    Seconds(0.5);  // t = 91.12
    EXPECT_EQ(Count("error Failed to load the ad. (reason: No fill.)"), 2);
    Seconds(89.8);  // t = 180.92
    EXPECT_EQ(AppOpenLoads(), 2);
    Seconds(0.2);  // t = 181.12
    EXPECT_EQ(AppOpenLoads(), 3);
    EXPECT_FALSE(appOpen->isShowingAd);
    // The third load began at about 181.02 s and is still pending, so restoring the fill now lets
    // that same load succeed at about 181.52 s.
    sdk->ClearFill();
    Seconds(1);
    EXPECT_TRUE(appOpen->isShowingAd) << "a later success sets the flag";
    EXPECT_TRUE(appOpen->ad);
    EXPECT_EQ(Count("error Failed to load the ad. (reason: No fill.)"), 2);
    // More than three retry intervals pass, so a retry still scheduled after the success would be
    // counted. The early ShowIfReady request also stays without effect, as no show line ever
    // appears.
    Seconds(300);
    EXPECT_EQ(AppOpenLoads(), 3) << "no retry after a success";
    EXPECT_EQ(CountPrefix("ad appopen show"), 0);
}

TEST_F(AppOpen, AFailedLoadLeavesTheFlagAsItWas) {
    Launch();
    Seconds(1);
    ASSERT_TRUE(appOpen->isShowingAd);
    sdk->SetFill("appopen", false);
    // Called directly to have a load fail after an earlier one succeeded. The flag then stays true
    // over an empty slot, so it cannot be read as proof that an advertisement is present.
    appOpen->LoadAd();
    EXPECT_FALSE(appOpen->ad) << "the slot is emptied before the load";
    Seconds(1);
    EXPECT_TRUE(appOpen->isShowingAd);
    EXPECT_EQ(CountPrefix("error Failed to load the ad. (reason: "), 1);
}

TEST_F(AppOpen, AStaleAdIsNotShownAndANewLoadStarts) {
    Launch();
    Seconds(1);
    ASSERT_EQ(sdk->MarkStale("appopen"), 1);
    const size_t mark = events.size();
    // The flag is true, so the request passes it and reaches the staleness check. The refused
    // advertisement is released and replaced, but the replacement is not shown when it arrives;
    // that needs another request.
    appOpen->ShowIfReady();
    EXPECT_EQ(Since(mark), (std::vector<std::string>{std::string("ad appopen destroy ") + kLiveAppOpen,
                                                     std::string("ad appopen load ") + kLiveAppOpen}));
    Seconds(1);
    EXPECT_FALSE(sdk->AdOnScreen());
    EXPECT_TRUE(appOpen->ad);
}

TEST_F(AppOpen, IsAdAvailableOnlyStrictlyBelowFourHours) {
    Launch();
    EXPECT_FALSE(appOpen->IsAdAvailable()) << "empty slot";
    Seconds(1);
    ASSERT_TRUE(appOpen->ad);
    EXPECT_TRUE(appOpen->IsAdAvailable()) << "just loaded";
    const double now = device.LocalNowSeconds();
    // Four hours is 14400 seconds. An age of 14400 - 1/1024 is still available and 14400 itself is
    // not. The step is a power of two so that the subtraction can be exact; a decimal step could
    // round and blur the boundary.
    for (double age : {0.0, 4 * 3600.0 - 1.0 / 1024, 4 * 3600.0, 4 * 3600.0 + 1.0 / 1024, 5 * 3600.0}) {
        SCOPED_TRACE(age);
        appOpen->loadTime = now - age;
        ASSERT_EQ(now - appOpen->loadTime, age) << "the age is represented exactly";
        EXPECT_EQ(appOpen->IsAdAvailable(), age < 4 * 3600.0);
    }
    // The same through the clock: exactly four hours after the load.
    Seconds(1);
    // The loop left loadTime five hours in the past. A new load stamps it again from the clock, so
    // the second half tests the real stamp.
    appOpen->LoadAd();
    Seconds(1);
    ASSERT_TRUE(appOpen->ad);
    // Shifts by four hours less the age already reached. If about half a second has passed since
    // the load, the shift is about 14399.5 seconds and the age lands on 14400 exactly.
    device.ShiftClock(4 * 3600.0 - (device.LocalNowSeconds() - appOpen->loadTime));
    ASSERT_EQ(device.LocalNowSeconds() - appOpen->loadTime, 4 * 3600.0);
    EXPECT_FALSE(appOpen->IsAdAvailable());
}

TEST_F(AppOpen, AFailureToOpenClearsTheFlagAndReloads) {
    Launch();
    Seconds(1);
    // Goes straight to the show, and no frame follows it, so the opening has not been delivered
    // and has not yet released the advertisement when the failure arrives.
    appOpen->ShowAppOpenAd();
    const size_t mark = events.size();
    ASSERT_TRUE(sdk->FailShow());
    EXPECT_EQ(
        Since(mark),
        (std::vector<std::string>{
            "error App open ad failed to open full screen content with error : The ad failed to open (simulated).",
            std::string("ad appopen destroy ") + kLiveAppOpen, std::string("ad appopen load ") + kLiveAppOpen}));
    // The failure lowers the flag, whereas an opening leaves it up. Requests are ignored until the
    // replacement load succeeds and raises it again.
    EXPECT_FALSE(appOpen->isShowingAd);
    const size_t afterFail = events.size();
    appOpen->ShowIfReady();
    EXPECT_EQ(Since(afterFail), std::vector<std::string>{}) << "the flag is down: nothing happens";
    Seconds(1);
    EXPECT_TRUE(appOpen->isShowingAd);
}

TEST_F(AppOpen, TheHandlersLogTheirTextsAndTheCloseClearsTheFlag) {
    Launch();
    Seconds(1);
    ASSERT_TRUE(appOpen->isShowingAd);
    size_t mark = events.size();
    // The handlers are called through the table without showing anything, so each line can be tied
    // to one handler. The smallest 64-bit amount checks that the sign and all digits survive.
    AppOpenAdManager::kAdEvents.Paid(*appOpen, AdValue{std::numeric_limits<int64_t>::min(), "JPY"});
    AppOpenAdManager::kAdEvents.ImpressionRecorded(*appOpen);
    AppOpenAdManager::kAdEvents.Clicked(*appOpen);
    EXPECT_EQ(Since(mark),
              (std::vector<std::string>{"log App open ad paid -9223372036854775808 JPY.",
                                        "log App open ad recorded an impression.", "log App open ad was clicked."}));
    // A new mark keeps the three log-only handlers apart from the close, which also releases the
    // slot's advertisement, starts a load and lowers the flag.
    mark = events.size();
    AppOpenAdManager::kAdEvents.Closed(*appOpen);
    EXPECT_EQ(Since(mark), (std::vector<std::string>{"log App open ad full screen content closed.",
                                                     std::string("ad appopen destroy ") + kLiveAppOpen,
                                                     std::string("ad appopen load ") + kLiveAppOpen}));
    EXPECT_FALSE(appOpen->isShowingAd);
}

}  // namespace
}  // namespace th
