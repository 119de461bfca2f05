/*
 * Places the interface objects of a built scene by walking the layout entries once and finding
 * each target by name path from the given roots. ApplyLayout writes the rectangle first, then adds
 * an image, caption, icon or text style where the entry asks for one. Components and the "Label"
 * and "Icon" children are reused when present, so applying a layout twice does not double them.
 */
#include "scenes/layout.h"

#include <algorithm>
#include <string>

#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace th {

namespace {

GameObject* FindChild(GameObject& parent, std::string_view name) {
    for (GameObject* c : parent.Children())
        if (c->name == name) return c;
    return nullptr;
}

// Splits the path at each '/' and goes one level down per step. "Canvas/MenuBar" first matches
// "Canvas" among the roots, then continues at index 7 for "MenuBar" among its children. Of equal
// names the first wins, and a step without a match ends the walk with null.
GameObject* FindPath(const std::vector<GameObject*>& roots, std::string_view path) {
    GameObject* at = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view step =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!at) {
            for (GameObject* r : roots)
                if (!at && r->name == step) at = r;
        } else {
            at = FindChild(*at, step);
        }
        if (!at || slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return at;
}

template <class T>
T& Ensure(GameObject& o) {
    if (T* t = o.GetComponent<T>()) return *t;
    return o.AddComponent<T>();
}

}  // namespace

void ApplyLayout(Engine& engine, std::string_view scene, const std::vector<GameObject*>& roots,
                 const SceneLayout& layout) {
    for (const LayoutEntry& e : layout) {
        GameObject* o = FindPath(roots, e.path);
        if (!o) {
            engine.LogError("layout: " + std::string(scene) + " has no object at " + e.path);
            continue;
        }
        RectTransform& rt = Ensure<RectTransform>(*o);
        rt.anchorMin = e.anchorMin;
        rt.anchorMax = e.anchorMax;
        rt.pivot = e.pivot;
        rt.anchoredPosition = e.position;
        rt.sizeDelta = e.size;
        if (e.color || e.sprite) {
            Image& image = Ensure<Image>(*o);
            if (e.color) image.color = *e.color;
            if (e.sprite) image.sprite = *e.sprite;
        }
        // Looked up before the caption, so that the object's own Text takes the style settings
        // below and the caption gets them only when there is none.
        Text* text = o->GetComponent<Text>();
        if (e.label) {
            GameObject* label = FindChild(*o, "Label");
            if (!label) {
                label = &engine.CreateObject("Label");
                label->SetParent(o);
            }
            Text& caption = Ensure<Text>(*label);
            caption.text = *e.label;
            if (!text) text = &caption;
        }
        if (e.icon) {
            GameObject* icon = FindChild(*o, "Icon");
            if (!icon) {
                icon = &engine.CreateObject("Icon");
                icon->SetParent(o);
            }
            Ensure<Image>(*icon).sprite = *e.icon;
            // A square as high as the object, just left of it.
            RectTransform& place = Ensure<RectTransform>(*icon);
            place.anchorMin = {0, 0};
            place.anchorMax = {0, 1};
            place.pivot = {1, 0.5f};
            place.anchoredPosition = {-8, 0};
            // The width follows the entry's height but stays at 16 or more: a height of 40 gives
            // 40, a height of 10 gives 16.
            place.sizeDelta = {std::max(rt.sizeDelta.y, 16.0f), 0};
        }
        if (e.fontSize || e.align || e.textColor) {
            if (text) {
                if (e.fontSize) text->fontSize = *e.fontSize;
                if (e.align) text->alignment = *e.align;
                if (e.textColor) text->color = *e.textColor;
            } else if (InputField* field = o->GetComponent<InputField>(); field && e.fontSize) {
                // An input field takes just the font size from an entry.
                field->fontSize = *e.fontSize;
            } else {
                engine.LogError("layout: " + std::string(scene) + " " + e.path + " has no text to size");
            }
        }
    }
}

// The pointers are borrowed: the scene keeps ownership, so the list must not outlive its objects.
std::vector<GameObject*> RootsOf(const Scene& scene) {
    std::vector<GameObject*> roots;
    for (const auto& o : scene.Objects())
        if (!o->Parent()) roots.push_back(o.get());
    return roots;
}

}  // namespace th
