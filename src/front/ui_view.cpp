#include "front/ui_view.h"

#include <algorithm>
#include <cmath>

namespace th::front {

namespace {

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Faded(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The left and top edges count as inside, the right and bottom ones do not, so a point on the edge
// shared by two neighbours belongs to one of them.
bool Inside(const Rect& r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }

// The scenes whose objects are drawn: the active one, then the objects kept across loads (over it).
template <class F>
void ForEachRoot(const Engine& engine, F&& f) {
    for (const Scene* scene :
         {static_cast<const Scene*>(engine.ActiveScene()), static_cast<const Scene*>(engine.PersistentScene())}) {
        if (!scene) continue;
        for (const auto& o : scene->Objects())
            if (!o->Parent() && !o->PendingDestroy()) f(*o);
    }
}

// Whether the player can press (or slide, or type into) `o`.
bool IsControl(const GameObject& o) {
    return o.GetComponent<Button>() || o.GetComponent<Slider>() || o.GetComponent<InputField>();
}

// Every object the interface shows, depth first in drawing order: `f(object, its RectTransform
// or null, its rectangle in canvas units, its opacity)`. A hidden object, one being removed, and
// a faded-out group are left out with everything under them. Drawing, pressing and the list of
// shown controls all walk it.
template <typename F>
void WalkShown(const Engine& engine, const CanvasScale& canvas, F&& f) {
    struct Walk {
        F& f;
        void Visit(GameObject& o, const Rect& parent, float alpha) {
            if (!o.ActiveSelf() || o.PendingDestroy()) return;
            const RectTransform* rt = o.GetComponent<RectTransform>();
            const Rect rect = rt ? rt->Place(parent) : parent;
            if (const CanvasGroup* group = o.GetComponent<CanvasGroup>()) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
            if (alpha <= 0.002f) return;  // a faded-out group draws nothing
            f(o, rt, rect, alpha);
            ForEachChildInDrawingOrder(o, [&](GameObject& child) { Visit(child, rect, alpha); });
        }
    } walk{f};
    const Rect whole{0, 0, canvas.canvas.x, canvas.canvas.y};
    ForEachRoot(engine, [&](const GameObject& root) { walk.Visit(const_cast<GameObject&>(root), whole, 1.0f); });
}

// The corner radius of a flat image: a pill for thin bars, none for what spans the screen.
float CornerOf(const Rect& screen, const CanvasScale& canvas) {
    // Reaching 95% of either side is enough: in a viewport 1280 wide, an image of 1216 or more
    // gets square corners.
    if (screen.w >= canvas.viewport.w * 0.95f || screen.h >= canvas.viewport.h * 0.95f) return 0;
    // At scale 1 a bar 20 high gets min(14, 10) = 10, half its height, hence a pill; a panel 300
    // by 200 gets 14.
    const float k = 14 * canvas.scale;
    return std::min(k, std::min(screen.w, screen.h) * 0.5f);
}

}  // namespace

Rect UiView::ScreenRect(const GameObject& object, const CanvasScale& canvas) {
    return canvas.ToScreen(LayoutRect(object, canvas.canvas));
}

void UiView::Draw(Painter& painter, const Engine& engine, const CanvasScale& canvas, const UiInteraction& interaction,
                  MinimapPainter* minimap, ModelPainter* models) {
    canvas_ = &canvas;
    models_ = models;
    interaction_ = &interaction;
    minimap_ = minimap;
    smallestText_ = 0;
    WalkShown(engine, canvas, [&](const GameObject& o, const RectTransform*, const Rect& rect, float alpha) {
        DrawWidgets(painter, o, canvas.ToScreen(rect), alpha);
    });
    canvas_ = nullptr;
    interaction_ = nullptr;
    minimap_ = nullptr;
    models_ = nullptr;
}

void UiView::DrawWidgets(Painter& painter, const GameObject& o, const Rect& r, float alpha) {
    const CanvasScale& canvas = *canvas_;
    const float scale = canvas.scale;
    const Button* button = o.GetComponent<Button>();
    Color tint{1, 1, 1, 1};
    if (button) {
        tint = !button->interactable             ? button->colors.disabledColor
               : interaction_->pressed == button ? button->colors.pressedColor
                                                 : button->colors.normalColor;
    }
    if (const Image* image = o.GetComponent<Image>()) {
        const Color c = Faded(Times(image->color, tint), alpha);
        const SpriteAtlas::Sprite* sprite = image->sprite.empty() ? nullptr : painter.sprites.Find(image->sprite);
        if (c.a > 0.002f) {
            if (sprite) {
                painter.Sprite(*sprite, r, c);
            } else {
                const float corner = CornerOf(r, canvas);
                // Controls and panels stand off the page with a soft shadow.
                const bool raised = button || (corner > 0 && c.a > 0.9f && r.w > 160 * scale && r.h > 120 * scale);
                // (Under a see-through control a shadow would show through it: none there.)
                if (raised && c.a > 0.92f) {
                    const float d = (button ? 3.0f : 6.0f) * scale;
                    painter.Round(Rect{r.x, r.y + d, r.w, r.h}, corner, Color{0, 0, 0, 0.28f * c.a});
                }
                const float fill = image->Fill();
                if (fill < 1.0f) {
                    // A filled image (a bar): the unfilled part as a dark track, the filled part from the left.
                    painter.Round(r, corner, Color{0, 0, 0, 0.45f * alpha});
                    if (fill > 0) {
                        const Rect part{r.x, r.y, std::max(r.w * fill, std::min(r.w, 2 * corner)), r.h};
                        painter.Round(part, corner, c);
                    }
                } else {
                    painter.Round(r, corner, c);
                    // A button's top edge catches the light.
                    if (button && corner > 0 && r.h < 100 * scale)
                        painter.Round(
                            Rect{r.x + corner * 0.5f, r.y + 2 * scale, r.w - corner, std::max(2.0f, r.h * 0.12f)},
                            std::max(1.0f, r.h * 0.06f), Color{1, 1, 1, 0.14f * c.a});
                }
            }
        }
    }
    if (const Minimap* map = o.GetComponent<Minimap>(); map && minimap_) minimap_->DrawMinimap(painter, *map, r);
    if (models_ && o.GetComponent<ModelView>()) models_->DrawModel(painter, o, r, alpha);
    if (button && interaction_->navFocus == button) {
        // The keys' and pad's focus: a bright ring just outside the control.
        const float t = std::max(2.0f, 3.0f * scale), g = t + 2 * scale;
        const Color ring{1, 0.86f, 0.3f, alpha};
        painter.Fill(Rect{r.x - g, r.y - g, r.w + 2 * g, t}, ring);
        painter.Fill(Rect{r.x - g, r.y + r.h + g - t, r.w + 2 * g, t}, ring);
        painter.Fill(Rect{r.x - g, r.y - g + t, t, r.h + 2 * g - 2 * t}, ring);
        painter.Fill(Rect{r.x + r.w + g - t, r.y - g + t, t, r.h + 2 * g - 2 * t}, ring);
    }
    if (const Slider* slider = o.GetComponent<Slider>()) {
        const float span = slider->maxValue - slider->minValue;
        const float t = span > 0 ? std::clamp((slider->Value() - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
        const float track = std::max(4.0f, r.h * 0.3f);
        const Rect bar{r.x, r.y + (r.h - track) * 0.5f, r.w, track};
        painter.Round(bar, track * 0.5f, Color{0, 0, 0, 0.5f * alpha});
        painter.Round(Rect{bar.x, bar.y, std::max(track, bar.w * t), bar.h}, track * 0.5f,
                      Color{1.0f, 0.78f, 0.25f, alpha});
        const Vec2 knob{r.x + r.w * t, r.y + r.h * 0.5f};
        painter.Disc(Vec2{knob.x, knob.y + 2 * scale}, r.h * 0.5f, Color{0, 0, 0, 0.3f * alpha});
        painter.Disc(knob, r.h * 0.5f, Color{0.97f, 0.95f, 0.9f, alpha});
    }
    if (const InputField* field = o.GetComponent<InputField>()) {
        const float pad = 14 * scale;
        const Rect box{r.x + pad, r.y, r.w - 2 * pad, r.h};
        const float px = field->fontSize * scale;
        const bool empty = field->Value().empty();
        const std::string_view shown = empty ? kPlaceholder : std::string_view(field->Value());
        painter.Text(shown, box, px, th::Text::Align::Left, Color{1, 1, 1, (empty ? 0.45f : 1.0f) * alpha});
        if (interaction_->focused == field && interaction_->caretOn) {
            const float x = box.x + (empty ? 0 : painter.font.Measure(shown, px)) + 2 * scale;
            const float h = painter.font.LineHeight(px);
            painter.Fill(Rect{x, r.y + (r.h - h) * 0.5f, std::max(1.0f, 2 * scale), h}, Color{1, 0.84f, 0.3f, alpha});
        }
        if (interaction_->focused == field)
            painter.Round(Rect{r.x, r.y + r.h - 3 * scale, r.w, 3 * scale}, 1.5f * scale, Color{1, 0.84f, 0.3f, alpha});
    }
    if (const Text* text = o.GetComponent<Text>(); text && !text->text.empty()) {
        const Color c = Faded(text->color, alpha * (button && !button->interactable ? 0.6f : 1.0f));
        // A label inside a button is its caption; it darkens with the press like the button.
        const Button* owner = o.Parent() ? o.Parent()->GetComponent<Button>() : nullptr;
        const Color shown = owner && interaction_->pressed == owner ? Darker(c, 0.85f) : c;
        const float size = std::max(text->fontSize * scale, minText_);
        if (!text->text.empty()) smallestText_ = smallestText_ > 0 ? std::min(smallestText_, size) : size;
        painter.ShadowedText(text->text, r, size, text->alignment, shown);
    }
}

UiView::Hit UiView::HitTest(const Engine& engine, const CanvasScale& canvas, Vec2 screen, float minTarget) const {
    const Vec2 p = canvas.ToCanvas(screen);
    // A control's target: its rectangle, grown about its middle to the smallest target.
    const auto target = [minTarget](const Rect& r) {
        const float w = std::max(r.w, minTarget), h = std::max(r.h, minTarget);
        return Rect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    };
    // Depth first in drawing order: the last object under the point that draws something or takes
    // presses is the topmost. A control whose target (not its rectangle) holds the point counts
    // only when it comes after that: nothing hit is drawn above it. The nearest such wins.
    GameObject* top = nullptr;
    GameObject* near = nullptr;
    float nearest = 0;
    WalkShown(engine, canvas, [&](GameObject& o, const RectTransform* rt, const Rect& rect, float alpha) {
        if (!rt) return;
        const bool control = IsControl(o);
        if (Inside(rect, p)) {
            const Image* image = o.GetComponent<Image>();
            if ((image && image->color.a * alpha > 0.01f) || control) {
                top = &o;
                near = nullptr;  // what came before lies under it
            }
        } else if (control && Inside(target(rect), p)) {
            const float dx = std::max({rect.x - p.x, 0.0f, p.x - (rect.x + rect.w)});
            const float dy = std::max({rect.y - p.y, 0.0f, p.y - (rect.y + rect.h)});
            const float d = dx * dx + dy * dy;
            if (!near || d < nearest) {
                near = &o;
                nearest = d;
            }
        }
    });
    Hit hit;
    hit.object = top;
    // The press goes to the first control up the hierarchy from what was hit.
    for (GameObject* o = top; o; o = o->Parent()) {
        hit.button = o->GetComponent<Button>();
        hit.slider = o->GetComponent<Slider>();
        hit.field = o->GetComponent<InputField>();
        if (hit.button || hit.slider || hit.field) {
            hit.rect = ScreenRect(*o, canvas);
            break;
        }
    }
    if (!hit.button && !hit.slider && !hit.field && near) {
        GameObject& o = *near;
        hit.object = &o;
        hit.button = o.GetComponent<Button>();
        hit.slider = o.GetComponent<Slider>();
        hit.field = o.GetComponent<InputField>();
        hit.rect = ScreenRect(o, canvas);
    }
    if (hit.button || hit.slider || hit.field) {
        const float s = canvas.scale;
        const Rect grown = target(Rect{hit.rect.x / s, hit.rect.y / s, hit.rect.w / s, hit.rect.h / s});
        hit.rect = Rect{grown.x * s, grown.y * s, grown.w * s, grown.h * s};
    }
    return hit;
}

void UiView::ShownControls(const Engine& engine, const CanvasScale& canvas, std::vector<ShownControl>& out) {
    out.clear();
    WalkShown(engine, canvas, [&](const GameObject& o, const RectTransform* rt, const Rect& rect, float) {
        if (rt && IsControl(o)) out.push_back({&o, canvas.ToScreen(rect)});
    });
}

// Times are in seconds on the clock of `now`, which DrawToasts must be given too. A full side
// loses its earliest-ending line.
void UiView::Toast(std::string_view message, bool top, double seconds, double now) {
    auto& lines = top ? top_ : bottom_;
    // The newest toast takes the first free line, or the one ending soonest.
    ToastLine* slot = &lines[0];
    for (ToastLine& line : lines) {
        // A line starts with `until` at -1, so an unused one counts as free from time zero on.
        if (line.until < now) {
            slot = &line;
            break;
        }
        // With all three busy and ending at 5, 3 and 7, the slot moves to the second line and its
        // text is replaced.
        if (line.until < slot->until) slot = &line;
    }
    slot->text.assign(message);
    slot->until = now + std::max(0.5, seconds);
}

void UiView::DrawToasts(Painter& painter, const CanvasScale& canvas, double now) {
    const float scale = canvas.scale;
    const Rect& v = canvas.viewport;
    const float px = 26 * scale, h = 52 * scale, gap = 10 * scale;
    for (int side = 0; side < 2; ++side) {
        const auto& lines = side == 0 ? top_ : bottom_;
        // Counts the lines shown, not their place in the array, so the others close up when one
        // expires.
        int row = 0;
        for (const ToastLine& line : lines) {
            if (line.until < now || line.text.empty()) continue;
            // Fades out over its last half second.
            const float a = static_cast<float>(std::clamp((line.until - now) / 0.5, 0.0, 1.0));
            const float w = std::min(v.w - 40 * scale, painter.font.Measure(line.text, px) + 48 * scale);
            // The top stack grows downwards and the bottom one upwards, so the two grow towards
            // each other.
            const float y = side == 0 ? v.y + 24 * scale + static_cast<float>(row) * (h + gap)
                                      : v.y + v.h - 130 * scale - h - static_cast<float>(row) * (h + gap);
            const Rect box{v.x + (v.w - w) * 0.5f, y, w, h};
            painter.Round(Rect{box.x, box.y + 3 * scale, box.w, box.h}, h * 0.5f, Color{0, 0, 0, 0.3f * a});
            painter.Round(box, h * 0.5f, Color{0.08f, 0.08f, 0.08f, 0.88f * a});
            painter.Text(line.text, box, px, th::Text::Align::Center, Color{1, 1, 1, a});
            ++row;
        }
    }
}

}  // namespace th::front
