#include "ads/admob_banner.h"
#include "ads/admob_banner_custom.h"
#include "ads/admob_interstitial.h"
#include "ads/admob_rewarded.h"
#include "ads/app_open_ad_manager.h"
#include "ads/ads_manager.h"
#include "analytics/analytics_manager.h"
#include "analytics/firebase_analytics.h"
#include "menu/settings.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "startup/dont_destroy.h"

namespace th {

std::vector<SceneDef> MakeBuildList(std::shared_ptr<const GameContent> content) {
    std::vector<SceneDef> scenes;
    // The splash opens the run; the consent gate hands over to build index 1, the main menu.
    scenes.push_back({std::string(kSplashScene), [content](Engine& e, Scene&) { BuildSplash(e, *content); }});
    scenes.push_back({std::string(kMainMenuScene), [content](Engine& e, Scene&) { BuildMainMenu(e, *content); }});
    scenes.push_back({std::string(kGamePlayScene), [content](Engine& e, Scene&) { BuildGamePlay(e, *content); }});
    scenes.push_back({std::string(kConsentScene), [content](Engine& e, Scene&) { BuildConsent(e, *content); }});
    return scenes;
}

void CreateRunWideObjects(Engine& engine, const GameContent& content) {
    // The player's stored settings hold from the first frame of every run, whichever scene it
    // starts in.
    Settings::ApplyStored(engine);
    // The build's settings asset, among its built-in resources. A build without one has no ANR
    // monitor: the gate says so in its error line.
    if (content.ads.storeData) engine.AddResource("StoreData", *content.ads.storeData);
    // The advertising façade and its five formats on one object, with the ad loading overlay.
    GameObject& ads = ui::Node(engine, nullptr, "AdsManager");
    ads.AddComponent<AdmobInterstitial>();
    ads.AddComponent<AdmobBanner>();
    ads.AddComponent<AdmobBannerCustom>();
    ads.AddComponent<AdmobRewarded>();
    ads.AddComponent<AppOpenAdManager>();
    AdsManager& facade = ads.AddComponent<AdsManager>();
    content.ads.adsManager.ApplyTo(facade);
    GameObject& overlay = ui::Node(engine, &ads, "AdLoadingBG", false);
    overlay.AddComponent<adLoadingCanvas>();
    ui::Label(engine, &overlay, "AdLoadingText");
    facade.adLoadingBG = Handle<GameObject>(&overlay);
    ads.AddComponent<DontDestroy>();
    GameObject& analytics = ui::Node(engine, nullptr, "AnalyticsManager");
    analytics.AddComponent<AnalyticsManager>();
    analytics.AddComponent<FirebaseAnalytics>();
    analytics.AddComponent<DontDestroy>();
}

void OverrideContent(Content& content, const std::string& type, const std::string& field, const std::string& json) {
    if ((type == "FreeMode" && field == "questMissions") || (type == "MainMenu" && field == "quest")) {
        content.OverrideTop(kMissionsFile, "missions", json);
        return;
    }
    content.Override(type, field, json);
}

}  // namespace th
