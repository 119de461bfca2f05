// The interstitial waterfall on a hand-built scene with the simulated ad network: what a shown
// advertisement's close or failure to open does, and what it does once the waterfall has gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/ads/interstitial.h"
#include "sdk/ads_sdk.h"

namespace th {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kTopFloor = "live/hf_50";

class Waterfall : public ::testing::Test {
protected:
    void SetUp() override {
        engine.SetEventSink(
            [this](const EngineEvent& e) { events.push_back(std::string(e.kind) + " " + std::string(e.text)); });
    }

    // A run whose scene holds the waterfall alone; every floor fills, so the top floor is loaded
    // once the load's latency has passed.
    void LaunchAndLoad() {
        engine.SetBuildList({SceneDef{"Test", [this](Engine& e, Scene&) {
                                          waterfall = Handle<AdmobInterstitial>(
                                              &e.CreateObject("Ads").AddComponent<AdmobInterstitial>());
                                      }}});
        engine.ProvideService(sdk.get());
        engine.Launch("Test");
        waterfall->interstitialId_hf_50 = kTopFloor;
        Frames(1);
        Seconds(AdsSdk::kDefaultLatencySeconds + 0.1);
        ASSERT_TRUE(waterfall->bool_interstitialId_hf_50);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kFrame);
            sdk->Tick();
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    // The events from `mark` on that start with `prefix`, in order.
    std::vector<std::string> Since(size_t mark, const std::string& prefix) const {
        std::vector<std::string> out;
        for (size_t i = mark; i < events.size(); ++i)
            if (events[i].rfind(prefix, 0) == 0) out.push_back(events[i]);
        return out;
    }
    // Shows the top floor's advertisement and ends its show as the case says.
    void ShowAndEnd(bool failToOpen) {
        waterfall->ShowInterstitial();
        ASSERT_EQ(events.back(), std::string("ad interstitial show ") + kTopFloor);
        if (failToOpen) {
            ASSERT_TRUE(sdk->FailShow());
            return;
        }
        Frames(1);  // opened, impression recorded, paid
        ASSERT_TRUE(sdk->ClickShownAd());
        ASSERT_TRUE(sdk->CloseShownAd());
    }

    Device device;
    PreferenceStore store;
    Engine engine{device, store, 5};
    std::unique_ptr<AdsSdk> sdk = std::make_unique<AdsSdk>(engine);  // goes before the engine
    std::vector<std::string> events;
    Handle<AdmobInterstitial> waterfall;
};

struct ShowEnd {
    const char* name;
    bool failToOpen;
};
const ShowEnd kShowEnds[] = {{"closed", false}, {"failed to open", true}};

TEST_F(Waterfall, AShowThatClosesOrFailsToOpenReturnsToTheTopFloorTenSecondsLaterWithoutALogLine) {
    for (const ShowEnd& c : kShowEnds) {
        SCOPED_TRACE(c.name);
        events.clear();
        LaunchAndLoad();
        const size_t mark = events.size();
        ShowAndEnd(c.failToOpen);
        EXPECT_EQ(Since(mark, "log "), std::vector<std::string>{});
        EXPECT_EQ(Since(mark, "error "), std::vector<std::string>{});
        EXPECT_TRUE(waterfall->IsInvoking("RequestInterstitial_hf_50"));
        const std::string load = std::string("ad interstitial load ") + kTopFloor;
        Seconds(10 - 0.1);
        EXPECT_EQ(Since(mark, load), std::vector<std::string>{});
        Seconds(0.2);
        EXPECT_EQ(Since(mark, load), std::vector<std::string>{load});
    }
}

TEST_F(Waterfall, AShowThatEndsAfterTheWaterfallHasGoneDoesNothing) {
    for (const ShowEnd& c : kShowEnds) {
        SCOPED_TRACE(c.name);
        LaunchAndLoad();
        waterfall->ShowInterstitial();
        engine.Destroy(waterfall->GetObject());
        engine.Step(kFrame);  // the waterfall goes; the network has not delivered the opening yet
        ASSERT_FALSE(waterfall.Get());
        const size_t mark = events.size();
        if (c.failToOpen) {
            ASSERT_TRUE(sdk->FailShow());
        } else {
            ASSERT_TRUE(sdk->CloseShownAd());
        }
        Seconds(20);
        EXPECT_EQ(Since(mark, "ad interstitial load"), std::vector<std::string>{});
        EXPECT_EQ(Since(mark, "error "), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace th
