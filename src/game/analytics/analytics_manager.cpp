/*
 * Builds each event name by joining text and numbers, so the name carries all the data and no
 * separate parameters are passed. Most operations end in Send, which looks up the analytics
 * service on every call; ZellAnalyticsEvent goes straight to the engine instead.
 */
#include "game/analytics/analytics_manager.h"

#include <utility>

#include "engine/engine.h"
#include "sdk/analytics_sdk.h"

namespace th {

TH_DEFINE_COMPONENT(AnalyticsManager)

void AnalyticsManager::Describe(TypeBuilder<AnalyticsManager>& t) {
    // Levels, levels and ZellAnalyticsEvent take two arguments: they are called from code only.
    t.Op("ADS", &AnalyticsManager::ADS);
    t.Op("MainMenu", &AnalyticsManager::MainMenu);
    t.Op("Garage", &AnalyticsManager::Garage);
    t.Op("test", &AnalyticsManager::test);
    t.Op("SendCustomMessage", &AnalyticsManager::SendCustomMessage);
    t.Op("Levels", &AnalyticsManager::Levels);
    t.Op("levels", &AnalyticsManager::levels);
    t.Op("ZellAnalyticsEvent", &AnalyticsManager::ZellAnalyticsEvent);
}

void AnalyticsManager::Awake() { instance = Handle<AnalyticsManager>(this); }

void AnalyticsManager::ADS(std::string val) { Send("ADS_" + val); }

void AnalyticsManager::MainMenu(std::string val) { Send("MainMenu_" + val); }

void AnalyticsManager::Garage(std::string val) { Send("Garage_" + val); }

// No separator is added after the number: level 3 with "_Start" gives "Level_3_Start".
void AnalyticsManager::Levels(int32_t Level, std::string name) { Send("Level_" + std::to_string(Level) + name); }

// Differs from Levels by letter case, argument order and the missing prefix: "Stage" with 4 gives
// "Stage4".
void AnalyticsManager::levels(std::string name, int32_t level) { Send(name + std::to_string(level)); }

void AnalyticsManager::test(std::string name) { Send(name + "1"); }

void AnalyticsManager::SendCustomMessage(std::string name) { Send(name); }

void AnalyticsManager::ZellAnalyticsEvent(std::string name, int32_t levelNumber) {
    // This path does not look up AnalyticsSdk, so a run without that service does not drop the
    // event here.
    GetEngine().EngineAnalyticsEvent(name + std::to_string(levelNumber));
}

void AnalyticsManager::Send(const std::string& eventName) {
    AnalyticsSdk* sdk = GetEngine().GetService<AnalyticsSdk>();
    if (!sdk) {
        GetEngine().LogError("AnalyticsManager: no analytics SDK in this run; event " + eventName + " dropped");
        return;
    }
    sdk->LogEvent(eventName);
}

}  // namespace th
