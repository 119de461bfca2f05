// Where an interface object stands on the screen, placed as phone game engines place it: inside its
// parent's rectangle by two anchors (fractions of the parent, (0, 0) its top-left corner and (1, 1)
// its bottom-right), a pivot (a fraction of its own rectangle), the offset of the pivot from the
// anchors and a size added to the anchors' span, all in the canvas's reference units. An interface
// object without one fills its parent. The same rectangles serve drawing and hit-testing, so what
// is seen is what is tapped.
#pragma once

#include "engine/math.h"
#include "engine/object.h"

namespace th {

class RectTransform : public Component {
    TH_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};   // of the pivot from the anchors' reference point
    Vec2 sizeDelta{100, 100};  // added to the anchors' span

    // This rectangle inside `parent`.
    Rect Place(const Rect& parent) const;
};

// The canvas on a screen of `width` × `height` pixels: a reference resolution of 1280 × 720 scaled
// with the screen, matching width and height half-way. Outside the aspects 4:3 to 21:9 the canvas
// keeps the nearest of them and the rest of the screen is letterboxed.
struct CanvasScale {
    static constexpr float kReferenceWidth = 1280.0f;
    static constexpr float kReferenceHeight = 720.0f;
    static constexpr float kNarrowest = 4.0f / 3.0f;
    static constexpr float kWidest = 21.0f / 9.0f;

    float scale = 1;                                 // screen pixels per reference unit
    Vec2 canvas{kReferenceWidth, kReferenceHeight};  // the canvas in reference units
    Rect viewport;                                   // where the canvas lies on the screen, in pixels

    static CanvasScale ForScreen(int width, int height);
    // A point on the screen, in the canvas's units (outside the viewport it lies outside the canvas).
    Vec2 ToCanvas(Vec2 screen) const { return {(screen.x - viewport.x) / scale, (screen.y - viewport.y) / scale}; }
    Rect ToScreen(const Rect& r) const {
        return {viewport.x + r.x * scale, viewport.y + r.y * scale, r.w * scale, r.h * scale};
    }
};

// The rectangle of `object` on a canvas of `canvas` reference units: its parents placed first; a
// root object fills the canvas.
Rect LayoutRect(const GameObject& object, Vec2 canvas);

}  // namespace th
