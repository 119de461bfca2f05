#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace th {

TH_DEFINE_COMPONENT(RectTransform)

Rect RectTransform::Place(const Rect& parent) const {
    const float minX = parent.x + parent.w * anchorMin.x, maxX = parent.x + parent.w * anchorMax.x;
    const float minY = parent.y + parent.h * anchorMin.y, maxY = parent.y + parent.h * anchorMax.y;
    const float w = (maxX - minX) + sizeDelta.x;
    const float h = (maxY - minY) + sizeDelta.y;
    // The anchors' reference point: where the pivot would stand with no offset.
    const float refX = minX + (maxX - minX) * pivot.x;
    const float refY = minY + (maxY - minY) * pivot.y;
    const float px = refX + anchoredPosition.x;
    const float py = refY + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

CanvasScale CanvasScale::ForScreen(int width, int height) {
    CanvasScale c;
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    // The part of the screen the canvas may use: the whole, unless its aspect is beyond the range.
    float usedW = w, usedH = h;
    const float aspect = w / h;
    if (aspect > kWidest) usedW = h * kWidest;
    if (aspect < kNarrowest) usedH = w / kNarrowest;
    c.viewport = {(w - usedW) * 0.5f, (h - usedH) * 0.5f, usedW, usedH};
    // Matching width and height half-way: the geometric mean of the two scales.
    c.scale = std::sqrt((usedW / kReferenceWidth) * (usedH / kReferenceHeight));
    c.canvas = {usedW / c.scale, usedH / c.scale};
    return c;
}

Rect LayoutRect(const GameObject& object, Vec2 canvas) {
    const Rect parent = object.Parent() ? LayoutRect(*object.Parent(), canvas) : Rect{0, 0, canvas.x, canvas.y};
    const RectTransform* rt = object.GetComponent<RectTransform>();
    return rt ? rt->Place(parent) : parent;
}

}  // namespace th
