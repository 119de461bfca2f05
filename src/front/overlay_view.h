// What the simulated platforms put on the screen over the game: the full-screen test
// advertisement (its format, its unit, a close button, and for a rewarded video a countdown to the
// reward), the banners as strips of their size at their anchors, and the consent form as a dialog
// with its choices. While the advertisement or the form is up, it takes every press.
#pragma once

#include <string>

#include "engine/ui/rect_transform.h"
#include "front/painter.h"
#include "sdk/ads_sdk.h"
#include "sdk/consent_module.h"

namespace th::front {

class OverlayView {
public:
    // Seconds a rewarded video plays before its reward is earned.
    static constexpr double kRewardSeconds = 5.0;

    enum class Action { None, Blocked, CloseAd, ConsentAccept, ConsentDecline };

    // Follows what is on screen (once a frame, before drawing): when the advertisement on screen
    // opened, by the game's real-time clock.
    void Update(const AdsSdk* ads, double now);
    void Draw(Painter& painter, const AdsSdk* ads, const ConsentModule* consent, const CanvasScale& canvas, int width,
              int height, double now);
    // What a press at `screen` does; None lets it through to the game.
    Action HitTest(Vec2 screen, const AdsSdk* ads, const ConsentModule* consent, const CanvasScale& canvas, int width,
                   int height, double now) const;

    // The rewarded video on screen has played long enough for its reward, and it has not been given.
    bool RewardDue(const AdsSdk* ads, double now) const;
    void RewardGiven() { rewardGiven_ = true; }
    // Seconds left of the rewarded video on screen (0 once played).
    double RewardLeft(double now) const;

    // The rectangles of the controls, for drawing, hit-testing and tests.
    static Rect AdCloseButton(int width, int height);
    static Rect ConsentButton(const CanvasScale& canvas, bool accept);
    static Rect BannerRect(const BannerView& view, const CanvasScale& canvas);

private:
    bool shown_ = false;  // an advertisement is on screen and opened
    std::string unit_;
    AdFormat format_ = AdFormat::Interstitial;
    double openedAt_ = 0;
    bool rewardGiven_ = false;
};

}  // namespace th::front
