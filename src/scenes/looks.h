// The looks of the game's content (game/view/looks.h), made from the content as read.
#pragma once

#include "game/view/looks.h"

namespace th {

struct GameContent;

Looks MakeLooks(const GameContent& content);

}  // namespace th
