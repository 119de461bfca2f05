// The interface of every scene on the screen: the objects with a rectangle (RectTransform) drawn in
// hierarchy order, parents under children, each with its image, text, button colours, slider or
// input field, faded by the canvas groups above it. Hit-testing walks the same rectangles in the
// same order, so the topmost thing drawn under the pointer is the thing pressed. Toasts show at the
// top and bottom of the screen.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "front/painter.h"
#include "sdk/minimap.h"

namespace th::front {

// What the player is doing to the interface, as far as drawing shows it.
struct UiInteraction {
    const Button* pressed = nullptr;  // held down, and the pointer still over it
    const InputField* focused = nullptr;
    bool caretOn = false;
    const Button* navFocus = nullptr;  // the control the keys and pad are on: ringed
};

// Something drawn inside an interface rectangle by another view (the minimap's map).
class MinimapPainter {
public:
    virtual ~MinimapPainter() = default;
    virtual void DrawMinimap(Painter& painter, const Minimap& map, const Rect& screen) = 0;
};

// A 3D model drawn inside an interface rectangle by another view (the menu's tiger).
class ModelPainter {
public:
    virtual ~ModelPainter() = default;
    virtual void DrawModel(Painter& painter, const GameObject& object, const Rect& screen, float alpha) = 0;
};

// The children of `o` in the order they are drawn (and pressed, the last on top): those shown from
// the start in their order, then those shown since in the order they were shown, so that a panel
// opened later covers one opened before it. Allocates nothing.
template <typename F>
void ForEachChildInDrawingOrder(const GameObject& o, F&& f) {
    const std::vector<GameObject*>& children = o.Children();
    for (GameObject* child : children)
        if (child->ShownSerial() == 0) f(*child);
    uint64_t last = 0;
    for (;;) {
        GameObject* next = nullptr;
        for (GameObject* child : children) {
            const uint64_t serial = child->ShownSerial();
            if (serial > last && (!next || serial < next->ShownSerial())) next = child;
        }
        if (!next) return;
        last = next->ShownSerial();
        f(*next);
    }
}

class UiView {
public:
    // The text an empty name field shows.
    static constexpr std::string_view kPlaceholder = "Name your tiger";

    void Draw(Painter& painter, const Engine& engine, const CanvasScale& canvas, const UiInteraction& interaction,
              MinimapPainter* minimap, ModelPainter* models = nullptr);

    struct Hit {
        GameObject* object = nullptr;  // the topmost object drawn under the point; null: none
        Button* button = nullptr;      // the control that takes the press, if any
        Slider* slider = nullptr;
        InputField* field = nullptr;
        Rect rect;  // the control's rectangle on the screen
    };
    // What a press at `screen` lands on. A control smaller than `minTarget` (canvas units, each
    // way) takes presses over a target of that size about its middle, where nothing drawn above it
    // is hit and no other control is nearer; its rectangle is then that target.
    Hit HitTest(const Engine& engine, const CanvasScale& canvas, Vec2 screen, float minTarget = 0) const;

    // Where `object` lies on the screen.
    static Rect ScreenRect(const GameObject& object, const CanvasScale& canvas);

    // Every control shown (a button, a slider or an input field that is drawn), with its rectangle
    // on the screen, in the order they are drawn: a later one lies above an earlier one.
    struct ShownControl {
        const GameObject* object = nullptr;
        Rect screen;
    };
    static void ShownControls(const Engine& engine, const CanvasScale& canvas, std::vector<ShownControl>& out);

    // ---- toasts ------------------------------------------------------------------------------------
    // A short message at the top or bottom, shown for `seconds` from `now` (real seconds).
    void Toast(std::string_view message, bool top, double seconds, double now);
    // Texts are drawn no smaller than this many pixels (the hunt's on a small screen), from the
    // next Draw on; 0: as their sizes say.
    void SetMinTextPixels(float pixels) { minText_ = pixels; }
    // The smallest text size the last Draw drew, in pixels (0 when it drew none).
    float SmallestText() const { return smallestText_; }

    void DrawToasts(Painter& painter, const CanvasScale& canvas, double now);

private:
    void DrawWidgets(Painter& painter, const GameObject& object, const Rect& screen, float alpha);

    struct ToastLine {
        std::string text;
        double until = -1;
    };
    std::array<ToastLine, 3> top_, bottom_;
    // The frame's drawing state.
    const CanvasScale* canvas_ = nullptr;
    const UiInteraction* interaction_ = nullptr;
    ModelPainter* models_ = nullptr;
    float minText_ = 0;
    float smallestText_ = 0;
    MinimapPainter* minimap_ = nullptr;
};

}  // namespace th::front
