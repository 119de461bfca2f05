// The advertising SDK, our local stand-in for a mobile ad network's SDK: initialisation with an
// adapter status map, interstitial, rewarded and app-open full-screen ads, banner views and the ad
// inspector, all served by a simulated network.
//
// The game side is what the game's ad components call: RaiseAdEventsOnMainThread, Initialize, the
// three Load...Ad operations, CreateBannerView, OpenAdInspector, and the operations and events of
// the objects they hand out (FullScreenAd and its three kinds, BannerView). Everything else is the
// runner's and the tests' control of the simulated network and what they may look at.
//
// The simulated network.
// - Initialize reports "init" and then follows the init mode: Ok completes 1 s of real time later
//   (the callback gets the adapter status map), Fail throws std::runtime_error from Initialize,
//   Never does nothing more.
// - A load completes `Latency()` seconds of real time after it was asked for (default 0.5 s). Its
//   fill is decided when the result is due: a unit-level setting for the ad-unit identifier wins,
//   else a format-level setting for the load's format, else the default, which is to fill. A load
//   without fill fails with code 3 and the message "No fill.". Loads do not wait for Initialize.
// - A full-screen ad can be shown once. Show puts it on screen and its opening (the events opened,
//   impression recorded and paid, in that order) is delivered by the first Tick of a later frame,
//   so that the runner's FailShow can still make it fail to open. It stays on screen until
//   CloseShownAd (closed is raised). EarnReward reports the reward of the rewarded ad on screen,
//   once per show. Showing an ad that cannot be shown (already shown, stale, another ad on screen)
//   raises failed-to-open instead, from a later frame's Tick as well. While an ad is on screen it
//   covers the game (Engine::ScreenCover names it): the player's input does not reach the widgets.
// - Frequency cap (off unless SetFrequencyCap gives one), as a publisher sets it on a network's
//   dashboard: interstitial and app-open ads count together, rewarded ads are exempt. A cap forbids
//   a full-screen ad for `gapSeconds` after the last one that opened, and for `quietSeconds` after
//   the network's first start on this device (its first Initialize). While it forbids one, a load
//   whose result falls due then fails with no fill, and a show raises failed-to-open (the ad is
//   not used up: it can still be shown once the cap allows it). The network remembers its first
//   start and the last opening in the device's store, by the device's local clock; a clock that
//   went back before a remembered moment forbids nothing.
// - A banner view reports each load's result through its loaded or load-failed event. It is
//   visible from its creation until Hide (as a real banner view is); Show makes it visible again;
//   a loaded ad stays in it through Hide and Show. Automatic refresh is off by default
//   (SetBannerRefresh).
//
// Delivery. Everything runs on the engine's main thread. Load results, the init completion, show
// openings and show failures are queued and delivered by Tick(), which the owner calls once per
// frame on the main thread, after Engine::Step. A Tick delivers what is due by the engine's real
// time at that moment, in the order of due time, then of request; what a callback asks for during
// a Tick is delivered by a later Tick, never by the same one. The runner's controls (CloseShownAd,
// EarnReward, FailShow, ClickShownAd) raise their events at once, inside the call.
//
// Every call of the game side is reported as an engine event of kind "ad", before anything else
// happens: "init", "inspector", "FORMAT load UNIT", "FORMAT show UNIT", "FORMAT destroy UNIT",
// "banner create UNIT WxH ANCHOR", "banner load|show|hide|destroy UNIT", with FORMAT interstitial,
// rewarded, appopen or banner and ANCHOR top-right or bottom-left.
//
// Ownership and safety. The SDK owns every ad object and banner view it hands out; the game holds
// them through Handle<...>. Destroy() frees the object at once: every handle to it reads empty, and
// its pending results and events are dropped, so no handler of a destroyed object ever runs (not
// even the rest of an event whose earlier handler destroyed it). An object the game never destroys
// lives until the SDK goes or a new application run starts. The game's own callbacks must capture
// the game's handles, not raw pointers.
//
// Lifetime. One SDK serves one Engine: create it after the engine, give it to the game with
// engine.ProvideService(&sdk), and destroy it before the engine (its destructor withdraws it). A
// launch is a new application run: the objects, the ad on screen, pending deliveries and the init
// state of the last run are dropped without any callback; the network's settings stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/handle.h"

namespace th {

class Engine;
class AdsSdk;

enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner };

// "interstitial", "rewarded", "appopen", "banner".
std::string_view AdFormatName(AdFormat format);
// The format of one of those names; none for any other text.
std::optional<AdFormat> AdFormatFromName(std::string_view name);

// An ad request. The game always sends a new, empty one.
struct AdRequest {};

// An error reported by a load, a show or the ad inspector.
struct AdError {
    int32_t code = 0;
    std::string message;  // a short text that describes the failure
};

// An ad's earnings as the paid event reports them: `value` in millionths of the currency.
struct AdValue {
    int64_t value = 0;
    std::string currencyCode;
};

// The reward of a rewarded ad.
struct Reward {
    double amount = 0;
    std::string type;
};

enum class AdapterState { NotReady, Ready };

// One mediation adapter's state after initialisation.
struct AdapterStatus {
    std::string name;
    AdapterState state = AdapterState::NotReady;
};
// The adapters in the SDK's order.
using AdapterStatusMap = std::vector<AdapterStatus>;

// An event of an ad object: handlers are added with `+=` and run in the order they were added.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    AdEvent& operator+=(Handler handler) {
        if (handler) handlers_.push_back(std::move(handler));
        return *this;
    }
    std::size_t HandlerCount() const { return handlers_.size(); }

private:
    friend class AdsSdk;
    std::vector<Handler> handlers_;
};

// What the runner's controls may report instead of acting.
struct AdControlRefusal {
    std::string reason;
};

// ---- full-screen ads -----------------------------------------------------------------------------

// A loaded full-screen ad of one ad unit. The SDK owns it; hold it through a Handle.
class FullScreenAd : public Referable {
public:
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    AdFormat Format() const { return format_; }
    const std::string& AdUnitId() const { return unit_; }
    // True until the ad is shown (once) or made stale.
    bool CanShowAd() const { return !shown_ && !stale_; }
    // A text describing the response that filled the ad, for the log.
    const std::string& ResponseInfo() const { return responseInfo_; }
    // Reports "FORMAT destroy UNIT" and frees the ad: handles to it read empty, its pending events
    // are dropped. Nothing of the object may be used after this call.
    void Destroy();

    AdEvent<const AdValue&> onAdPaid;
    AdEvent<> onAdImpressionRecorded;
    AdEvent<> onAdClicked;
    AdEvent<> onAdFullScreenContentOpened;
    AdEvent<> onAdFullScreenContentClosed;
    AdEvent<const AdError&> onAdFullScreenContentFailed;

protected:
    FullScreenAd(AdsSdk& sdk, AdFormat format, std::string unit, std::string responseInfo);
    AdsSdk* sdk_;

private:
    friend class AdsSdk;
    AdFormat format_;
    std::string unit_;
    std::string responseInfo_;
    bool shown_ = false;
    bool stale_ = false;
};

class InterstitialAd : public FullScreenAd {
public:
    // Reports "interstitial show UNIT" and puts the ad on screen (or raises failed-to-open later).
    void Show();

private:
    friend class AdsSdk;
    InterstitialAd(AdsSdk& sdk, std::string unit, std::string responseInfo)
        : FullScreenAd(sdk, AdFormat::Interstitial, std::move(unit), std::move(responseInfo)) {}
};

class RewardedAd : public FullScreenAd {
public:
    // Reports "rewarded show UNIT" and puts the ad on screen (or raises failed-to-open later).
    // `onUserEarnedReward` runs at most once for this show, when the player has earned the reward.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

private:
    friend class AdsSdk;
    RewardedAd(AdsSdk& sdk, std::string unit, std::string responseInfo)
        : FullScreenAd(sdk, AdFormat::Rewarded, std::move(unit), std::move(responseInfo)) {}
};

class AppOpenAd : public FullScreenAd {
public:
    // Reports "appopen show UNIT" and puts the ad on screen (or raises failed-to-open later).
    void Show();

private:
    friend class AdsSdk;
    AppOpenAd(AdsSdk& sdk, std::string unit, std::string responseInfo)
        : FullScreenAd(sdk, AdFormat::AppOpen, std::move(unit), std::move(responseInfo)) {}
};

// ---- banner views --------------------------------------------------------------------------------

struct AdSize {
    int32_t width = 0;
    int32_t height = 0;
    static constexpr AdSize Banner() { return {320, 50}; }  // the standard banner
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

// Where a banner view is anchored on the screen.
enum class AdPosition { TopRight, BottomLeft };

// "top-right", "bottom-left".
std::string_view AdPositionName(AdPosition position);

// A banner view of one ad unit. The SDK owns it; hold it through a Handle.
class BannerView : public Referable {
public:
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    const std::string& AdUnitId() const { return unit_; }
    AdSize Size() const { return size_; }
    AdPosition Position() const { return position_; }

    // Reports "banner load UNIT"; the result arrives through onBannerAdLoaded or
    // onBannerAdLoadFailed after the latency.
    void LoadAd(const AdRequest& request);
    void Show();  // "banner show UNIT": the view becomes visible
    void Hide();  // "banner hide UNIT": the view becomes invisible; its ad stays in it
    // "banner destroy UNIT": frees the view; handles to it read empty, its pending results are
    // dropped. Nothing of the object may be used after this call.
    void Destroy();

    bool IsVisible() const { return visible_; }
    // True once a load has filled the view; a failed load later does not empty it.
    bool HasAd() const { return hasAd_; }
    // A text describing the last response, for the log; empty before the first result.
    const std::string& ResponseInfo() const { return responseInfo_; }

    AdEvent<> onBannerAdLoaded;
    AdEvent<const AdError&> onBannerAdLoadFailed;

private:
    friend class AdsSdk;
    BannerView(AdsSdk& sdk, std::string unit, AdSize size, AdPosition position);
    AdsSdk* sdk_;
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
    bool hasAd_ = false;
    std::string responseInfo_;
    uint64_t refreshChain_ = 0;  // the sequence number of the refresh that is due next, 0 for none
};

// ---- the SDK ---------------------------------------------------------------------------------------

using InitializationCallback = std::function<void(const AdapterStatusMap& statuses)>;
using InterstitialLoadCallback = std::function<void(InterstitialAd* ad, std::optional<AdError> error)>;
using RewardedLoadCallback = std::function<void(RewardedAd* ad, std::optional<AdError> error)>;
using AppOpenLoadCallback = std::function<void(AppOpenAd* ad, std::optional<AdError> error)>;
using AdInspectorClosedCallback = std::function<void(std::optional<AdError> error)>;

// How often the network lets full-screen ads open (see the file comment).
struct FrequencyCap {
    double gapSeconds = 0;    // the least time between the openings of two full-screen ads
    double quietSeconds = 0;  // none in this time after the network's first start on the device
};

// How Initialize behaves (the runner's `ads init ok|fail|never`).
enum class AdInitMode { Ok, Fail, Never };

class AdsSdk {
public:
    // The network's published test ad-unit identifiers.
    static constexpr std::string_view kTestInterstitialId = "test/interstitial";
    static constexpr std::string_view kTestRewardedId = "test/rewarded";
    static constexpr std::string_view kTestBannerId = "test/banner";
    static constexpr std::string_view kTestAppOpenId = "test/appopen";

    static constexpr double kInitializationSeconds = 1.0;  // real time from Initialize to completion
    static constexpr double kDefaultLatencySeconds = 0.5;
    static constexpr int32_t kNoFillCode = 3;
    static constexpr std::string_view kNoFillMessage = "No fill.";
    // Where the network remembers, in the device's store, its first start and the last opening of a
    // capped ad (whole seconds of the local clock, as text).
    static constexpr std::string_view kFirstStartKey = "SimulatedNetwork.firstStart";
    static constexpr std::string_view kLastOpenedKey = "SimulatedNetwork.lastFullScreenOpened";

    // Events go to `engine`, which must outlive the SDK.
    explicit AdsSdk(Engine& engine);
    ~AdsSdk();
    AdsSdk(const AdsSdk&) = delete;
    AdsSdk& operator=(const AdsSdk&) = delete;

    // ---- the game side -----------------------------------------------------------------------------
    // The SDK raises its events on the main thread either way; the switch is only remembered.
    void RaiseAdEventsOnMainThread(bool onMainThread) { eventsOnMainThread_ = onMainThread; }
    // Reports "init", then follows the init mode (Fail: throws std::runtime_error).
    void Initialize(InitializationCallback onInitialized);
    void LoadInterstitialAd(std::string_view adUnitId, const AdRequest& request, InterstitialLoadCallback onLoaded);
    void LoadRewardedAd(std::string_view adUnitId, const AdRequest& request, RewardedLoadCallback onLoaded);
    void LoadAppOpenAd(std::string_view adUnitId, const AdRequest& request, AppOpenLoadCallback onLoaded);
    // Reports "banner create UNIT WxH ANCHOR"; the view is not loaded yet.
    BannerView* CreateBannerView(std::string_view adUnitId, AdSize size, AdPosition position);
    // Reports "inspector". The simulated inspector closes by itself: `onClosed` runs at the next
    // Tick, with no error once initialisation has completed, with an error before.
    void OpenAdInspector(AdInspectorClosedCallback onClosed);

    // ---- the owner -----------------------------------------------------------------------------------
    // Main thread, once a frame after Engine::Step: delivers what is due (see the file comment).
    void Tick();
    // Drops the run's objects, the ad on screen, pending deliveries and the init state, without
    // running any callback. Runs by itself at every application launch.
    void NewRun();

    // ---- the runner's controls ------------------------------------------------------------------
    void SetInitMode(AdInitMode mode) { initMode_ = mode; }  // default Ok
    void SetAdapterStatuses(AdapterStatusMap statuses) { adapters_ = std::move(statuses); }
    // Loads asked for from now on take `seconds` of real time (negative counts as 0).
    void SetLatency(double seconds);
    // `unitOrFormat` names a format ("interstitial", "rewarded", "appopen", "banner": a setting for
    // all its units) or else one ad-unit identifier. A unit's own setting beats its format's.
    void SetFill(std::string_view unitOrFormat, bool fill);
    void SetUnitFill(std::string_view adUnitId, bool fill) { unitFill_[std::string(adUnitId)] = fill; }
    void SetFormatFill(AdFormat format, bool fill) { formatFill_[format] = fill; }
    // Forgets every fill setting: every load fills again.
    void ClearFill();
    // The full-screen ads loaded now for the unit (or for every unit of the format) can no longer
    // be shown. Banner views are not affected. Returns how many ads were marked.
    int MarkStale(std::string_view unitOrFormat);
    // The player closes the full-screen ad on screen (its opening is delivered first if it is
    // still due). False, with the reason, when no ad is on screen.
    bool CloseShownAd(AdControlRefusal* refusal = nullptr);
    // The rewarded ad on screen reports its reward (once per show); it stays on screen.
    bool EarnReward(AdControlRefusal* refusal = nullptr);
    // The ad that was just asked to show fails to open: it leaves the screen and raises
    // failed-to-open. False when no ad is on screen or the one on screen has already opened.
    bool FailShow(AdControlRefusal* refusal = nullptr);
    // The player clicks the full-screen ad on screen (clicked is raised).
    bool ClickShownAd(AdControlRefusal* refusal = nullptr);
    // Every `seconds` of real time after each result, a loaded banner view loads again by itself;
    // 0 (the default) turns refresh off. A refresh reports no "ad" event, only its result.
    void SetBannerRefresh(double seconds) { bannerRefresh_ = seconds > 0 ? seconds : 0; }
    void SetReward(Reward reward) { reward_ = std::move(reward); }  // default 10 "coins"
    // The network's frequency cap from now on; none (the default) lets every ad open.
    void SetFrequencyCap(std::optional<FrequencyCap> cap) { cap_ = cap; }

    // ---- what a test or the runner may look at ---------------------------------------------------
    AdInitMode InitMode() const { return initMode_; }
    bool EventsOnMainThread() const { return eventsOnMainThread_; }
    bool InitializationCompleted() const { return initCompleted_; }
    double Latency() const { return latency_; }
    double BannerRefresh() const { return bannerRefresh_; }
    const Reward& RewardOffered() const { return reward_; }
    // Whether a load of `format` for `adUnitId` fills now.
    bool Fills(AdFormat format, std::string_view adUnitId) const;
    const std::optional<FrequencyCap>& Cap() const { return cap_; }
    // Whether the frequency cap forbids a full-screen ad of `format` to fill or open now.
    bool CapForbids(AdFormat format) const;
    bool AdOnScreen() const { return screen_.active; }
    // The format and unit of the ad on screen (valid while AdOnScreen()).
    AdFormat FormatOnScreen() const { return screen_.format; }
    const std::string& UnitOnScreen() const { return screen_.unit; }
    bool AdOnScreenOpened() const { return screen_.active && screen_.opened; }
    // The ad object on screen; empty when none or when the game has destroyed it.
    Handle<FullScreenAd> ShownAd() const { return screen_.active ? screen_.ad : Handle<FullScreenAd>(); }
    // How many full-screen ads of `format` have opened since the SDK was made.
    int64_t OpenedCount(AdFormat format) const {
        const auto it = opened_.find(format);
        return it == opened_.end() ? 0 : it->second;
    }
    std::size_t LiveAdCount() const { return ads_.size(); }
    std::size_t BannerViewCount() const { return banners_.size(); }
    // Every banner view of the run, in creation order (a screen draws the visible ones).
    template <class F>
    void ForEachBanner(F&& f) const {
        for (const auto& view : banners_) f(static_cast<const BannerView&>(*view));
    }
    std::size_t PendingCount() const { return pending_.size(); }

private:
    friend class FullScreenAd;
    friend class InterstitialAd;
    friend class RewardedAd;
    friend class AppOpenAd;
    friend class BannerView;

    struct Pending {
        double due = 0;
        uint64_t seq = 0;
        int64_t afterFrame = -1;  // delivered only by a Tick of a later frame than this
        bool bound = false;       // dropped when `target` no longer exists
        Handle<Referable> target;
        std::function<void()> deliver;
    };
    struct Screen {
        bool active = false;
        bool opened = false;
        bool rewardEarned = false;
        uint64_t showSeq = 0;  // tells a pending opening whether it is still the one on screen
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        Handle<FullScreenAd> ad;
        std::function<void(const Reward&)> onReward;
    };

    void Report(AdFormat format, std::string_view op, std::string_view unit);
    uint64_t Queue(double delay, std::function<void()> deliver, Referable* target = nullptr, int64_t afterFrame = -1);
    template <class Ad, class Callback>
    void Load(AdFormat format, std::string_view adUnitId, Callback onLoaded);
    std::string NextResponseInfo(std::string_view unit);
    void ShowFullScreen(FullScreenAd& ad, std::function<void(const Reward&)> onReward);
    void Open();  // delivers the opening of the ad on screen
    void DestroyAd(FullScreenAd& ad);
    void LoadBanner(BannerView& view, bool reported);
    void DeliverBannerResult(BannerView& view);
    void SetBannerVisible(BannerView& view, bool visible);
    void DestroyBanner(BannerView& view);
    static bool Refuse(AdControlRefusal* refusal, std::string reason);
    // A moment the network remembers in the store; none when absent or unreadable.
    std::optional<int64_t> Remembered(std::string_view key) const;
    void Remember(std::string_view key) const;

    // Runs the handlers of `event` on `owner` with `args`, stopping as soon as the owner is gone.
    template <class Owner, class... Params, class... Args>
    static void Raise(Handle<Owner> owner, AdEvent<Params...> Owner::*event, const Args&... args) {
        Owner* o = owner.Get();
        if (!o) return;
        const std::vector<std::function<void(Params...)>> handlers = (o->*event).handlers_;
        for (const auto& handler : handlers) {
            if (owner.Empty()) return;
            handler(args...);
        }
    }

    Engine& engine_;
    AdInitMode initMode_ = AdInitMode::Ok;
    AdapterStatusMap adapters_{{"SimulatedNetwork", AdapterState::Ready}};
    bool eventsOnMainThread_ = false;
    bool initCompleted_ = false;
    double latency_ = kDefaultLatencySeconds;
    double bannerRefresh_ = 0;
    Reward reward_{10, "coins"};
    std::map<std::string, bool, std::less<>> unitFill_;
    std::map<AdFormat, bool> formatFill_;
    std::optional<FrequencyCap> cap_;
    std::map<AdFormat, int64_t> opened_;

    std::vector<std::unique_ptr<FullScreenAd>> ads_;
    std::vector<std::unique_ptr<BannerView>> banners_;
    std::vector<Pending> pending_;
    uint64_t nextSeq_ = 1;
    uint64_t nextResponse_ = 1;
    uint64_t nextShow_ = 1;
    uint64_t epoch_ = 0;  // counts the runs; a Tick stops delivering when a new run starts in it
    Screen screen_;
};

}  // namespace th
