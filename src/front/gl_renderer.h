// The 2D renderer of the window and the browser: textured, tinted quads in screen pixels, batched
// into one draw call per texture in a row. Everything the window draws shares one texture page
// (the sprites, the glyphs, the shapes and the ground each have their place on it), so a frame is
// a single draw call. Written against the common subset of OpenGL ES 3.0 and
// WebGL 2 (GLSL 300 es; 330 core on a desktop GL context).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace th::front {

// Compiles a vertex and a fragment shader and links them into a program, the names of
// `attributes` bound to locations 0, 1, ...; 0 when they do not compile or link, with the driver's
// log in `error` (after `what`, the program's name).
uint32_t BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                      std::span<const char* const> attributes, std::string_view what, std::string& error);

using TextureId = uint32_t;  // 0: none

// The place one user of a shared texture page fills and draws from, in the page's pixels.
struct TexturePlace {
    TextureId texture = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int pageW = 1, pageH = 1;
    // A rectangle of the place (its own pixels) in the page's texture coordinates.
    Rect Uv(float px, float py, float pw, float ph) const {
        return {(static_cast<float>(x) + px) / static_cast<float>(pageW),
                (static_cast<float>(y) + py) / static_cast<float>(pageH), pw / static_cast<float>(pageW),
                ph / static_cast<float>(pageH)};
    }
};

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders for the current context (`es`: an OpenGL ES / WebGL context). False, with
    // the reason, when it cannot.
    bool Init(bool es, std::string& error);

    // An RGBA8 texture of `w` × `h` (`rgba` may be null: cleared to transparent). Pixels are given
    // straight (not multiplied by alpha); the renderer keeps and blends them premultiplied.
    TextureId CreateTexture(int w, int h, const uint8_t* rgba, bool smooth = true);
    void UpdateTexture(TextureId texture, int x, int y, int w, int h, const uint8_t* rgba);
    // Fills `place` (pixels of its size, top row first).
    void Upload(const TexturePlace& place, const uint8_t* rgba) {
        UpdateTexture(place.texture, place.x, place.y, place.w, place.h, rgba);
    }

    // A frame on a drawable of `w` × `h` pixels, cleared to `clear` (or drawn over what is there).
    void Begin(int w, int h, Color clear, bool clearFirst = true);
    // A quad on the screen (pixels, y down) showing the part `uv` (0..1) of `texture`, tinted.
    void Quad(TextureId texture, const Rect& screen, const Rect& uv, Color tint);
    // Any four corners (clockwise from the top-left), for rotated shapes.
    void Quad(TextureId texture, const Vec2 corners[4], const Rect& uv, Color tint);
    void End();

    int DrawCalls() const { return drawCalls_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The RGBA pixels of the drawable, top row first.
    std::vector<uint8_t> ReadPixels() const;

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    void Flush();

    uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int screenUniform_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<uint8_t> upload_;  // an upload's pixels, premultiplied
    std::vector<uint32_t> textures_;
    TextureId current_ = 0;
    int drawCalls_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace th::front
