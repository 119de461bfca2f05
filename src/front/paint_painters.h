// The painters of the sprite atlas's pictures, one kind of picture to a file, each painting one
// sprite on a picture of its size with the kit of front/paint_kit.h (front/sprites.cpp gives every
// painter its names and its size):
//
//   paint_icons.cpp        the coin, the lock and the stars; the reward and header icons (cash,
//                          diamond, gift, level, experience); the graphics-quality buttons; the
//                          question-mark tile of a name no painter knows
//   paint_skills.cpp       the skill badges: pounce, roar, stealth, frenzy and ambush
//   paint_tigers.cpp       the skins' tiger heads, and a tiger from the side in its poses
//   paint_screenshots.cpp  the loading screens' screenshots: the forest, the hunt and the rivals,
//                          with their hills, mountains, pines, grass and deer
#pragma once

#include "front/paint_kit.h"
#include "front/picture.h"
#include "game/view/looks.h"

namespace th::front::paint {

// ---- coins, locks and stars; reward and header icons; quality buttons (paint_icons.cpp) ---------

void PaintCoin(Picture& p, const PaintContext& ctx);
void PaintLock(Picture& p, const PaintContext& ctx);
// The health bars' marks: the player's tiger's heart and a rival's fang.
void PaintHeart(Picture& p, const PaintContext& ctx);
void PaintFang(Picture& p, const PaintContext& ctx);
void PaintGoldStar(Picture& p, const PaintContext& ctx);
void PaintGreyStar(Picture& p, const PaintContext& ctx);
void PaintIconStar(Picture& p, const PaintContext& ctx);
void PaintCash(Picture& p, const PaintContext& ctx);
void PaintDiamond(Picture& p, const PaintContext& ctx);
void PaintGift(Picture& p, const PaintContext& ctx);
void PaintLevel(Picture& p, const PaintContext& ctx);
void PaintXp(Picture& p, const PaintContext& ctx);

// A button of 1, 2 or 3 bars: bright and glowing when it is the chosen quality, dim otherwise.
void QualityButton(Picture& p, int level, bool on);

template <int Level, bool On>
void PaintQuality(Picture& p, const PaintContext&) {
    QualityButton(p, Level, On);
}

// A plain tile with a question mark: the picture of a name no painter knows.
void PaintUnknown(Picture& p, const PaintContext& ctx);

// ---- skill badges (paint_skills.cpp) ------------------------------------------------------------

void PaintPounce(Picture& p, const PaintContext& ctx);
void PaintRoar(Picture& p, const PaintContext& ctx);
void PaintStealth(Picture& p, const PaintContext& ctx);
void PaintFrenzy(Picture& p, const PaintContext& ctx);
void PaintAmbush(Picture& p, const PaintContext& ctx);

// ---- tigers (paint_tigers.cpp) ------------------------------------------------------------------

// The picture of a skin: its tiger's head in its coat, the stripes seeded by the picture's name.
void PaintSkin(Picture& p, const PaintContext& ctx);

// How a tiger seen from the side holds itself: on its feet, low to the ground, or in the air.
enum class Pose { Stand, Stalk, Leap };

// A tiger seen from the side, standing on (x, y) (its body about 2 × `s` long), facing right when
// `facing` is 1 and left when -1.
void TigerSide(Picture& scene, float x, float y, float s, float facing, const CoatLook& look, Pose pose, bool snarl);

// ---- loading screenshots (paint_screenshots.cpp) ------------------------------------------------

void PaintForest(Picture& p, const PaintContext& ctx);
void PaintHunt(Picture& p, const PaintContext& ctx);
void PaintRivals(Picture& p, const PaintContext& ctx);

}  // namespace th::front::paint
