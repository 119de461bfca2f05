#include "game/analytics/analytics_start.h"

#include <string>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(FirebaseAnalytics)

FirebaseAnalytics::~FirebaseAnalytics() { WaitForStartUp(); }

void FirebaseAnalytics::Awake() {
    AnalyticsSdk* sdk = GetEngine().GetService<AnalyticsSdk>();
    if (!sdk) {
        GetEngine().LogError("FirebaseAnalytics: no analytics SDK in this run");
        return;
    }
    // The platform is read here, on the main thread; the continuation only takes the answer.
    // "desktop" is the editor on a desktop; every other platform is the phone.
    const bool desktop = GetEngine().GetDevice().platform == "desktop";
    startUp_ = sdk->CheckAndFixDependenciesAsync([this, sdk, desktop](DependencyStatus status) {
        if (status != DependencyStatus::Available) {
            sdk->PostError("Could not resolve all Firebase dependencies: " + DependencyStatusName(status));
            return;
        }
        app.store(desktop ? sdk->Create() : sdk->DefaultInstance());
    });
}

void FirebaseAnalytics::OnDestroy() { WaitForStartUp(); }

void FirebaseAnalytics::WaitForStartUp() {
    if (startUp_.valid()) startUp_.wait();
}

}  // namespace th
