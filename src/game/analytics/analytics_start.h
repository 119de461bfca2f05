// Prepares the analytics SDK at start-up: when its object first becomes active it asks the SDK to
// check and fix its dependencies; the answer arrives on the SDK's worker thread, which either logs
// why the SDK cannot be used or stores the SDK's app object in `app`.
//
// The continuation touches only `app` (atomic, so the main thread may read it at any time) and
// the SDK (its app objects and its thread-safe PostError, which the SDK's owner delivers to the
// engine's log on the main thread). It holds a pointer to this component, so the component waits
// for it before going away: in OnDestroy and, for a run freed without hooks, in its destructor.
#pragma once

#include <atomic>
#include <future>

#include "engine/object.h"
#include "sdk/analytics_sdk.h"

namespace th {

class FirebaseAnalytics : public Component {
    TH_COMPONENT(FirebaseAnalytics)
public:
    FirebaseAnalytics() = default;
    ~FirebaseAnalytics() override;

    // The SDK's app object (owned by the SDK); empty until the start-up check has succeeded.
    // Written only by the check's continuation.
    std::atomic<AnalyticsApp*> app{nullptr};

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void WaitForStartUp();

    std::shared_future<void> startUp_;  // ready once the continuation has returned
};

}  // namespace th
