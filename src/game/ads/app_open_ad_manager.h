// The app-open advertisement: one kept loaded (and reloaded after every failure, 90 seconds later)
// and shown when the façade asks, once per run, from the main menu's first activation.
#pragma once

#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/run_static.h"
#include "game/ads/full_screen_ad_events.h"
#include "sdk/ads_sdk.h"

namespace th {

class AppOpenAdManager : public Component {
    TH_COMPONENT(AppOpenAdManager)
public:
    static inline RunHandle<AppOpenAdManager> instance;  // set when the component starts; nothing reads it

    static constexpr double kRetrySeconds = 90.0;
    static constexpr double kMaxAgeHours = 4.0;

    std::string APP_OpenUnitID;  // live ad-unit identifier; copied in trimmed by the façade
    Handle<AppOpenAd> ad;        // the slot; initially empty
    bool isShowingAd = false;    // the ready flag: set by a load and by an opening, cleared by a close or a failure
    double loadTime = 0;         // when the slot's advertisement loaded, local clock seconds
    bool TestAds = false;        // loads use the network's test identifier for app-open advertisements

    // Replaces the slot's advertisement with a fresh load (also the delayed call "LoadAd").
    void LoadAd();
    // Shows the slot's advertisement if the network can show it; otherwise starts a load.
    void ShowAppOpenAd();
    // For the façade's ShowAppOpenAds: as ShowAppOpenAd, but only while `isShowingAd` is true.
    void ShowIfReady();
    // The slot holds an advertisement loaded less than 4 hours ago.
    bool IsAdAvailable() const;

    // The advertisement's events, attached once to each loaded advertisement: "App open ad ..."
    // lines; the opening, the close and a failure to open each start the next load (the opening
    // while the advertisement is still on screen: the load releases its object) and set the ready
    // flag, up for the opening, down for the others.
    static const FullScreenAdEvents<AppOpenAdManager> kAdEvents;

    static void Describe(TypeBuilder<AppOpenAdManager>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void OnLoaded(AppOpenAd* loaded, const std::optional<AdError>& error);
};

}  // namespace th
