// How a full-screen format (the interstitial, the rewarded video, the app-open advertisement)
// answers the events of each advertisement it loads: one table a format, with the name its log
// lines start with and its own actions for the opening, the close and the failure to open.
//
// Each event writes the format's line, then runs the format's action:
//   paid                 log   "NAME paid VALUE CURRENCY."
//   impression recorded  log   "NAME recorded an impression."
//   clicked              log   "NAME was clicked."
//   opened               log   "NAME full screen content opened."                           then `opened`
//   closed               log   "NAME full screen content closed."                           then `closed`
//   failed to open       error "NAME failed to open full screen content with error : MESSAGE" then `failed`
// A format without a name writes none of these lines; an event with neither a line nor an action
// gets no handler at all.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/handle.h"
#include "sdk/ads_sdk.h"

namespace th {

template <class Owner>
struct FullScreenAdEvents {
    using Action = void (*)(Owner& owner);

    std::string_view name;  // "Rewarded ad"; empty for a format that logs none of these events
    Action opened = nullptr;
    Action closed = nullptr;
    Action failed = nullptr;

    // Adds this table's handlers to `ad`'s events. Each holds a handle to `owner` and does nothing
    // once the owner has gone.
    void Attach(FullScreenAd& ad, Owner& owner) const {
        const Handle<Owner> self(&owner);
        const bool lines = !name.empty();
        if (lines) {
            ad.onAdPaid += Bound(self, &FullScreenAdEvents::Paid);
            ad.onAdImpressionRecorded += Bound(self, &FullScreenAdEvents::ImpressionRecorded);
            ad.onAdClicked += Bound(self, &FullScreenAdEvents::Clicked);
        }
        if (lines || opened) ad.onAdFullScreenContentOpened += Bound(self, &FullScreenAdEvents::Opened);
        if (lines || closed) ad.onAdFullScreenContentClosed += Bound(self, &FullScreenAdEvents::Closed);
        if (lines || failed) ad.onAdFullScreenContentFailed += Bound(self, &FullScreenAdEvents::Failed);
    }

    // What the handlers do, one event each (a test may raise one by hand).
    void Paid(Owner& owner, const AdValue& value) const {
        Line(owner, " paid " + std::to_string(value.value) + " " + value.currencyCode + ".");
    }
    void ImpressionRecorded(Owner& owner) const { Line(owner, " recorded an impression."); }
    void Clicked(Owner& owner) const { Line(owner, " was clicked."); }
    void Opened(Owner& owner) const {
        Line(owner, " full screen content opened.");
        Run(opened, owner);
    }
    void Closed(Owner& owner) const {
        Line(owner, " full screen content closed.");
        Run(closed, owner);
    }
    void Failed(Owner& owner, const AdError& error) const {
        if (!name.empty())
            owner.GetEngine().LogError(std::string(name) +
                                       " failed to open full screen content with error : " + error.message);
        Run(failed, owner);
    }

private:
    // A handler that runs `answer` of a copy of this table on the owner, while the owner lives.
    template <class... Args>
    auto Bound(Handle<Owner> self, void (FullScreenAdEvents::*answer)(Owner&, Args...) const) const {
        return [self, table = *this, answer](Args... args) {
            if (Owner* owner = self.Get()) (table.*answer)(*owner, args...);
        };
    }
    void Line(Owner& owner, std::string_view rest) const {
        if (!name.empty()) owner.GetEngine().Log(std::string(name) + std::string(rest));
    }
    static void Run(Action action, Owner& owner) {
        if (action) action(owner);
    }
};

}  // namespace th
