// Paints the game's pictures and makes its sounds once, at build time, into a folder the game loads
// them from at start (it paints its own pictures when they were painted from other content).
//   tigerhunt_bake CONTENT_DIR OUT_DIR
#include <cstdio>
#include <exception>
#include <string>

#include "engine/content/content.h"
#include "front/audio.h"
#include "front/sprites.h"
#include "scenes/game_content.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tigerhunt_bake CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    try {
        const th::GameContent content = th::ReadGameContent(th::Content::LoadDirectory(argv[1]));
        th::front::SpriteAtlas atlas;
        atlas.Build(*content.looks);
        std::string error;
        if (!atlas.Save(*content.looks, argv[2], error) || !th::front::Mixer().Save(argv[2], error)) {
            std::fprintf(stderr, "tigerhunt_bake: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tigerhunt_bake: %s\n", e.what());
        return 1;
    }
    return 0;
}
