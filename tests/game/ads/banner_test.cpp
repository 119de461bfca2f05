// The standard and custom banners on a hand-built scene with the simulated ad network: which floor
// is visible, the analytics records and log lines, the reload delays after failures and their
// de-duplication, the start delays, test mode, permission, hiding and destroying.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/ads/banner.h"
#include "game/ads/banner_custom.h"
#include "game/analytics/analytics_manager.h"
#include "sdk/ads_sdk.h"
#include "sdk/analytics_sdk.h"

namespace th {
namespace {

using Texts = std::vector<std::string>;

// The fixture steps the engine by this fixed amount, so a test's clock depends on the number of
// frames it runs and not on the machine's speed.
constexpr double kFrame = 1.0 / 60.0;
// Two and a half frames are about 0.042 s, far below the shortest delay told apart here, which is
// one second.
constexpr double kTolerance = 2.5 * kFrame;  // delayed calls and results land on frame boundaries

// One engine event copied out of the sink: its engine time, kind and text. Events of different
// kinds share one list, so their order relative to each other is kept and an index into it marks a
// moment in the run.
struct Seen {
    double t;
    std::string kind;
    std::string text;
};

// Holds an engine, the simulated ad network and the analytics SDK, and records what they report. A
// test sets which units have no fill, calls Launch, drives the banners directly and lets time pass
// with Frames or Seconds; then it reads the recorded events back by kind, text or position.
class Banners : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // directories.
        dir =
            std::filesystem::temp_directory_path() / ("tigerhunt-banner-test-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by a run that broke off could have the same
        // name; it goes before the new one is made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        analyticsSdk = std::make_unique<AnalyticsSdk>(engine, dir / "events.jsonl");
        engine.ProvideService<AnalyticsSdk>(analyticsSdk.get());
        ads = std::make_unique<AdsSdk>(engine);
        engine.ProvideService<AdsSdk>(ads.get());
        // Events of other kinds are dropped here, so a test's indexes into seen count only these
        // four.
        engine.SetEventSink([this](const EngineEvent& e) {
            if (e.kind == "analytics" || e.kind == "log" || e.kind == "error" || e.kind == "ad")
                seen.push_back({e.t, std::string(e.kind), std::string(e.text)});
        });
    }
    void TearDown() override {
        // The engine is shut down while both services still exist, since components may use them
        // until the end. The directory goes last, after the analytics SDK that was given a file in
        // it.
        if (engine.Running()) engine.Shutdown();
        ads.reset();
        analyticsSdk.reset();
        std::filesystem::remove_all(dir);
    }

    // One run whose scene holds the façade's object with the analytics manager and both banners.
    void Launch(bool withAnalytics = true) {
        // The scene's builder hands the two components to the fixture, so banner and custom are
        // usable only after Launch, and a second Launch points them at the new scene's components.
        engine.SetBuildList({SceneDef{"Test", [this, withAnalytics](Engine& e, Scene&) {
                                          GameObject& o = e.CreateObject("Ads");
                                          if (withAnalytics) o.AddComponent<AnalyticsManager>();
                                          banner = &o.AddComponent<AdmobBanner>();
                                          custom = &o.AddComponent<AdmobBannerCustom>();
                                          // The std/ and cus/ prefixes tell the two banners apart
                                          // in the ad events, where a unit's identifier is part of
                                          // the text.
                                          banner->_bannerId_hf = "std/hf";
                                          banner->_bannerId_mf = "std/mf";
                                          banner->_bannerId_lf = "std/lf";
                                          custom->_customBannerId_hf = "cus/hf";
                                          custom->_customBannerId_mf = "cus/mf";
                                          custom->_customBannerId_lf = "cus/lf";
                                      }}});
        engine.Launch("Test");
        // One frame lets the scene start up; what was reported until then is discarded, so the
        // exact lists in the tests begin with the test's own first call.
        Frames(1);
        seen.clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The network gets one tick after each engine step, so the two advance together. This
            // needs ads to be set: once a test has reset it, no more frames can be run through
            // here.
            engine.Step(kFrame);
            ads->Tick();
        }
    }
    // Rounded to the nearest frame rather than cut off: 10 s divided by a sixtieth may come out
    // just under 600, and a cut would lose a frame.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kFrame))); }
    double Now() const { return engine.RealtimeSinceStartup(); }

    // The texts of one kind seen from index `from` on.
    Texts Of(const std::string& kind, size_t from = 0) const {
        Texts out;
        // Keeps the order in which the events came, so comparing with a list checks order and
        // number as well as the texts.
        for (size_t i = from; i < seen.size(); ++i)
            if (seen[i].kind == kind) out.push_back(seen[i].text);
        return out;
    }
    // When an event of that kind and text was seen.
    std::vector<double> TimesOf(const std::string& kind, const std::string& text) const {
        std::vector<double> out;
        for (const Seen& s : seen)
            if (s.kind == kind && s.text == text) out.push_back(s.t);
        return out;
    }
    size_t Count(const std::string& kind, const std::string& text) const { return TimesOf(kind, text).size(); }
    // The index just after the last event of that kind and text (seen.size() when none).
    size_t After(const std::string& kind, const std::string& text) const {
        // Walks back with i one past the event looked at, which ends the unsigned count at 0
        // without wrapping and makes i itself the result. With no match the result selects an
        // empty range in Of, so a test that expects silence afterwards has to check the marker was
        // found.
        for (size_t i = seen.size(); i > 0; --i)
            if (seen[i - 1].kind == kind && seen[i - 1].text == text) return i;
        return seen.size();
    }

    // A floor whose view was not created or is destroyed counts as not visible, so false alone
    // does not prove that a view exists and is hidden.
    static bool Visible(const Handle<BannerView>& v) { return v.Get() && v->IsVisible(); }
    // HF, MF, LF visibility of the standard and the custom banner.
    std::vector<bool> StandardVisible() const {
        return {Visible(banner->_bannerViewHF), Visible(banner->_bannerViewMF), Visible(banner->_bannerViewLF)};
    }
    std::vector<bool> CustomVisible() const {
        return {Visible(custom->_customBannerView_HF), Visible(custom->_customBannerView_MF),
                Visible(custom->_customBannerView_LF)};
    }

    std::filesystem::path dir;
    Device device;
    PreferenceStore store;
    // Built from device and store, so it has to stay declared below them: members are constructed
    // in this order and destroyed in reverse.
    Engine engine{device, store, 3};
    std::unique_ptr<AnalyticsSdk> analyticsSdk;  // after the engine: they go first
    std::unique_ptr<AdsSdk> ads;
    std::vector<Seen> seen;
    // Not owned: both point at components of the launched scene and are null before the first
    // Launch.
    AdmobBanner* banner = nullptr;
    AdmobBannerCustom* custom = nullptr;
};

// ---- operations by name -----------------------------------------------------------------------------

TEST_F(Banners, EveryOperationIsRegisteredUnderItsName) {
    // Looked up on the type, so no scene is needed. Delayed calls go by these names too:
    // IsInvoking("LoadAdMF") below asks for one, and a renamed operation would no longer be found.
    for (const char* op : {"LoadBanner", "LoadAdHF", "LoadAdMF", "LoadAdLF", "CreateBannerViewHF", "CreateBannerViewMF",
                           "CreateBannerViewLF", "ShowAd", "isRequestSendNeeded", "HideAd", "DestroyAd"})
        EXPECT_NE(AdmobBanner::StaticType().FindOp(op), nullptr) << op;
    for (const char* op : {"LoadCustomBanner", "LoadCustomAdHF", "LoadCustomAdMF", "LoadCustomAdLF",
                           "CreateCustomBannerViewHF", "CreateCustomBannerViewMF", "CreateCustomBannerViewLF",
                           "ShowCustomBannerAd", "isRequestSendNeeded", "HideCustomBannerAd", "DestroyAd"})
        EXPECT_NE(AdmobBannerCustom::StaticType().FindOp(op), nullptr) << op;
}

// ---- the standard banner ----------------------------------------------------------------------------

TEST_F(Banners, LoadBannerRecordsCreatesAndLoadsHfAtOnceHidden) {
    Launch();
    // No frame runs between this call and the checks, so everything expected here happens inside
    // LoadBanner itself.
    banner->LoadBanner();
    EXPECT_EQ(Of("analytics"), (Texts{"ADS_banner_Request", "ADS_LoadAdHF", "ADS_banner_Request_HF"}));
    EXPECT_EQ(Of("log"), (Texts{"Creating banner view.", "Banner view created.", "Loading banner ad HF."}));
    // The hide after the load keeps the new view off the screen until a result runs ShowAd.
    EXPECT_EQ(Of("ad"), (Texts{"banner create std/hf 320x50 top-right", "banner load std/hf", "banner hide std/hf"}));
    EXPECT_TRUE(banner->_bannerViewHF);
    EXPECT_FALSE(banner->_bannerViewMF) << "MF waits for its delayed call";
    EXPECT_TRUE(banner->IsInvoking("LoadAdMF"));
    EXPECT_TRUE(banner->IsInvoking("LoadAdLF"));
}

TEST_F(Banners, StartDelaysOfBothBanners) {
    Launch();
    // Taken before both calls and with no frame between them, so one start time serves all six
    // delays.
    const double t0 = Now();
    banner->LoadBanner();
    custom->LoadCustomBanner();
    EXPECT_EQ(Of("analytics").at(0), "ADS_banner_Request");
    // The last floor is due at 8 s, which leaves time for its result too.
    Seconds(10);
    EXPECT_EQ(Count("analytics", "ADS_banner_Custom_Request"), 1u);
    struct Case {
        const char* unit;
        double delay;
    };
    // The standard floors start a second apart from 0 and the custom ones two seconds apart from
    // 4, so the two banners do not ask the network at the same moment.
    for (const Case& c : {Case{"std/hf", 0}, Case{"std/mf", 1}, Case{"std/lf", 2}, Case{"cus/hf", 4}, Case{"cus/mf", 6},
                          Case{"cus/lf", 8}}) {
        const auto loads = TimesOf("ad", std::string("banner load ") + c.unit);
        // Exactly one load each: every unit has fill, so nothing is retried within the 10 s.
        ASSERT_EQ(loads.size(), 1u) << c.unit;
        EXPECT_NEAR(loads[0] - t0, c.delay, kTolerance) << c.unit;
    }
}

TEST_F(Banners, AllThreeFloorsLoadedShowOnlyHf) {
    Launch();
    banner->LoadBanner();
    // LF is requested at 2 s and a result takes about half a second, so the last one is in at
    // about 2.5 s.
    Seconds(3);
    EXPECT_TRUE(banner->bool_LoadedHF && banner->bool_LoadedMF && banner->bool_LoadedLF);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{true, false, false}));
    // The last ShowAd, run by LF's result.
    const std::string lfLoaded = "Banner view loaded an ad with response : " + banner->_bannerViewLF->ResponseInfo();
    // An empty response would leave lfLoaded as a bare prefix and the search below would prove
    // little.
    EXPECT_FALSE(banner->_bannerViewLF->ResponseInfo().empty());
    const size_t last = After("log", lfLoaded);
    // After gives seen.size() when it finds nothing, which would turn a missing line into empty
    // lists below.
    ASSERT_LT(last, seen.size()) << "LF's loaded line is logged";
    // One pass of ShowAd records all three floors, the one shown and the two hidden, but logs only
    // the one shown.
    EXPECT_EQ(Of("analytics", last), (Texts{"ADS_LoadAdHF_Show", "ADS_LoadAdMF_Hide", "ADS_LoadAdLF_Hide"}));
    EXPECT_EQ(Of("log", last), (Texts{"Showing banner view HF."}));
    EXPECT_TRUE(Of("error").empty());
}

TEST_F(Banners, HfFailureHandsOverToMfAndHfReturnsFortySecondsLater) {
    Launch();
    banner->LoadBanner();
    Seconds(3);
    // Changes only the results of later loads; the ad HF already holds stays, and the next
    // LoadAdHF is the one that fails.
    ads->SetUnitFill("std/hf", false);
    size_t from = seen.size();
    banner->LoadAdHF();
    // Checked before any frame has run: LoadAdHF hides HF at once, while MF is shown only when
    // HF's failure arrives.
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, false, false}))
        << "the banner area is empty while HF reloads";
    Seconds(1);
    EXPECT_FALSE(banner->bool_LoadedHF);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_LoadAdHF", "ADS_banner_Request_HF", "ADS_OnBannerAdLoadFailed_HF",
                                            "ADS_LoadAdMF_Show", "ADS_LoadAdLF_Hide"}))
        << "MF and LF are loaded: no further requests";
    EXPECT_EQ(Of("error", from), (Texts{"Banner view failed to load an ad with error : No fill."}));
    EXPECT_EQ(Of("log", from), (Texts{"Loading banner ad HF.", "Showing banner viewMF."}));

    // The retry is counted from the failure, not from the load that led to it.
    const double failedAt = TimesOf("analytics", "ADS_OnBannerAdLoadFailed_HF").back();
    ads->SetUnitFill("std/hf", true);
    from = seen.size();
    // The failure came about half a second into the second above, so these 40 s reach about 40.5 s
    // past it: the reload at 40 s and its result half a second later.
    Seconds(40);
    const auto loads = TimesOf("ad", "banner load std/hf");
    // LoadBanner's load, the direct one that failed, and the retry.
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_NEAR(loads.back() - failedAt, 40.0, kTolerance);
    EXPECT_TRUE(banner->bool_LoadedHF);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{true, false, false}));
    // Starting after the last HF request leaves only what the retry's result recorded.
    const Texts after = Of("analytics", After("analytics", "ADS_banner_Request_HF"));
    EXPECT_EQ(after, (Texts{"ADS_LoadAdHF_Show", "ADS_LoadAdMF_Hide", "ADS_LoadAdLF_Hide"}));
}

TEST_F(Banners, OnlyLfLoadsAndTheUpperFloorsKeepRetrying) {
    // The fill belongs to the network, which SetUp has already made, so it can be set before the
    // scene exists and holds from the first load.
    ads->SetUnitFill("std/hf", false);
    ads->SetUnitFill("std/mf", false);
    Launch();
    banner->LoadBanner();
    Seconds(100);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, false, true}));
    // LF's load and every later upper failure run ShowAd, and each of them shows LF.
    const double lfLoadedAt = TimesOf("analytics", "ADS_LoadAdLF_Show").at(0);
    size_t laterFailures = 0;
    for (const char* failure : {"ADS_OnBannerAdLoadFailed_HF", "ADS_OnBannerAdLoadFailed_MF"})
        for (double t : TimesOf("analytics", failure)) laterFailures += t > lfLoadedAt ? 1 : 0;
    EXPECT_EQ(laterFailures, 6u);  // HF at 41 and 81.5 s, MF at 22, 42.5, 63 and 83.5 s
    // LF's own result shows it once and each of the 6 later failures shows it again, which makes
    // 7.
    EXPECT_EQ(Count("analytics", "ADS_LoadAdLF_Show"), 1 + laterFailures);
    EXPECT_EQ(Count("log", "Showing banner view LF."), 1 + laterFailures);
    EXPECT_EQ(Count("analytics", "ADS_LoadAdHF_Show") + Count("analytics", "ADS_LoadAdMF_Show"), 0u);
    struct Case {
        const char* unit;
        const char* failure;
        double retry;
        size_t loadsIn100s;  // HF: 0, 40.5, 81; MF: 1, 21.5, 42, 62.5, 83
    };
    // A full round is the retry delay plus the half second a result takes: 40.5 s for HF and 20.5
    // s for MF. From 1 s on, MF therefore loads five times before 100 s, the sixth being due only
    // at 103.5 s.
    for (const Case& c : {Case{"std/hf", "ADS_OnBannerAdLoadFailed_HF", 40.0, 3},
                          Case{"std/mf", "ADS_OnBannerAdLoadFailed_MF", 20.0, 5}}) {
        const auto loads = TimesOf("ad", std::string("banner load ") + c.unit);
        const auto failures = TimesOf("analytics", c.failure);
        ASSERT_EQ(loads.size(), c.loadsIn100s) << c.unit;
        // The last load may still wait for its result, so one failure fewer than loads is enough;
        // the loop below reads no further than that.
        ASSERT_GE(failures.size(), loads.size() - 1) << c.unit;
        // Load i is the retry of failure i - 1; the first load comes from LoadBanner and has no
        // failure before it.
        for (size_t i = 1; i < loads.size(); ++i)
            EXPECT_NEAR(loads[i] - failures[i - 1], c.retry, kTolerance) << c.unit << " retry " << i;
    }
    EXPECT_EQ(Count("ad", "banner load std/lf"), 1u) << "a loaded LF is never reloaded";
}

TEST_F(Banners, RepeatedHfFailuresAreNotDeduplicated) {
    ads->SetUnitFill("std/hf", false);
    Launch();
    banner->LoadAdHF();
    banner->LoadAdHF();  // two results, two failures, two pending reloads
    Seconds(1);
    EXPECT_EQ(Count("analytics", "ADS_OnBannerAdLoadFailed_HF"), 2u);
    // The failures came at about 0.5 s, so both reloads fall due at about 40.5 s, before the 41 s
    // reached here. Two first loads and two reloads make 4.
    Seconds(40);
    EXPECT_EQ(Count("ad", "banner load std/hf"), 4u) << "both pending reloads ran";
}

// A lower floor's failure reloads it only while every floor above it is unloaded.
TEST_F(Banners, LowerFloorFailureReloadsOnlyWhileTheFloorsAboveAreUnloaded) {
    struct Case {
        const char* name;
        std::vector<const char*> unfilled;
        const char* unit;
        double seconds;
        size_t loads;
    };
    // The counts follow from delay plus result time. MF retries after 20 s: loaded at 1 s, failed
    // at 1.5 s, loaded again at 21.5 s and 42 s, with the next at 62.5 s past the end. LF retries
    // after 5 s, so it loads every 5.5 s from 2 s on, and the sixth load at 29.5 s is past its 25
    // s.
    const std::vector<Case> cases = {
        {"MF fails under a loaded HF", {"std/mf"}, "std/mf", 60, 1},
        {"LF fails under a loaded HF", {"std/lf"}, "std/lf", 60, 1},
        // Only HF's second failure (41 s) asks for LF again, 5 s later.
        {"LF fails under a loaded MF", {"std/hf", "std/lf"}, "std/lf", 60, 2},
        {"MF fails with HF unloaded", {"std/hf", "std/mf"}, "std/mf", 60, 3},  // 1, 21.5, 42 s
        {"LF fails with HF and MF unloaded",
         {"std/hf", "std/mf", "std/lf"},
         "std/lf",
         25,
         5},  // 2, 7.5, 13, 18.5, 24 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The network outlives each launch, so the previous case's unfilled units must be cleared.
        // Launch empties seen, so each case counts from zero.
        ads->ClearFill();
        for (const char* unit : c.unfilled) ads->SetUnitFill(unit, false);
        Launch();
        banner->LoadBanner();
        Seconds(c.seconds);
        EXPECT_EQ(Count("ad", std::string("banner load ") + c.unit), c.loads);
    }
}

TEST_F(Banners, AnHfFailureRequestsTheUnloadedLowerFloors) {
    ads->SetUnitFill("std/hf", false);
    ads->SetUnitFill("std/lf", false);
    Launch();
    banner->LoadBanner();
    // HF fails at about 0.5 s, when the delayed calls for MF at 1 s and LF at 2 s are still
    // pending; a pending floor is not asked for a second time.
    Seconds(3);  // HF failed before MF and LF were due: nothing requested then
    EXPECT_EQ(Count("analytics", "ADS_isRequestSendNeeded_MF"), 0u);
    EXPECT_EQ(Count("analytics", "ADS_isRequestSendNeeded_LF"), 0u);
    EXPECT_FALSE(banner->IsInvoking("LoadAdLF")) << "LF failed under a loaded MF";
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, true, false}));
    // The clock is now at 43 s. HF was retried at 40.5 s and failed at 41 s; by then LF is neither
    // loaded nor pending, so this failure asks for it.
    Seconds(40);  // HF's second failure finds LF unloaded
    EXPECT_EQ(Count("analytics", "ADS_isRequestSendNeeded_MF"), 0u) << "MF is loaded";
    const auto needed = TimesOf("analytics", "ADS_isRequestSendNeeded_LF");
    ASSERT_EQ(needed.size(), 1u);
    Seconds(6);
    const auto loads = TimesOf("ad", "banner load std/lf");
    ASSERT_EQ(loads.size(), 2u);
    // Measured from the record of the request, which is made when the delayed call is scheduled.
    EXPECT_NEAR(loads[1] - needed[0], 5.0, kTolerance);
}

TEST_F(Banners, HideAdForbidsTheBannerAndLaterResultsShowNothing) {
    Launch();
    banner->LoadBanner();
    Seconds(3);
    const size_t from = seen.size();
    banner->HideAd();
    EXPECT_FALSE(banner->canShowbanner);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Of("log", from), (Texts{"Hiding banner view HF.", "Hiding banner view MF.", "Hiding banner view LF."}));
    EXPECT_TRUE(Of("analytics", from).empty());
    // HF still has fill, so this load succeeds; its result must not bring the banner back after
    // HideAd.
    banner->LoadAdHF();
    Seconds(1);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, false, false}));
    // The three are from before: the results of HF, MF and LF each ran ShowAd with HF loaded.
    EXPECT_EQ(Count("analytics", "ADS_LoadAdHF_Show"), 3u) << "none after HideAd";
}

TEST_F(Banners, DestroyAdReleasesTheViewsAndKeepsTheFlags) {
    Launch();
    banner->LoadBanner();
    Seconds(3);
    // Compared with the count before, so the check does not depend on how many views the network
    // held in all.
    const size_t views = ads->BannerViewCount();
    size_t from = seen.size();
    banner->DestroyAd();
    EXPECT_FALSE(banner->_bannerViewHF || banner->_bannerViewMF || banner->_bannerViewLF);
    EXPECT_EQ(ads->BannerViewCount(), views - 3);
    // The flags still say loaded although the views are gone, so a flag alone does not tell
    // whether a floor can be shown; ShowAd below has to look at the views as well.
    EXPECT_TRUE(banner->bool_LoadedHF && banner->bool_LoadedMF && banner->bool_LoadedLF);
    EXPECT_EQ(Of("log", from), Texts(3, "Destroying banner view."));
    EXPECT_TRUE(Of("analytics", from).empty());
    from = seen.size();
    banner->ShowAd();  // no view is available any more
    EXPECT_TRUE(Of("analytics", from).empty());
    // A floor load creates its view when there is none, so the banner can be used again after
    // DestroyAd without a new scene.
    banner->LoadAdMF();  // a new view for the floor
    EXPECT_TRUE(banner->_bannerViewMF);
    EXPECT_EQ(Of("log", from), (Texts{"Creating banner view.", "Banner view created.", "Loading banner ad MF."}));
}

// ---- the custom banner ------------------------------------------------------------------------------

TEST_F(Banners, CustomFloorsLoadHiddenAndStayHiddenUntilAllowed) {
    Launch();
    custom->LoadCustomBanner();
    // Unlike the standard banner, which loads HF inside its call, this one only records the
    // request: even HF waits 4 s.
    EXPECT_EQ(Of("analytics"), (Texts{"ADS_banner_Custom_Request"}));
    EXPECT_TRUE(Of("ad").empty()) << "the custom floors wait for their delayed calls";
    Seconds(10);
    EXPECT_TRUE(custom->bool_LoadedHF && custom->bool_LoadedMF && custom->bool_LoadedLF);
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Of("analytics"), (Texts{"ADS_banner_Custom_Request", "ADS_banner_Custom_Request_HF",
                                      "ADS_banner_Custom_Request_MF", "ADS_banner_Custom_Request_LF"}));
    // rfind from position 0 matches only at the start of the text, so npos means that the event is
    // not a show.
    for (const Seen& s : seen) EXPECT_EQ(s.text.rfind("banner show", 0), std::string::npos) << s.text;
    const Texts logs = Of("log");
    // The lines are looked for anywhere in the log, with no order required. Their wording differs
    // from floor to floor and is compared exactly.
    for (const char* line :
         {"Creating Banner Custom view.", "Banner Custom view created.", "Loading Custom banner ad HF.",
          "Loading banner ad MF.", "Loading banner ad _Banner Custom view LF."})
        EXPECT_NE(std::find(logs.begin(), logs.end(), line), logs.end()) << line;
    EXPECT_NE(
        std::find(logs.begin(), logs.end(),
                  "Banner Custom view loaded an ad with response : " + custom->_customBannerView_MF->ResponseInfo()),
        logs.end());
    EXPECT_EQ(Of("ad").at(0), "banner create cus/hf 300x250 bottom-left");
}

TEST_F(Banners, ShowCustomBannerAdShowsHfWhenAllowedAndHidesEverythingWhenNot) {
    Launch();
    custom->LoadCustomBanner();
    Seconds(10);
    size_t from = seen.size();
    // The flag starts out false, and in that state the call hides all the views and records a
    // single hide in place of one record for each floor.
    custom->ShowCustomBannerAd();  // not allowed yet
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_banner_Custom_Hide"}));
    EXPECT_EQ(Of("log", from), (Texts{"Hiding Banner Custom view HF.", "Hiding Banner Custom view MF.",
                                      "Hiding Banner Custom view LF."}));
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{false, false, false}));

    custom->canShowCustomBanner = true;
    from = seen.size();
    custom->ShowCustomBannerAd();
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Of("analytics", from),
              (Texts{"ADS_LoadCustomAdHF_Show", "ADS_LoadCustomAdMF_Hide", "ADS_LoadCustomAdLF_Hide"}));
    EXPECT_EQ(Of("log", from), (Texts{"Showing Banner Custom view HF."}));

    custom->canShowCustomBanner = false;
    from = seen.size();
    custom->ShowCustomBannerAd();
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{false, false, false})) << "the shown HF is hidden again";
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_banner_Custom_Hide"}));

    // Set first so that the false checked below can come only from HideCustomBannerAd; the flag
    // was already false before this line.
    custom->canShowCustomBanner = true;
    custom->HideCustomBannerAd();
    EXPECT_FALSE(custom->canShowCustomBanner);
}

TEST_F(Banners, CustomHfFailureHidesWithoutShowingAndRetriesAfterSixtySeconds) {
    ads->SetUnitFill("cus/hf", false);
    Launch();
    custom->canShowCustomBanner = true;
    custom->LoadCustomBanner();
    Seconds(10);
    // A custom result does not show a floor by itself even when showing is allowed, so the test
    // asks for it; with HF failed, MF is the highest loaded floor.
    custom->ShowCustomBannerAd();
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{false, true, false}));
    // The load event comes before the request's record, so the list below still begins with HF's
    // request.
    const size_t from = After("ad", "banner load cus/hf");
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_banner_Custom_Request_HF", "ADS_OnCustomBannerAdLoadFailed_HF",
                                            "ADS_banner_Custom_Request_MF", "ADS_banner_Custom_Request_LF",
                                            "ADS_LoadCustomAdMF_Show", "ADS_LoadCustomAdLF_Hide"}))
        << "the failure shows nothing; MF and LF were pending so nothing more is requested";
    EXPECT_EQ(Of("error"), (Texts{"Banner Custom view failed to load an ad with error : No fill."}));
    const double failedAt = TimesOf("analytics", "ADS_OnCustomBannerAdLoadFailed_HF").at(0);
    // HF was loaded at 4 s and failed at about 4.5 s, so its retry is due at about 64.5 s; the
    // clock reaches 70 s.
    Seconds(60);
    const auto loads = TimesOf("ad", "banner load cus/hf");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NEAR(loads[1] - failedAt, 60.0, kTolerance);
}

TEST_F(Banners, CustomRetryDelaysAndNeedChecks) {
    ads->SetUnitFill("cus/hf", false);
    ads->SetUnitFill("cus/mf", false);
    ads->SetUnitFill("cus/lf", false);
    Launch();
    custom->LoadCustomBanner();
    // Long enough for at least one retry of each floor: HF's first is due at about 64.5 s, MF's at
    // 36.5 s and LF's at 23.5 s.
    Seconds(100);
    struct Case {
        const char* unit;
        const char* failure;
        double retry;
    };
    for (const Case& c : {Case{"cus/hf", "ADS_OnCustomBannerAdLoadFailed_HF", 60.0},
                          Case{"cus/mf", "ADS_OnCustomBannerAdLoadFailed_MF", 30.0},
                          Case{"cus/lf", "ADS_OnCustomBannerAdLoadFailed_LF", 15.0}}) {
        const auto loads = TimesOf("ad", std::string("banner load ") + c.unit);
        const auto failures = TimesOf("analytics", c.failure);
        ASSERT_GE(loads.size(), 2u) << c.unit;
        // Each retry is measured from the failure just before it, so a second call scheduled for
        // the same floor would shift the pairs and show as a wrong delay.
        for (size_t i = 1; i < loads.size(); ++i)
            EXPECT_NEAR(loads[i] - failures[i - 1], c.retry, kTolerance) << c.unit << " retry " << i;
    }
    EXPECT_EQ(CustomVisible(), (std::vector<bool>{false, false, false}));
}

TEST_F(Banners, CustomIsRequestSendNeededSchedulesThirtyAndFifteenSeconds) {
    Launch();
    const size_t from = seen.size();
    // Nothing is loaded or pending yet, so both lower floors are asked for. HF is not among them.
    custom->isRequestSendNeeded();
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_isCustomRequestSendNeeded_MF", "ADS_isCustomRequestSendNeeded_LF"}));
    // The count stays at 2: a floor whose delayed call is pending is passed over, so calling this
    // again neither doubles nor postpones the load.
    custom->isRequestSendNeeded();  // both are pending now
    EXPECT_EQ(Of("analytics", from).size(), 2u);
    const double t0 = Now();
    // Just past MF's 30 s. LF was loaded at 15 s and has fill, so it is not loaded again in this
    // time.
    Seconds(31);
    const auto mf = TimesOf("ad", "banner load cus/mf");
    const auto lf = TimesOf("ad", "banner load cus/lf");
    ASSERT_EQ(mf.size(), 1u);
    ASSERT_EQ(lf.size(), 1u);
    EXPECT_NEAR(mf[0] - t0, 30.0, kTolerance);
    EXPECT_NEAR(lf[0] - t0, 15.0, kTolerance);
}

TEST_F(Banners, CustomDestroyRecordsFirst) {
    Launch();
    custom->LoadCustomBanner();
    Seconds(10);
    const size_t from = seen.size();
    custom->DestroyAd();
    // One record for the whole banner, though three views go; the standard banner's DestroyAd
    // records nothing.
    EXPECT_EQ(Of("analytics", from), (Texts{"ADS_banner_Custom_Destroy"}));
    EXPECT_EQ(Of("log", from), Texts(3, "Destroying Banner Custom view."));
    EXPECT_FALSE(custom->_customBannerView_HF || custom->_customBannerView_MF || custom->_customBannerView_LF);
}

// ---- both banners -------------------------------------------------------------------------------------

TEST_F(Banners, TestModeLoadsTheTestIdentifierOnAllSixViews) {
    Launch();
    // Set before either banner has a view, so the test identifier is already in use when the views
    // are created.
    banner->TestAds = true;
    custom->TestAds = true;
    banner->LoadBanner();
    custom->LoadCustomBanner();
    Seconds(10);
    const std::string test(AdsSdk::kTestBannerId);
    EXPECT_EQ(Count("ad", "banner create " + test + " 320x50 top-right"), 3u);
    EXPECT_EQ(Count("ad", "banner create " + test + " 300x250 bottom-left"), 3u);
    // Three floors of each banner share the one identifier, so the loads can be told apart only by
    // the creation lines above, with their sizes and positions.
    EXPECT_EQ(Count("ad", "banner load " + test), 6u);
    for (const Handle<BannerView>* v :
         {&banner->_bannerViewHF, &banner->_bannerViewMF, &banner->_bannerViewLF, &custom->_customBannerView_HF,
          &custom->_customBannerView_MF, &custom->_customBannerView_LF}) {
        ASSERT_TRUE(*v);
        EXPECT_EQ((*v)->AdUnitId(), test);
    }
    EXPECT_EQ(custom->_customBannerView_LF->Size(), AdSize::MediumRectangle());
    // Searches every recorded event for the scene's own prefixes, so a single floor that ignored
    // test mode would be found.
    for (const Seen& s : seen) EXPECT_EQ(s.text.find("std/"), std::string::npos) << s.text;
    for (const Seen& s : seen) EXPECT_EQ(s.text.find("cus/"), std::string::npos) << s.text;
}

TEST_F(Banners, AutomaticRefreshRunsTheSameHandlers) {
    Launch();
    ads->SetBannerRefresh(30);
    banner->LoadBanner();
    Seconds(3);
    // Turned off only after all three floors have loaded at about 2.5 s, so the first failure is
    // the refresh's. MF and LF keep their fill and stay loaded through their own refreshes.
    ads->SetUnitFill("std/hf", false);
    Seconds(30);  // HF's refresh fails: MF takes over
    EXPECT_FALSE(banner->bool_LoadedHF);
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Count("analytics", "ADS_OnBannerAdLoadFailed_HF"), 1u);
    // A failed refresh schedules the same delayed reload as a failed load.
    EXPECT_TRUE(banner->IsInvoking("LoadAdHF"));
}

// ---- missing services ------------------------------------------------------------------------------

TEST_F(Banners, WithoutAnAnalyticsManagerRecordsAreErrorsAndTheBannerStillWorks) {
    Launch(/*withAnalytics=*/false);
    // The instance is static and shared by the tests of one process, so this makes sure that no
    // manager from an earlier scene is still there.
    ASSERT_FALSE(AnalyticsManager::instance);
    banner->LoadBanner();
    Seconds(3);
    EXPECT_TRUE(Of("analytics").empty());
    const Texts errors = Of("error");
    ASSERT_FALSE(errors.empty());
    // Each record that cannot be made gives an error naming it; the first is the request
    // LoadBanner records before it creates a view.
    EXPECT_EQ(errors[0], "AdmobBanner: no analytics manager in this run; ADS_banner_Request not recorded");
    EXPECT_EQ(StandardVisible(), (std::vector<bool>{true, false, false}));
}

TEST_F(Banners, WithoutAnAdNetworkAFloorLoadIsOneErrorAndNoView) {
    Launch();
    // From here on the test must not run a frame, because Frames uses ads.
    ads.reset();  // withdraws itself from the engine
    banner->LoadAdHF();
    EXPECT_FALSE(banner->_bannerViewHF);
    EXPECT_EQ(Of("error"), (Texts{"AdmobBanner: no advertising network in this run"}));
    // LoadAdHF stops before its first record, which otherwise comes ahead of creating the view.
    EXPECT_TRUE(Of("analytics").empty());
}

}  // namespace
}  // namespace th
