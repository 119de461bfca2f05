/*
 * Draws test advertisements, banners and the consent form over the game, and decides what a press
 * on them does. Update runs once a frame and notes when an advertisement opened; the countdown,
 * the progress bar and RewardDue are worked out from that time. Draw and HitTest take their button
 * and banner rectangles from the same functions, so what is seen and what can be pressed agree.
 * Both give a full-screen advertisement precedence over the consent form, and the form precedence
 * over banners.
 */
#include "front/overlay_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace th::front {

namespace {

// The right and bottom edges are outside, so rectangles that touch never both claim a point, and
// an empty one contains nothing.
bool Inside(const Rect& r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }

Rect ConsentDialog(const CanvasScale& canvas) {
    // ConsentButton repeats this size to place the buttons, so change both together.
    const float w = 720, h = 420;
    return canvas.ToScreen(Rect{(canvas.canvas.x - w) * 0.5f, (canvas.canvas.y - h) * 0.5f, w, h});
}

const char* FormatTitle(AdFormat format) {
    // There is no default case, so compilers that check switches can warn when a format is added.
    // Interstitial and unlisted values reach the last return.
    switch (format) {
        case AdFormat::Rewarded: return "Rewarded video";
        case AdFormat::AppOpen: return "App open ad";
        case AdFormat::Banner: return "Banner";
        case AdFormat::Interstitial: break;
    }
    return "Interstitial ad";
}

}  // namespace

void OverlayView::Update(const AdsSdk* ads, double now) {
    // A null `ads` counts as no advertisement, and so does one that is still loading: the clock
    // must not start before it opens.
    const bool opened = ads && ads->AdOnScreenOpened();
    if (!opened) {
        shown_ = false;
        return;
    }
    // A different unit or format means one advertisement followed another with no gap between
    // frames, so the clock and the reward flag start afresh. The same unit counts as new once an
    // Update has seen it closed.
    if (!shown_ || unit_ != ads->UnitOnScreen() || format_ != ads->FormatOnScreen()) {
        shown_ = true;
        unit_ = ads->UnitOnScreen();
        format_ = ads->FormatOnScreen();
        openedAt_ = now;
        rewardGiven_ = false;
    }
}

// Opened at 10 s, it gives 3 at 12 s and 0 from 15 s on. It does not check that an advertisement
// is showing, so callers must.
double OverlayView::RewardLeft(double now) const { return std::max(0.0, kRewardSeconds - (now - openedAt_)); }

bool OverlayView::RewardDue(const AdsSdk* ads, double now) const {
    // shown_ makes sure that openedAt_ belongs to an advertisement Update has seen, and `ads` is
    // asked again because it may have closed since. This stays true until RewardGiven is called,
    // so the caller must call that once it has paid out.
    return shown_ && ads && ads->AdOnScreenOpened() && format_ == AdFormat::Rewarded && !rewardGiven_ &&
           RewardLeft(now) <= 0;
}

Rect OverlayView::AdCloseButton(int width, int /*height*/) {
    // In window pixels, not canvas units, so the button neither scales nor moves with the
    // viewport. A window 1280 wide puts it from x = 1196 to 1260.
    const float s = 64;
    return Rect{static_cast<float>(width) - s - 20, 20, s, s};
}

Rect OverlayView::ConsentButton(const CanvasScale& canvas, bool accept) {
    const float w = 720, h = 420;
    const float x = (canvas.canvas.x - w) * 0.5f, y = (canvas.canvas.y - h) * 0.5f;
    // Both buttons are 300 wide with 40 of margin. Inside the 720-wide dialog, decline spans 40 to
    // 340 and accept 380 to 680, so they cannot overlap.
    const Rect r{accept ? x + w - 40 - 300 : x + 40, y + h - 40 - 76, 300, 76};
    return canvas.ToScreen(r);
}

Rect OverlayView::BannerRect(const BannerView& view, const CanvasScale& canvas) {
    // Sizes are in density-independent points: the canvas's reference units.
    const float w = static_cast<float>(view.Size().width), h = static_cast<float>(view.Size().height);
    // A position other than TopRight is placed at the bottom left.
    const Rect r = view.Position() == AdPosition::TopRight ? Rect{canvas.canvas.x - w, 0, w, h}
                                                           : Rect{0, canvas.canvas.y - h, w, h};
    return canvas.ToScreen(r);
}

void OverlayView::Draw(Painter& painter, const AdsSdk* ads, const ConsentModule* consent, const CanvasScale& canvas,
                       int width, int height, double now) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float s = canvas.scale;
    // Declared out here because `status` may point into it until the text is drawn below.
    char line[160];
    if (ads) {
        ads->ForEachBanner([&](const BannerView& view) {
            // Leaves the callback for this banner only. HitTest applies the same two conditions,
            // so a banner that is not drawn takes no presses.
            if (!view.IsVisible() || !view.HasAd()) return;
            const Rect r = BannerRect(view, canvas);
            painter.Fill(r, Color{0.96f, 0.96f, 0.98f, 1});
            // At least one pixel, or the border would vanish at small scales.
            painter.Fill(Rect{r.x, r.y, r.w, std::max(1.0f, s)}, Color{0.7f, 0.7f, 0.75f, 1});
            painter.Round(Rect{r.x + 6 * s, r.y + 6 * s, 34 * s, 18 * s}, 4 * s, Color{0.98f, 0.75f, 0.1f, 1});
            painter.Text("Ad", Rect{r.x + 6 * s, r.y + 6 * s, 34 * s, 18 * s}, 14 * s, th::Text::Align::Center,
                         Color{0, 0, 0, 1});
            std::snprintf(line, sizeof line, "Test banner %dx%d", view.Size().width, view.Size().height);
            painter.Text(line, Rect{r.x + 48 * s, r.y, r.w - 56 * s, std::min(r.h, 50 * s)}, 18 * s,
                         th::Text::Align::Left, Color{0.15f, 0.15f, 0.2f, 1});
        });
    }
    if (ads && ads->AdOnScreen()) {
        // The test advertisement covers the whole window, letterbox and all.
        painter.Fill(Rect{0, 0, W, H}, Color{0.1f, 0.12f, 0.2f, 1});
        painter.Soft({W * 0.5f, H * 0.42f}, std::max(W, H) * 0.6f, Color{0.35f, 0.4f, 0.75f, 0.5f});
        // The backdrop fills the window, but the texts keep to the game's viewport.
        const Rect v = canvas.viewport;
        painter.Round(Rect{v.x + v.w * 0.5f - 70 * s, v.y + 110 * s, 140 * s, 44 * s}, 10 * s,
                      Color{0.98f, 0.75f, 0.1f, 1});
        painter.Text("TEST AD", Rect{v.x + v.w * 0.5f - 70 * s, v.y + 110 * s, 140 * s, 44 * s}, 26 * s,
                     th::Text::Align::Center, Color{0.1f, 0.1f, 0.1f, 1});
        painter.ShadowedText(FormatTitle(ads->FormatOnScreen()), Rect{v.x, v.y + 190 * s, v.w, 90 * s}, 64 * s,
                             th::Text::Align::Center, Color{1, 1, 1, 1});
        painter.Text(ads->UnitOnScreen(), Rect{v.x, v.y + 290 * s, v.w, 40 * s}, 24 * s, th::Text::Align::Center,
                     Color{0.75f, 0.8f, 1, 1});
        const bool opened = ads->AdOnScreenOpened();
        const char* status = "Loading the advertisement...";
        if (opened && ads->FormatOnScreen() == AdFormat::Rewarded) {
            const double left = RewardLeft(now);
            if (left > 0) {
                // Rounded up, so 4.2 s left reads 5 and the text never shows 0 while the reward is
                // still to come.
                std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>(std::ceil(left)));
                status = line;
            } else {
                status = "Reward earned! Close the ad to collect it.";
            }
            // The video's progress.
            const float t = static_cast<float>(1 - left / kRewardSeconds);
            const Rect bar{v.x + v.w * 0.2f, v.y + 460 * s, v.w * 0.6f, 14 * s};
            painter.Round(bar, 7 * s, Color{0, 0, 0, 0.5f});
            // The fill is never shorter than the bar's height of 14 s, which leaves room for its
            // two rounded ends of radius 7 s. With 2 of 5 seconds left, t is 0.6.
            painter.Round(Rect{bar.x, bar.y, std::max(14 * s, bar.w * t), bar.h}, 7 * s, Color{0.98f, 0.75f, 0.1f, 1});
        } else if (opened) {
            status = "This is a test advertisement.";
        }
        painter.Text(status, Rect{v.x, v.y + 380 * s, v.w, 60 * s}, 34 * s, th::Text::Align::Center, Color{1, 1, 1, 1});
        // The cross appears only once the advertisement has opened, the same condition under which
        // HitTest accepts it.
        if (opened) {
            const Rect x = AdCloseButton(width, height);
            painter.Disc({x.x + x.w * 0.5f, x.y + x.h * 0.5f + 3}, x.w * 0.5f, Color{0, 0, 0, 0.35f});
            painter.Disc({x.x + x.w * 0.5f, x.y + x.h * 0.5f}, x.w * 0.5f, Color{0.95f, 0.95f, 0.97f, 1});
            const float k = x.w * 0.22f;
            const Vec2 c{x.x + x.w * 0.5f, x.y + x.h * 0.5f};
            painter.Line({c.x - k, c.y - k}, {c.x + k, c.y + k}, 5, Color{0.15f, 0.15f, 0.2f, 1});
            painter.Line({c.x - k, c.y + k}, {c.x + k, c.y - k}, 5, Color{0.15f, 0.15f, 0.2f, 1});
        }
        return;  // nothing shows over a full-screen advertisement
    }
    if (consent && consent->FormOnScreen()) {
        // The form comes after the banners, so this dimming covers them as well as the game.
        painter.Fill(Rect{0, 0, W, H}, Color{0, 0, 0, 0.55f});
        const Rect d = ConsentDialog(canvas);
        painter.Round(Rect{d.x, d.y + 8 * s, d.w, d.h}, 22 * s, Color{0, 0, 0, 0.35f});
        painter.Round(d, 22 * s, Color{0.97f, 0.97f, 0.98f, 1});
        painter.Text("Your privacy choices", Rect{d.x, d.y + 30 * s, d.w, 56 * s}, 38 * s, th::Text::Align::Center,
                     Color{0.1f, 0.12f, 0.2f, 1});
        painter.Text(
            "We and our partners use your data to show you personalised ads and to measure how the game is "
            "played. You can change your choice at any time in the settings.",
            Rect{d.x + 48 * s, d.y + 100 * s, d.w - 96 * s, 150 * s}, 25 * s, th::Text::Align::Center,
            Color{0.25f, 0.27f, 0.35f, 1});
        const Rect accept = ConsentButton(canvas, true), decline = ConsentButton(canvas, false);
        painter.Round(accept, 14 * s, Color{0.15f, 0.42f, 0.85f, 1});
        painter.Text("Consent", accept, 28 * s, th::Text::Align::Center, Color{1, 1, 1, 1});
        painter.Round(decline, 14 * s, Color{0.86f, 0.88f, 0.92f, 1});
        painter.Text("Do not consent", decline, 28 * s, th::Text::Align::Center, Color{0.15f, 0.2f, 0.35f, 1});
    }
}

OverlayView::Action OverlayView::HitTest(Vec2 p, const AdsSdk* ads, const ConsentModule* consent,
                                         const CanvasScale& canvas, int width, int height, double /*now*/) const {
    // A press is Blocked even while the advertisement is loading, so it cannot reach the game
    // hidden behind it.
    if (ads && ads->AdOnScreen()) {
        if (ads->AdOnScreenOpened() && Inside(AdCloseButton(width, height), p)) return Action::CloseAd;
        return Action::Blocked;
    }
    if (consent && consent->FormOnScreen()) {
        if (Inside(ConsentButton(canvas, true), p)) return Action::ConsentAccept;
        if (Inside(ConsentButton(canvas, false), p)) return Action::ConsentDecline;
        // Presses beside the buttons, even outside the dialog, are swallowed: the form stays up
        // until a choice is made.
        return Action::Blocked;
    }
    if (ads) {
        // The callback returns nothing and cannot end the walk early, so a flag gathers the answer
        // across the banners.
        bool onBanner = false;
        ads->ForEachBanner([&](const BannerView& view) {
            if (view.IsVisible() && view.HasAd() && Inside(BannerRect(view, canvas), p)) onBanner = true;
        });
        if (onBanner) return Action::Blocked;  // a tap on a banner stays with the banner
    }
    return Action::None;
}

}  // namespace th::front
