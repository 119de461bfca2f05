// A creature's status display over it in the hunt: a health bar whose colour and shape both say
// whose it is. The player's tiger's is gold with a heart at its left end and its health as a
// number; a prey animal's is a plain, rounded sky-blue bar; a rival tiger's is crimson, square-ended
// and cut into quarters, with a fang at its left end. The three colours stay far apart for a
// red-green colour-blind player too.
#pragma once

#include <string_view>

#include "engine/math.h"
#include "front/painter.h"

namespace th::front {

enum class Bearer { Player, Prey, Rival };

Color StatusFill(Bearer bearer);

// The bar centred on `centre`, `width` × `height` pixels, `fraction` of it full. `number`, when
// given, is written to the right of the bar at `textPixels`.
void DrawStatusBar(Painter& painter, Vec2 centre, float width, float height, float fraction, Bearer bearer,
                   float alpha = 1, std::string_view number = {}, float textPixels = 0);

}  // namespace th::front
