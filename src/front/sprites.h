// The game's pictures: every sprite that content or the game's code puts on an Image, painted from
// shapes into one RGBA atlas (once at build time, and loaded at start; painted at start when the
// content is not the one they were painted from), and found by name when drawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "front/gl_renderer.h"
#include "game/view/looks.h"

namespace th::front {

class SpriteAtlas {
public:
    struct Sprite {
        TextureId texture = 0;  // 0 until Attach
        Rect uv;                // the sprite's part of the atlas, 0..1
        int x = 0, y = 0;       // its top-left pixel in the atlas
        int width = 0, height = 0;
    };

    // Paints every sprite of `looks.sprites` (every name that content or the game's code can put on
    // an Image), and a white patch, into one atlas (rows of sprites, 2 transparent pixels between
    // them). A name without a painter of its own gets a plain question-mark tile, so it still
    // shows. Deterministic: the same looks paint the same pixels (and a launch on looks that paint
    // the same as the last ones in this process takes their pixels without painting again). Drops
    // what an earlier Build made (Attach again after it).
    void Build(const Looks& looks);
    // The same, taking the atlas that the build made into `folder` (Save) when it was painted from
    // looks that paint the same; painted afresh when it was not, or cannot be read whole.
    void Build(const Looks& looks, const std::string& folder);

    // Writes the atlas into `folder` (made if need be): its pixels as sprites.png and, in
    // sprites.json, the looks it was painted from and where each sprite lies. False, with the
    // reason, when it cannot.
    bool Save(const Looks& looks, const std::string& folder, std::string& error) const;
    // Takes the atlas saved in `folder` when it was painted from looks that paint as `looks` do and
    // every sprite lies inside it; false otherwise (this atlas is then unchanged).
    bool Load(const Looks& looks, const std::string& folder);

    // Whether a painter exists for `name`: by its exact name, or by a family prefix ("skin_": a
    // tiger's head in the coat of the skin that names the picture).
    bool KnowsHowToPaint(std::string_view name) const;

    // Uploads the atlas (needs the renderer's GL context) to `place` on a shared texture page, or
    // to a texture of its own when it does not fit there, and marks every sprite with it.
    void Attach(Renderer& renderer, const TexturePlace& place);
    void Attach(Renderer& renderer);

    // The sprite of `name`, or null when the atlas holds none. Allocates nothing.
    const Sprite* Find(std::string_view name) const;
    // A patch of white texels, for flat coloured quads.
    const Sprite& White() const { return white_; }

    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    size_t Count() const { return sprites_.size(); }

private:
    void Paint(const Looks& looks);
    void Remember(const std::string& signature) const;  // for the process's next launch

    std::map<std::string, Sprite, std::less<>> sprites_;
    Sprite white_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    TextureId texture_ = 0;
};

}  // namespace th::front
