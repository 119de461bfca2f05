// The hunt seen from above: the terrains' ground, the glades, a forest scattered over it, the spawn
// points, every prey animal in its species' shape and colours, the rival tigers and the player's
// tiger in their coats, facing where they go, bodies fading before they are removed, the
// creatures' status displays when they are switched on, and the minimap inside its rectangle.
// It reads the game's state and changes nothing.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "front/painter.h"
#include "front/ui_view.h"
#include "game/view/hunt_snapshot.h"
#include "game/view/looks.h"

namespace th::front {

class HuntView : public MinimapPainter {
public:
    // Metres of the world shown from the top of the window to the bottom.
    static constexpr float kViewHeight = 30.0f;

    explicit HuntView(std::shared_ptr<const Looks> looks);
    // The ground's tile goes to `place` on a shared texture page (kGroundTile pixels square), or to
    // a texture of its own when `place` has none.
    void Attach(Renderer& renderer, const TexturePlace& place = {});
    static constexpr int kGroundTile = 256;

    // Whether the active scene is a hunt (it has a player's tiger to follow).
    static bool Shows(const Engine& engine);
    // Draws the world over the whole `width` × `height` screen.
    void Draw(Painter& painter, const Engine& engine, int width, int height);
    // How far the display stands (0 to 1) from the game's last frame towards its next: the next
    // Draw shows every creature that share of a frame back along its step (1: as the frame left it).
    void SetBlend(float blend) { blend_ = blend >= 0.0f && blend <= 1.0f ? blend : 1.0f; }
    void DrawMinimap(Painter& painter, const Minimap& map, const Rect& screen) override;
    // The engine the minimap reads when the map view itself is not drawn (the 3D view is).
    void Follow(const Engine& engine) { engine_ = &engine; }

    // Where a world position lies on the screen as last drawn (for tests and hints).
    Vec2 ToScreen(Vec3 world) const;
    // The centre of the view, in the world.
    Vec3 Centre() const { return centre_; }

private:
    float blend_ = 1;
    struct Camera {
        Vec3 centre;
        float scale = 1;  // pixels per metre
        Vec2 middle;      // the screen point of the centre
        Vec2 At(Vec3 p) const { return {middle.x + (p.x - centre.x) * scale, middle.y - (p.z - centre.z) * scale}; }
    };
    void DrawGround(Painter& painter, const Camera& cam, int width, int height);
    void DrawForest(Painter& painter, const Camera& cam, int width, int height);
    void DrawCreatures(Painter& painter, const HuntSnapshot& snap, const Camera& cam);
    // Arrows at the screen's edge towards the nearest creatures out of sight.
    void DrawPointers(Painter& painter, const HuntSnapshot& snap, const Camera& cam, int width, int height);
    // The colour a creature is marked in on the map: its species', red for a rival.
    Color MarkOf(const SnapshotCreature& c) const;
    bool InGlade(float x, float z) const;

    std::shared_ptr<const Looks> looks_;
    TexturePlace ground_;
    Camera camera_;
    Vec3 centre_{};
    bool haveCentre_ = false;
    const Engine* engine_ = nullptr;  // the engine of the frame being drawn (for the minimap)
    struct Sighting {
        float distance;
        Vec3 at;
        Color color;
    };
    std::vector<Sighting> sightings_;  // reused by every frame
};

// The heading of an object (its turn about the vertical axis, degrees from +z towards +x) as an
// angle on the screen, in radians from the +x axis, y down.
float ScreenHeading(float eulerY);

}  // namespace th::front
