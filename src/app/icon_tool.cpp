// Writes the game's icon: the first skin's portrait, as the game paints it, as a PNG.
//   tigerhunt_icon CONTENT_DIR OUT.png [SIZE [maskable]]
// SIZE: the icon's width and height in pixels (the portrait's own by default). "maskable": the
// portrait inside the middle 80% of a square filled with the colour of its rim, so that a phone
// may cut the icon to any shape (a circle, a rounded square) without cutting into the face.
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/content/content.h"
#include "front/sprites.h"
#include "scenes/game_content.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Image Resized(const Image& from, int size) {
    if (from.width == size && from.height == size) return from;
    Image to{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * static_cast<size_t>(size) * 4)};
    // Colours resized in linear light, weighted by their cover (the corners are clear).
    if (!stbir_resize_uint8_srgb(from.rgba.data(), from.width, from.height, 0, to.rgba.data(), size, size, 0, 4, 3, 0))
        throw std::runtime_error("cannot resize the portrait");
    return to;
}

// The portrait over a square of its rim's colour, in the middle `share` of the square.
Image Maskable(const Image& portrait, int size, float share) {
    const int inner = static_cast<int>(static_cast<float>(size) * share + 0.5f);
    const Image face = Resized(portrait, inner);
    // The rim: the first opaque pixel down the middle column.
    uint8_t ground[3] = {16, 20, 15};
    for (int y = 0; y < portrait.height; ++y) {
        const uint8_t* p = &portrait.rgba[static_cast<size_t>((y * portrait.width + portrait.width / 2) * 4)];
        if (p[3] == 255) {
            std::memcpy(ground, p, 3);
            break;
        }
    }
    Image to{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * static_cast<size_t>(size) * 4)};
    const int at = (size - inner) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* out = &to.rgba[static_cast<size_t>((y * size + x) * 4)];
            const int fx = x - at, fy = y - at;
            const uint8_t* in = fx >= 0 && fy >= 0 && fx < inner && fy < inner
                                    ? &face.rgba[static_cast<size_t>((fy * inner + fx) * 4)]
                                    : nullptr;
            const int a = in ? in[3] : 0;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>((ground[c] * (255 - a) + (in ? in[c] : 0) * a) / 255);
            out[3] = 255;
        }
    return to;
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc == 5 && std::string_view(argv[4]) == "maskable";
    int size = 0;
    if (argc >= 4) {
        const std::string_view text(argv[3]);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (error != std::errc() || end != text.data() + text.size() || size < 16 || size > 2048) size = -1;
    }
    if (argc < 3 || argc > 5 || size < 0 || (argc == 5 && !maskable)) {
        std::fprintf(stderr, "usage: tigerhunt_icon CONTENT_DIR OUT.png [SIZE [maskable]]   (SIZE 16 to 2048)\n");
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
        Image image{
            portrait->width, portrait->height,
            std::vector<uint8_t>(static_cast<size_t>(portrait->width) * static_cast<size_t>(portrait->height) * 4)};
        for (int row = 0; row < portrait->height; ++row)
            for (int col = 0; col < portrait->width * 4; ++col)
                image.rgba[static_cast<size_t>(row * portrait->width * 4 + col)] =
                    atlas.Pixels()[static_cast<size_t>(((portrait->y + row) * atlas.Width() + portrait->x) * 4 + col)];
        if (size == 0) size = image.width;
        image = maskable ? Maskable(image, size, 0.8f) : Resized(image, size);
        stbi_write_png_compression_level = 9;  // the web app's icons are downloaded
        if (!stbi_write_png(argv[2], image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
            std::fprintf(stderr, "tigerhunt_icon: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tigerhunt_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
