// Where each interface object of a scene stands and how it looks, applied from the layout content
// when the scene is built.
#pragma once

#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "scenes/game_content.h"

namespace th {

// Gives each object that `layout` names (by its path from one of `roots`) its rectangle and look.
// A path that names no object is an error line; the rest is applied.
void ApplyLayout(Engine& engine, std::string_view scene, const std::vector<GameObject*>& roots,
                 const SceneLayout& layout);

// The root objects of `scene`, in creation order.
std::vector<GameObject*> RootsOf(const Scene& scene);

}  // namespace th
