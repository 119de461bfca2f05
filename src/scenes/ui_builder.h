// Small helpers for laying out a scene's interface objects.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/ui/widgets.h"

namespace th::ui {

inline GameObject& Node(Engine& e, GameObject* parent, std::string name, bool shown = true) {
    GameObject& o = e.CreateObject(std::move(name));
    if (parent) o.SetParent(parent);
    o.SetActive(shown);
    return o;
}

inline Text& Label(Engine& e, GameObject* parent, std::string name, std::string text = {}) {
    Text& t = Node(e, parent, std::move(name)).AddComponent<Text>();
    t.text = std::move(text);
    return t;
}

// A button under `parent` whose click runs `opName` of `target` (with `arg`, if it takes one).
inline Button& MakeButton(Engine& e, GameObject* parent, std::string name, Component& target, std::string_view opName,
                          OpArg arg = {}) {
    GameObject& o = Node(e, parent, std::move(name));
    o.AddComponent<Image>();
    Button& b = o.AddComponent<Button>();
    b.onClick.Add(target, opName, std::move(arg));
    return b;
}

}  // namespace th::ui
