/*
 * Reads a key alias from the StoreData resource and, on Android, starts a Java plugin when that
 * alias is one the handler lists. AdsManager::Start sets this going through AnalyseANRThreads. The
 * component at the end reads the same resource to display the alias.
 */
#include "game/ads/anr_handler.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "engine/engine.h"
#include "game/ads/ads_manager.h"

namespace AdsManager_Velmar {

// A missing resource returns none without a message and leaves the report to the caller. Malformed
// content is logged here, since a ContentError from the parsing, the field or Done ends in the
// same catch.
std::optional<StoreData> LoadStoreData(th::Engine& engine) {
    const std::string* text = engine.LoadResource("StoreData");
    if (!text) return std::nullopt;
    try {
        const nlohmann::json doc = th::ParseContentJson(*text, "StoreData", "");
        th::Reader asset(doc, "StoreData", "");
        StoreData data{asset["keystoreAlias"].String()};
        asset.Done();
        return data;
    } catch (const th::ContentError& e) {
        engine.LogError(e.what());  // the asset, where in it and what was expected
        return std::nullopt;
    }
}

void ANRHandler::AnalyseANRThreads(th::Engine& engine) {
    storeData = LoadStoreData(engine);
    if (!storeData) {
        engine.LogError("'storeData' not found, ANR-Threads will not be analysed.");
        return;
    }
    for (const std::string& alias : keystores) {
        // The comparison is exact, case included. With no match nothing is started or logged.
        if (alias != storeData->keystoreAlias) continue;
        if (engine.GetDevice().platform == "android") {
            // Kept in a member because OnTestButtonClicked calls the same class later; off Android
            // it stays null and a match is only logged.
            pluginClass = std::make_unique<th::AndroidJavaClass>(engine, std::string(kPluginClass));
            pluginClass->CallStatic("create");
            pluginClass->CallStatic("start");
        }
        engine.Log("STORE MATCHED = " + alias);
    }
}

void ANRHandler::OnTestButtonClicked(th::Engine& engine) {
    // The plugin exists only after AnalyseANRThreads has found a match, so before that the button
    // does nothing.
    if (engine.GetDevice().platform != "android" || !pluginClass) return;
    pluginClass->CallStatic("generateANROnMainThreadTEST");
    // Holds the calling thread for at least 60 × 1000 ms, a full minute, logging 0 to 59 as it
    // goes.
    for (int i = 0; i < 60; ++i) {
        engine.LogError(std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

}  // namespace AdsManager_Velmar

namespace th {

TH_DEFINE_COMPONENT(test)

void test::Describe(TypeBuilder<test>& t) {
    t.Op("ShowBanner", &test::ShowBanner);
    t.Op("SetBanner_TopCenter", &test::SetBanner_TopCenter);
    t.Op("SetBanner_TopRight", &test::SetBanner_TopRight);
    t.Op("SetBanner_TopLeft", &test::SetBanner_TopLeft);
    t.Op("SetBanner_BottomCenter", &test::SetBanner_BottomCenter);
    t.Op("SetBanner_BottomRight", &test::SetBanner_BottomRight);
    t.Op("SetBanner_BottomLeft", &test::SetBanner_BottomLeft);
}

void test::Start() {
    storeData = AdsManager_Velmar::LoadStoreData(GetEngine());
    // Without store data the label keeps the text it had.
    if (storeData) SetText(storeText, storeData->keystoreAlias);
}

void test::ShowBanner() {
    // Get has already logged the missing façade, so null needs no message here.
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowBannerAd();
}

}  // namespace th
