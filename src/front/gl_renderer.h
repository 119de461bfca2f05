// The 2D renderer of the window and the browser: textured, tinted quads in screen pixels, batched:
// a batch holds quads of up to four textures (each vertex names its texture's slot), so a frame
// of sprites, glyphs and ground is drawn in a few calls. Written against the common subset of OpenGL ES 3.0 and
// WebGL 2 (GLSL 300 es; 330 core on a desktop GL context).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace th::front {

using TextureId = uint32_t;  // 0: none

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders for the current context (`es`: an OpenGL ES / WebGL context). False, with
    // the reason, when it cannot.
    bool Init(bool es, std::string& error);

    // An RGBA8 texture of `w` × `h` (`rgba` may be null: cleared to transparent).
    TextureId CreateTexture(int w, int h, const uint8_t* rgba, bool smooth = true);
    void UpdateTexture(TextureId texture, int x, int y, int w, int h, const uint8_t* rgba);

    // A frame on a drawable of `w` × `h` pixels, cleared to `clear`.
    void Begin(int w, int h, Color clear);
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
        float slot;
    };
    static constexpr int kSlots = 4;
    void Flush();

    uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    int screenUniform_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> textures_;
    std::array<TextureId, kSlots> slots_{};
    int drawCalls_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace th::front
