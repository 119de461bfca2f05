/*
 * Simulates an ad network on the engine's real time. Loads, shows and inspector calls become
 * Pending entries through Queue, and Tick later runs the ones that are due. The ad objects forward
 * their operations to the SDK, which owns them along with the queue and the single Screen slot. A
 * shown ad takes the slot at once, opens in a later frame and gives the slot up when it is closed,
 * fails to open or a new run starts. Callbacks may call back into the SDK, so state is updated and
 * needed values are copied before they run.
 */
#include "sdk/ads_sdk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "engine/device.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"

namespace th {

namespace {

// Real time sums frame steps, so a result due after exactly N frames may read a hair early.
constexpr double kDueSlack = 1e-9;
constexpr int32_t kShowErrorCode = 1;
constexpr int32_t kInspectorErrorCode = 1;
constexpr std::string_view kCurrency = "USD";

// What one opened ad earns, in millionths of the currency.
int64_t PaidValue(AdFormat format) {
    switch (format) {
        // In millionths, 12000 is 0.012 of one currency unit.
        case AdFormat::Interstitial: return 12000;
        case AdFormat::Rewarded: return 30000;
        case AdFormat::AppOpen: return 8000;
        case AdFormat::Banner: return 1000;
    }
    return 0;
}

}  // namespace

// These names serve both as the first word of the reported events and as the format names the
// runner's controls accept, so changing one changes both.
std::string_view AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "appopen";
        case AdFormat::Banner: return "banner";
    }
    return "unknown";
}

// Searches by calling AdFormatName, so the spellings live in one place. The match is exact, and a
// new format has to be added to this list to be found.
std::optional<AdFormat> AdFormatFromName(std::string_view name) {
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner})
        if (AdFormatName(f) == name) return f;
    return std::nullopt;
}

std::string_view AdPositionName(AdPosition position) {
    return position == AdPosition::TopRight ? "top-right" : "bottom-left";
}

// ---- the objects ---------------------------------------------------------------------------------

FullScreenAd::FullScreenAd(AdsSdk& sdk, AdFormat format, std::string unit, std::string responseInfo)
    : Referable(sdk.engine_.Slots()),
      sdk_(&sdk),
      format_(format),
      unit_(std::move(unit)),
      responseInfo_(std::move(responseInfo)) {}

BannerView::BannerView(AdsSdk& sdk, std::string unit, AdSize size, AdPosition position)
    : Referable(sdk.engine_.Slots()), sdk_(&sdk), unit_(std::move(unit)), size_(size), position_(position) {}

void FullScreenAd::Destroy() { sdk_->DestroyAd(*this); }
void InterstitialAd::Show() { sdk_->ShowFullScreen(*this, nullptr); }
void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    sdk_->ShowFullScreen(*this, std::move(onUserEarnedReward));
}
void AppOpenAd::Show() { sdk_->ShowFullScreen(*this, nullptr); }

// The flag asks for a "load" report; automatic refreshes go through the same LoadBanner with
// false.
void BannerView::LoadAd(const AdRequest& /*request*/) { sdk_->LoadBanner(*this, true); }
void BannerView::Show() { sdk_->SetBannerVisible(*this, true); }
void BannerView::Hide() { sdk_->SetBannerVisible(*this, false); }
void BannerView::Destroy() { sdk_->DestroyBanner(*this); }

// ---- the SDK ---------------------------------------------------------------------------------------

AdsSdk::AdsSdk(Engine& engine) : engine_(engine) {
    // A full-screen ad covers the game: nothing under it can be tapped.
    engine_.SetScreenCover([this] {
        // The slot is read on each call, so the cover follows screen_ without being set again when
        // an ad comes or goes.
        if (!screen_.active) return std::string();
        return "the " + std::string(AdFormatName(screen_.format)) + " ad " + screen_.unit;
    });
    // A launch is a new application run: the ads of the last run are gone with its process.
    engine_.AddLaunchListener(this, [this] { NewRun(); });
}

AdsSdk::~AdsSdk() {
    // The listener and the cover both capture this SDK, so they must be withdrawn before it is
    // gone.
    engine_.RemoveLaunchListeners(this);
    engine_.SetScreenCover({});
    // Another SDK provided in the meantime stays registered.
    if (engine_.GetService<AdsSdk>() == this) engine_.ProvideService<AdsSdk>(nullptr);
}

// The parts are joined by single spaces, for example "rewarded load test/rewarded".
void AdsSdk::Report(AdFormat format, std::string_view op, std::string_view unit) {
    std::string text(AdFormatName(format));
    text += ' ';
    text += op;
    text += ' ';
    text += unit;
    engine_.Emit("ad", text);
}

uint64_t AdsSdk::Queue(double delay, std::function<void()> deliver, Referable* target, int64_t afterFrame) {
    Pending p;
    p.due = engine_.RealtimeSinceStartup() + delay;
    p.seq = nextSeq_++;
    p.afterFrame = afterFrame;
    // Kept apart from the handle, because a handle that was never set and one whose object is gone
    // both read empty. Tick must drop only the second kind.
    p.bound = target != nullptr;
    p.target = Handle<Referable>(target);
    p.deliver = std::move(deliver);
    pending_.push_back(std::move(p));
    return pending_.back().seq;
}

void AdsSdk::Tick() {
    if (pending_.empty()) return;
    const double now = engine_.RealtimeSinceStartup() + kDueSlack;
    const int64_t frame = engine_.FrameCount();
    // An entry made in frame 10 with afterFrame 10 is held for the rest of that frame and can go
    // out from frame 11, even with a delay of 0.
    const auto notReady = [&](const Pending& p) { return p.due > now || p.afterFrame >= frame; };
    const auto split = std::stable_partition(pending_.begin(), pending_.end(), notReady);
    if (split == pending_.end()) return;
    // The ready entries leave pending_ before any of them runs. Callbacks can then queue or erase
    // entries without disturbing this loop, and what they queue waits for a later Tick.
    std::vector<Pending> batch(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    // Due time comes before request order: a load asked for at 0 s with latency 0.5 is delivered
    // after one asked for at 0.1 s with latency 0.2, since 0.3 is earlier than 0.5.
    std::sort(batch.begin(), batch.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    const uint64_t epoch = epoch_;
    // Destroying an object erases its entries from pending_ only. Those already moved into this
    // batch are caught by the handle test below.
    for (Pending& p : batch) {
        if (epoch_ != epoch) return;                // a new run started inside a callback
        if (p.bound && p.target.Empty()) continue;  // its object was destroyed meanwhile
        p.deliver();
    }
}

void AdsSdk::NewRun() {
    // Stops a Tick that is running further up the call stack, whose batch the clearing of pending_
    // cannot reach. The sequence, response and show counters are not reset, so their numbers are
    // not reused in the next run.
    ++epoch_;
    pending_.clear();
    screen_ = Screen{};
    ads_.clear();
    banners_.clear();
    initCompleted_ = false;
}

// ---- initialisation and the inspector ---------------------------------------------------------------

void AdsSdk::Initialize(InitializationCallback onInitialized) {
    engine_.Emit("ad", "init");
    switch (initMode_) {
        // Thrown before anything is queued, so the callback does not run in this mode.
        case AdInitMode::Fail: throw std::runtime_error("the ad SDK failed to initialise (simulated)");
        case AdInitMode::Never: return;
        case AdInitMode::Ok: break;
    }
    // Written only under a cap and only when no readable moment is stored, so a later Initialize
    // does not restart the quiet time.
    if (cap_ && !Remembered(kFirstStartKey)) Remember(kFirstStartKey);
    Queue(kInitializationSeconds, [this, onInitialized = std::move(onInitialized)] {
        // Set before the callback, which may already open the inspector and find initialisation
        // complete.
        initCompleted_ = true;
        const AdapterStatusMap statuses = adapters_;  // the callback may change the SDK's list
        if (onInitialized) onInitialized(statuses);
    });
}

void AdsSdk::OpenAdInspector(AdInspectorClosedCallback onClosed) {
    engine_.Emit("ad", "inspector");
    // Decided at the time of the call, not of delivery: an inspector opened just before
    // initialisation completes still reports the error.
    std::optional<AdError> error;
    if (!initCompleted_)
        error = AdError{kInspectorErrorCode, "The ad inspector cannot open before the SDK has initialised."};
    Queue(0, [onClosed = std::move(onClosed), error = std::move(error)] {
        if (onClosed) onClosed(error);
    });
}

// ---- full-screen ads ------------------------------------------------------------------------------

std::string AdsSdk::NextResponseInfo(std::string_view unit) {
    return "SimulatedNetwork response " + std::to_string(nextResponse_++) + " for " + std::string(unit);
}

template <class Ad, class Callback>
void AdsSdk::Load(AdFormat format, std::string_view adUnitId, Callback onLoaded) {
    // Copied because the caller's text may be gone by the time the queued result runs.
    std::string unit(adUnitId);
    Report(format, "load", unit);
    // No target is bound, since the ad object does not exist until the result is delivered. Fill
    // and cap are both checked at that moment.
    Queue(latency_, [this, format, unit = std::move(unit), onLoaded = std::move(onLoaded)] {
        if (!Fills(format, unit) || CapForbids(format)) {
            if (onLoaded) onLoaded(nullptr, AdError{kNoFillCode, std::string(kNoFillMessage)});
            return;
        }
        // The constructors are private and open to AdsSdk as a friend, which std::make_unique is
        // not, hence the plain new.
        auto owned = std::unique_ptr<Ad>(new Ad(*this, unit, NextResponseInfo(unit)));
        Ad* ad = owned.get();
        // Stored before the callback runs, so a callback that destroys the ad at once finds it in
        // ads_.
        ads_.push_back(std::move(owned));
        if (onLoaded) onLoaded(ad, std::nullopt);
    });
}

void AdsSdk::LoadInterstitialAd(std::string_view adUnitId, const AdRequest& /*request*/,
                                InterstitialLoadCallback onLoaded) {
    Load<InterstitialAd>(AdFormat::Interstitial, adUnitId, std::move(onLoaded));
}

void AdsSdk::LoadRewardedAd(std::string_view adUnitId, const AdRequest& /*request*/, RewardedLoadCallback onLoaded) {
    Load<RewardedAd>(AdFormat::Rewarded, adUnitId, std::move(onLoaded));
}

void AdsSdk::LoadAppOpenAd(std::string_view adUnitId, const AdRequest& /*request*/, AppOpenLoadCallback onLoaded) {
    Load<AppOpenAd>(AdFormat::AppOpen, adUnitId, std::move(onLoaded));
}

void AdsSdk::ShowFullScreen(FullScreenAd& ad, std::function<void(const Reward&)> onReward) {
    Report(ad.format_, "show", ad.unit_);
    const char* failure = nullptr;
    if (ad.shown_)
        failure = "The ad has already been shown.";
    else if (ad.stale_)
        failure = "The ad has expired and can no longer be shown.";
    else if (screen_.active)
        failure = "Another full-screen ad is already on screen.";
    else if (CapForbids(ad.format_))
        failure = "The network's frequency cap allows no full-screen ad yet.";
    // A refusal leaves the slot and the ad's flags untouched, so an ad turned away by the cap or
    // by another ad on screen can be shown later. The error is bound to the ad and is dropped if
    // the ad is destroyed first.
    if (failure) {
        Queue(
            0,
            [h = Handle<FullScreenAd>(&ad), error = AdError{kShowErrorCode, failure}] {
                Raise(h, &FullScreenAd::onAdFullScreenContentFailed, error);
            },
            &ad, engine_.FrameCount());
        return;
    }
    // Set at the request, not at the opening, and not taken back by FailShow: an ad that fails to
    // open that way is used up.
    ad.shown_ = true;
    screen_ = Screen{};
    screen_.active = true;
    screen_.showSeq = nextShow_++;
    screen_.format = ad.format_;
    screen_.unit = ad.unit_;
    screen_.ad = Handle<FullScreenAd>(&ad);
    screen_.onReward = std::move(onReward);
    // Not bound to the ad: the ad stays on screen and opens even if the game destroys the object.
    Queue(
        0,
        [this, show = screen_.showSeq] {
            // The show number guards against a replaced ad. If show 4 is closed and show 5 starts
            // in the same frame, the entry of show 4 finds 5 in the slot and does nothing. The
            // opened flag stops a second opening after a control has already forced one.
            if (screen_.active && !screen_.opened && screen_.showSeq == show) Open();
        },
        nullptr, engine_.FrameCount());
}

// Callers check that the slot is active and not yet opened, which keeps the count and the events
// to one per show. The count and the stored moment are updated even if the game has destroyed the
// ad object.
void AdsSdk::Open() {
    screen_.opened = true;
    ++opened_[screen_.format];
    // Rewarded ads are exempt from the cap, so opening one does not start the gap either.
    if (cap_ && screen_.format != AdFormat::Rewarded) Remember(kLastOpenedKey);
    // The handle and the paid value are taken from the slot first, because a handler may close the
    // ad and reset the slot. If a handler destroys the ad, the remaining events find an empty
    // handle and are skipped.
    const Handle<FullScreenAd> ad = screen_.ad;
    const AdValue paid{PaidValue(screen_.format), std::string(kCurrency)};
    Raise(ad, &FullScreenAd::onAdFullScreenContentOpened);
    Raise(ad, &FullScreenAd::onAdImpressionRecorded);
    Raise(ad, &FullScreenAd::onAdPaid, paid);
}

void AdsSdk::DestroyAd(FullScreenAd& ad) {
    Report(ad.format_, "destroy", ad.unit_);
    // Has to come before the ad is freed, as afterwards the handles would read empty and match
    // nothing. The slot is left alone, so an ad destroyed while on screen still covers the game
    // until it is closed.
    std::erase_if(pending_, [&](const Pending& p) { return p.bound && p.target.Get() == &ad; });
    const auto it = std::find_if(ads_.begin(), ads_.end(), [&](const auto& a) { return a.get() == &ad; });
    if (it == ads_.end()) return;
    // Moved out first, so that ads_ no longer lists the ad when its destructor and those of its
    // handlers run.
    const std::unique_ptr<FullScreenAd> doomed = std::move(*it);
    ads_.erase(it);
}  // `doomed` frees the ad here

// ---- banner views ----------------------------------------------------------------------------------

BannerView* AdsSdk::CreateBannerView(std::string_view adUnitId, AdSize size, AdPosition position) {
    engine_.Emit("ad", "banner create " + std::string(adUnitId) + " " + std::to_string(size.width) + "x" +
                           std::to_string(size.height) + " " + std::string(AdPositionName(position)));
    banners_.push_back(std::unique_ptr<BannerView>(new BannerView(*this, std::string(adUnitId), size, position)));
    // The pointer stays valid while banners_ grows, because the vector moves the owning pointers
    // and not the views.
    return banners_.back().get();
}

void AdsSdk::LoadBanner(BannerView& view, bool reported) {
    if (reported) Report(AdFormat::Banner, "load", view.unit_);
    Queue(
        latency_,
        [this, h = Handle<BannerView>(&view)] {
            if (BannerView* v = h.Get()) DeliverBannerResult(*v);
        },
        &view);
}

void AdsSdk::DeliverBannerResult(BannerView& view) {
    // The event at the end is raised through a handle, since a handler may destroy the view.
    const Handle<BannerView> h(&view);
    const bool fill = Fills(AdFormat::Banner, view.unit_);
    if (fill) {
        view.hasAd_ = true;
        view.responseInfo_ = NextResponseInfo(view.unit_);
    }
    // Each result cancels the refresh planned by the one before it. If refresh 12 is waiting and a
    // manual load delivers first and plans refresh 15, entry 12 finds 15 in the view and does
    // nothing, so only one refresh cycle goes on.
    view.refreshChain_ = 0;
    // Tests hasAd_ rather than this fill, so a view that was filled once keeps refreshing after a
    // failed load, while one that has not been filled yet does not start.
    if (bannerRefresh_ > 0 && view.hasAd_) {
        const uint64_t chain = nextSeq_;  // the sequence number Queue is about to hand out
        view.refreshChain_ = chain;
        Queue(
            bannerRefresh_,
            [this, h, chain] {
                BannerView* v = h.Get();
                if (v && v->refreshChain_ == chain) LoadBanner(*v, false);
            },
            &view);
    }
    // The handlers run last, when the view's state and its next refresh are settled; the view must
    // not be touched after them.
    if (fill) {
        Raise(h, &BannerView::onBannerAdLoaded);
    } else {
        Raise(h, &BannerView::onBannerAdLoadFailed, AdError{kNoFillCode, std::string(kNoFillMessage)});
    }
}

void AdsSdk::SetBannerVisible(BannerView& view, bool visible) {
    Report(AdFormat::Banner, visible ? "show" : "hide", view.unit_);
    // Only the flag changes: a hidden view still receives its load results and goes on refreshing.
    view.visible_ = visible;
}

void AdsSdk::DestroyBanner(BannerView& view) {
    Report(AdFormat::Banner, "destroy", view.unit_);
    // Covers both an awaited load result and a planned refresh, as both are bound to the view.
    std::erase_if(pending_, [&](const Pending& p) { return p.bound && p.target.Get() == &view; });
    const auto it = std::find_if(banners_.begin(), banners_.end(), [&](const auto& b) { return b.get() == &view; });
    if (it == banners_.end()) return;
    const std::unique_ptr<BannerView> doomed = std::move(*it);
    banners_.erase(it);
}

// ---- the runner's controls ----------------------------------------------------------------------

void AdsSdk::SetLatency(double seconds) { latency_ = seconds > 0 ? seconds : 0; }

void AdsSdk::SetFill(std::string_view unitOrFormat, bool fill) {
    // Format names win here, so a unit whose identifier equals one, such as "banner", can only be
    // set through SetUnitFill.
    if (const auto format = AdFormatFromName(unitOrFormat)) {
        SetFormatFill(*format, fill);
    } else {
        SetUnitFill(unitOrFormat, fill);
    }
}

void AdsSdk::ClearFill() {
    unitFill_.clear();
    formatFill_.clear();
}

bool AdsSdk::Fills(AdFormat format, std::string_view adUnitId) const {
    // With "rewarded" set to false and "test/rewarded" set to true, that unit fills while other
    // rewarded units without a setting of their own do not.
    if (const auto it = unitFill_.find(adUnitId); it != unitFill_.end()) return it->second;
    if (const auto it = formatFill_.find(format); it != formatFill_.end()) return it->second;
    return true;
}

int AdsSdk::MarkStale(std::string_view unitOrFormat) {
    const auto format = AdFormatFromName(unitOrFormat);
    int marked = 0;
    for (const auto& ad : ads_) {
        const bool matches = format ? ad->format_ == *format : ad->unit_ == unitOrFormat;
        // Ads already shown or stale are passed over, so a second call with the same name returns
        // 0 unless new ads have loaded.
        if (matches && ad->CanShowAd()) {
            ad->stale_ = true;
            ++marked;
        }
    }
    return marked;
}

bool AdsSdk::CapForbids(AdFormat format) const {
    if (!cap_ || (format != AdFormat::Interstitial && format != AdFormat::AppOpen)) return false;
    const double now = engine_.GetDevice().LocalNowSeconds();
    // Within `span` seconds after the moment remembered under `key` (a clock set back forbids nothing).
    const auto within = [&](std::string_view key, double span) {
        const std::optional<int64_t> at = Remembered(key);
        if (!at) return false;
        const double elapsed = now - static_cast<double>(*at);
        // With a 60 s span and a moment of 1000, the cap forbids at 1030.5 (30.5 elapsed) and
        // allows again at 1060. A span of 0 forbids nothing.
        return elapsed >= 0 && elapsed < span;
    };
    // Before its first start the network's quiet time has not even begun.
    if (cap_->quietSeconds > 0 && !Remembered(kFirstStartKey)) return true;
    // Either window is enough to forbid, and both are measured on the device's local clock.
    return within(kFirstStartKey, cap_->quietSeconds) || within(kLastOpenedKey, cap_->gapSeconds);
}

std::optional<int64_t> AdsSdk::Remembered(std::string_view key) const {
    const StoreValue* value = engine_.Store().Find(key);
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    if (!text) return std::nullopt;
    int64_t seconds = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, seconds);
    // The whole text must be a number: "120" is read as 120, while "120s" and an empty text count
    // as no moment.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return seconds;
}

void AdsSdk::Remember(std::string_view key) const {
    // Rounded down so that the stored moment is not later than the real one. At 100.7 it stores
    // 100 and 0.7 s have elapsed; storing 101 would give -0.3, which CapForbids treats as a clock
    // set back.
    const auto now = static_cast<int64_t>(std::floor(engine_.GetDevice().LocalNowSeconds()));
    engine_.Store().SetString(key, std::to_string(now));
}

// Returns false so that a control can refuse in a single return statement; a null refusal just
// drops the reason.
bool AdsSdk::Refuse(AdControlRefusal* refusal, std::string reason) {
    if (refusal) refusal->reason = std::move(reason);
    return false;
}

bool AdsSdk::CloseShownAd(AdControlRefusal* refusal) {
    if (!screen_.active) return Refuse(refusal, "no full-screen ad is on screen");
    engine_.NoteAction("ad close");
    // An ad closed before its opening was delivered still raises opened, impression and paid ahead
    // of closed, and counts as opened.
    if (!screen_.opened) Open();
    const Handle<FullScreenAd> ad = screen_.ad;
    screen_ = Screen{};  // off the screen before the handlers run: they may show the next ad
    Raise(ad, &FullScreenAd::onAdFullScreenContentClosed);
    return true;
}

bool AdsSdk::EarnReward(AdControlRefusal* refusal) {
    if (!screen_.active) return Refuse(refusal, "no full-screen ad is on screen");
    if (screen_.format != AdFormat::Rewarded)
        return Refuse(refusal, "the ad on screen is " + std::string(AdFormatName(screen_.format)) + ", not rewarded");
    // One reward per show; the flag is cleared when the next show resets the slot.
    if (screen_.rewardEarned) return Refuse(refusal, "the reward of the rewarded ad on screen was already earned");
    engine_.NoteAction("ad earn");
    if (!screen_.opened) Open();
    // Set before the callback, so a callback that asks for the reward again is refused.
    screen_.rewardEarned = true;
    // A destroyed ad's reward callback is dropped with the rest of its events.
    if (screen_.ad && screen_.onReward) {
        const auto onReward = screen_.onReward;  // the callback may close or replace what is on screen
        const Reward reward = reward_;
        onReward(reward);
    }
    return true;
}

bool AdsSdk::FailShow(AdControlRefusal* refusal) {
    if (!screen_.active) return Refuse(refusal, "no full-screen ad was asked to show");
    // A show can fail only between the request and its opening. Failing here neither raises the
    // opened count nor starts the cap's gap.
    if (screen_.opened) return Refuse(refusal, "the ad on screen has already opened");
    const Handle<FullScreenAd> ad = screen_.ad;
    screen_ = Screen{};  // its pending opening now finds another show (or none) and does nothing
    Raise(ad, &FullScreenAd::onAdFullScreenContentFailed,
          AdError{kShowErrorCode, "The ad failed to open (simulated)."});
    return true;
}

bool AdsSdk::ClickShownAd(AdControlRefusal* refusal) {
    if (!screen_.active) return Refuse(refusal, "no full-screen ad is on screen");
    if (!screen_.opened) Open();
    // The slot is not changed, so the ad stays on screen and each further click raises the event
    // again.
    Raise(screen_.ad, &FullScreenAd::onAdClicked);
    return true;
}

}  // namespace th
