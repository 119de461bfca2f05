// Writes the game's icon: the first skin's portrait, as the game paints it, as a PNG.
//   tigerhunt_icon CONTENT_DIR OUT.png
#include <stb_image_write.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "engine/content/content.h"
#include "front/sprites.h"
#include "scenes/game_content.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tigerhunt_icon CONTENT_DIR OUT.png\n");
        return 2;
    }
    try {
        const th::GameContent content = th::ReadGameContent(th::Content::LoadDirectory(argv[1]));
        th::front::SpriteAtlas atlas;
        atlas.Build(*content.looks);
        const th::front::SpriteAtlas::Sprite* portrait = atlas.Find(content.skins.at(0).sprite);
        if (!portrait) {
            std::fprintf(stderr, "tigerhunt_icon: no portrait for %s\n", content.skins.at(0).sprite.c_str());
            return 1;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(portrait->width) * static_cast<size_t>(portrait->height) * 4);
        for (int row = 0; row < portrait->height; ++row)
            for (int col = 0; col < portrait->width * 4; ++col)
                pixels[static_cast<size_t>(row * portrait->width * 4 + col)] =
                    atlas.Pixels()[static_cast<size_t>(((portrait->y + row) * atlas.Width() + portrait->x) * 4 + col)];
        if (!stbi_write_png(argv[2], portrait->width, portrait->height, 4, pixels.data(), portrait->width * 4)) {
            std::fprintf(stderr, "tigerhunt_icon: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tigerhunt_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
