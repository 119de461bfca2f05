// The not-responding monitor gate: builds signed under a known keystore alias start the outside
// Android plugin that watches the application for not-responding states. The built-in resource
// "StoreData" names the build's alias.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/ui/widgets.h"
#include "sdk/android_bridge.h"

namespace th {
class Engine;
}

namespace AdsManager_Velmar {

// The settings asset packed into the build.
struct StoreData {
    std::string keystoreAlias;
};

// Loads the built-in resource "StoreData" (a JSON object with "keystoreAlias" and nothing else)
// through the checked content reader; none when the build has no such resource or it cannot be
// read (logged with where in it and what was expected).
std::optional<StoreData> LoadStoreData(th::Engine& engine);

class ANRHandler {
public:
    static constexpr std::string_view kPluginClass = "com.tigerhunt.anrmonitor.ANRMonitor";

    std::optional<StoreData> storeData;                 // found by the last check
    std::unique_ptr<th::AndroidJavaClass> pluginClass;  // created on a match on Android
    // The aliases under which the game's builds are signed for its store accounts.
    const std::array<std::string, 6> keystores = {"tigerhunt-play",   "tigerhunt-play-2", "tigerhunt-galaxy",
                                                  "tigerhunt-amazon", "tigerhunt-huawei", "tigerhunt-xiaomi"};

    void AnalyseANRThreads(th::Engine& engine);
    // A developer's test: provokes a not-responding state and blocks the calling thread for about
    // a minute. No control of the player's reaches it.
    void OnTestButtonClicked(th::Engine& engine);
};

}  // namespace AdsManager_Velmar

namespace th {

// The diagnostic panel: shows the build's keystore alias.
class test : public Component {
    TH_COMPONENT(test)
public:
    std::optional<AdsManager_Velmar::StoreData> storeData;
    Handle<Text> storeText;

    void ShowBanner();
    void SetBanner_TopCenter() {}
    void SetBanner_TopRight() {}
    void SetBanner_TopLeft() {}
    void SetBanner_BottomCenter() {}
    void SetBanner_BottomRight() {}
    void SetBanner_BottomLeft() {}

    static void Describe(TypeBuilder<test>& t);
    void Fields(FieldVisitor& v) override { TH_FIELD(v, storeText); }

protected:
    void Start() override;
};

}  // namespace th
