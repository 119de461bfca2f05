#include "ads/admob_rewarded.h"
#include "ads/ads_manager.h"
#include "analytics/analytics_manager.h"
#include "analytics/firebase_analytics.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "startup/dont_destroy.h"

namespace th {

std::vector<SceneDef> MakeBuildList(std::shared_ptr<const Content> content) {
    std::vector<SceneDef> scenes;
    // The splash opens the run; the consent gate hands over to build index 1, the main menu.
    scenes.push_back({std::string(kSplashScene), [content](Engine& e, Scene&) { BuildSplash(e, *content); }});
    scenes.push_back({std::string(kMainMenuScene), [content](Engine& e, Scene&) { BuildMainMenu(e, *content); }});
    scenes.push_back({std::string(kGamePlayScene), [content](Engine& e, Scene&) { BuildGamePlay(e, *content); }});
    scenes.push_back({std::string(kConsentScene), [content](Engine& e, Scene&) { BuildConsent(e, *content); }});
    return scenes;
}

void CreateRunWideObjects(Engine& engine, const Content&) {
    GameObject& ads = ui::Node(engine, nullptr, "AdsManager");
    ads.AddComponent<AdmobRewarded>();
    ads.AddComponent<AdsManager>();
    ads.AddComponent<DontDestroy>();
    GameObject& analytics = ui::Node(engine, nullptr, "AnalyticsManager");
    analytics.AddComponent<AnalyticsManager>();
    analytics.AddComponent<FirebaseAnalytics>();
    analytics.AddComponent<DontDestroy>();
}

void ValidateContent(const Content& content) {
    ValidateMissions(content);
    ValidateSplash(content);
    ValidateConsent(content);
    ValidateMainMenu(content);
    ValidateDailyRewards(content);
    ValidateGamePlay(content);
}

void OverrideContent(Content& content, const std::string& type, const std::string& field, const std::string& json) {
    if ((type == "FreeMode" && field == "questMissions") || (type == "MainMenu" && field == "quest")) {
        content.OverrideTop(kMissionsFile, "missions", json);
        return;
    }
    content.Override(type, field, json);
}

}  // namespace th
