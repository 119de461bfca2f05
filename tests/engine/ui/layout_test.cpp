// Interface rectangles: anchors, pivot, offset and size inside a parent, and the canvas that scales
// with the screen.
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"

namespace th::test {
namespace {

// Compares placement arithmetic with fixed expected rectangles. The first two tests call
// RectTransform::Place and CanvasScale::ForScreen directly, one table row at a time and with no
// engine behind them. The last builds a chain of parented objects and asks LayoutRect about them,
// so an answer there depends on the rectangles above it in the chain. Results are held to kEps,
// except canvas sizes, whose table entries are rounded to two decimals and get a wider margin.
constexpr float kEps = 1e-3f;

void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.w, want.w, kEps);
    EXPECT_NEAR(got.h, want.h, kEps);
}

TEST(RectTransformTest, AnchorsPivotOffsetAndSizePlaceTheRectangleInItsParent) {
    const Rect parent{100, 50, 800, 400};
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect want;
    };
    // The size is the anchors' span of the parent plus sizeDelta, and the pivot says which point
    // of the rectangle sits on the anchor. Bottom-right corner: the anchors meet at x = 900, so
    // the left edge is 900 - 10 - 50 = 840. Margin of 20: the width is 800 - 40 = 760 around x =
    // 500, so the left edge is 500 - 380 = 120.
    for (const Case& c : {
             Case{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {400, 200, 200, 100}},
             Case{"top-left corner, offset in", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {110, 70, 50, 30}},
             Case{"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 30}, {840, 410, 50, 30}},
             Case{"fills the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 800, 400}},
             Case{"a strip along the top, 60 high", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60}, {100, 50, 800, 60}},
             Case{"stretched with a margin of 20",
                  {0, 0},
                  {1, 1},
                  {0.5f, 0.5f},
                  {0, 0},
                  {-40, -40},
                  {120, 70, 760, 360}},
         }) {
        SCOPED_TRACE(c.name);
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        ExpectRect(rt.Place(parent), c.want);
    }
}

TEST(CanvasScaleTest, TheCanvasScalesWithTheScreenAndLetterboxesBeyondItsAspects) {
    struct Case {
        int w, h;
        float scale;
        Vec2 canvas;
        Rect viewport;
    };
    // The scale is the geometric mean of the width's ratio to 1280 and the height's ratio to 720.
    // For 1024x768 that is sqrt(0.8 * 1.0667) = 0.92376, and the canvas is the viewport divided by
    // it: 1024 / 0.92376 = 1108.51.
    for (const Case& c : {
             Case{1280, 720, 1.0f, {1280, 720}, {0, 0, 1280, 720}},
             Case{1920, 1080, 1.5f, {1280, 720}, {0, 0, 1920, 1080}},
             Case{640, 360, 0.5f, {1280, 720}, {0, 0, 640, 360}},
             // 4:3 is the narrowest: matching half-way widens the canvas's height, keeps its width near
             Case{1024, 768, 0.92376f, {1108.51f, 831.38f}, {0, 0, 1024, 768}},
             // 21:9 is the widest
             Case{2520, 1080, 1.71847f, {1466.42f, 628.47f}, {0, 0, 2520, 1080}},
             // beyond 21:9: bars left and right; beyond 4:3 (taller): bars above and below
             Case{3000, 1000, 1.59117f, {1466.42f, 628.47f}, {1000.0f / 3, 0, 7000.0f / 3, 1000}},
             Case{800, 800, 0.72169f, {1108.51f, 831.38f}, {0, 100, 800, 600}},
         }) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Past the aspect limits the scale follows the viewport, not the whole screen. 3000x1000
        // keeps 1000 * 7 / 3 = 2333.3 of its width, starting at (3000 - 2333.3) / 2 = 333.3.
        const CanvasScale s = CanvasScale::ForScreen(c.w, c.h);
        EXPECT_NEAR(s.scale, c.scale, kEps);
        EXPECT_NEAR(s.canvas.x, c.canvas.x, 0.05f);
        EXPECT_NEAR(s.canvas.y, c.canvas.y, 0.05f);
        ExpectRect(s.viewport, c.viewport);
        const float aspect = s.canvas.x / s.canvas.y;
        EXPECT_GE(aspect, CanvasScale::kNarrowest - kEps) << "never stretched past 4:3";
        EXPECT_LE(aspect, CanvasScale::kWidest + kEps) << "never past 21:9";
        // A point of the canvas maps to the screen and back.
        const Rect r = s.ToScreen({10, 20, 30, 40});
        const Vec2 back = s.ToCanvas({r.x, r.y});
        EXPECT_NEAR(back.x, 10, kEps);
        EXPECT_NEAR(back.y, 20, kEps);
    }
}

class LayoutTest : public EngineFixture {};

TEST_F(LayoutTest, AnObjectIsPlacedInItsParentsRectangleAndWithoutOneFillsIt) {
    LaunchScene();
    GameObject& canvas = engine.CreateObject("Canvas");
    GameObject& panel = engine.CreateObject("Panel");
    panel.SetParent(&canvas);
    // Only the size is set, so the expected rectangles rest on the default anchors and pivot being
    // centred: (1280 - 400) / 2 = 440 and (720 - 200) / 2 = 260.
    RectTransform& p = panel.AddComponent<RectTransform>();
    p.sizeDelta = {400, 200};
    GameObject& inner = engine.CreateObject("Inner");  // no rectangle of its own
    inner.SetParent(&panel);
    GameObject& button = engine.CreateObject("Button");
    button.SetParent(&inner);
    RectTransform& b = button.AddComponent<RectTransform>();
    b.anchorMin = b.anchorMax = b.pivot = {1, 1};
    b.sizeDelta = {100, 50};
    ExpectRect(LayoutRect(canvas, {1280, 720}), {0, 0, 1280, 720});
    ExpectRect(LayoutRect(inner, {1280, 720}), {440, 260, 400, 200});
    // Inner passes on the panel's rectangle, whose far corner is (840, 460); taking off the
    // button's 100 by 50 gives (740, 410).
    ExpectRect(LayoutRect(button, {1280, 720}), {740, 410, 100, 50});
    // On a 4:3 canvas the panel stays centred, and the button in its corner.
    ExpectRect(LayoutRect(button, {1108.5f, 831.4f}), {654.25f, 465.7f, 100, 50});
}

}  // namespace
}  // namespace th::test
