#include "game/ads/ads_manager.h"
#include "game/ads/app_open_ad_manager.h"
#include "game/ads/banner.h"
#include "game/ads/banner_custom.h"
#include "game/ads/interstitial.h"
#include "game/ads/rewarded.h"
#include "game/analytics/analytics_manager.h"
#include "game/analytics/analytics_start.h"
#include "game/menu/settings.h"
#include "game/startup/dont_destroy.h"
#include "scenes/layout.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace th {

namespace {
// A scene's build, followed by the layout of its interface.
SceneDef Laid(std::string_view name, std::shared_ptr<const GameContent> content,
              void (*build)(Engine&, const GameContent&)) {
    return {std::string(name), [name, content, build](Engine& e, Scene& scene) {
                build(e, *content);
                const auto layout = content->layout.find(name);
                if (layout != content->layout.end()) ApplyLayout(e, name, RootsOf(scene), layout->second);
            }};
}
}  // namespace

std::vector<SceneDef> MakeBuildList(std::shared_ptr<const GameContent> content) {
    // The splash opens the run; the consent gate hands over to build index 1, the main menu.
    return {Laid(kSplashScene, content, BuildSplash), Laid(kMainMenuScene, content, BuildMainMenu),
            Laid(kGamePlayScene, content, BuildGamePlay), Laid(kConsentScene, content, BuildConsent)};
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
    if (const auto layout = content.layout.find(kRunWideLayout); layout != content.layout.end())
        ApplyLayout(engine, kRunWideLayout, {&ads}, layout->second);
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
