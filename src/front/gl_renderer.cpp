/*
 * Collects textured quads in a vertex array on the CPU and hands them to OpenGL, one indexed draw
 * for each run of quads that share a texture. `Init` has to succeed on the current context first;
 * a frame then runs through `Begin`, the `Quad` calls and `End`. `Flush` is where a batch is
 * drawn, and it is reached when the texture changes, the buffer is full, a texture is created or
 * updated, or the frame ends. Colours are premultiplied on both routes, texels as they are
 * uploaded and tints in `Quad`, because the blend function set in `Begin` expects it.
 */
#include "front/gl_renderer.h"

#include <algorithm>

#include "front/gl.h"

namespace th::front {

namespace {

// The limit sizes the vertex buffer, the index buffer and the check in `Quad` together. 16384
// quads make 65536 vertices and 98304 indices.
constexpr size_t kMaxQuads = 16384;

// Has no #version line, since `Init` puts one in front. The position maps pixels to clip space and
// turns y over: on an 800 by 600 screen, (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
const char* kVertexBody = R"(
uniform vec2 uScreen;
in vec2 aPos;
in vec2 aUv;
in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentBody = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Returns 0 after deleting the failed shader, with the driver's log in `error`, cut to what fits
// in 2048 bytes with its terminator.
uint32_t Compile(GLenum type, const std::string& source, std::string_view what, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(what) + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Adding 0.5 before the cast rounds to the nearest step, so 0.5 gives 128. Values outside 0..1 are
// clamped first, which lets callers pass tints brighter than 1.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Colour multiplied by alpha, as the textures are kept: filtering between an opaque texel and a
// transparent one then fades the colour out instead of darkening it.
void Premultiply(const uint8_t* from, uint8_t* to, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned a = from[i * 4 + 3];
        // Adding 127 rounds the division to nearest. A channel of 200 at alpha 128 becomes 25727 /
        // 255 = 100, and at alpha 255 each channel keeps its value.
        for (int k = 0; k < 3; ++k) to[i * 4 + k] = static_cast<uint8_t>((from[i * 4 + k] * a + 127) / 255);
        to[i * 4 + 3] = static_cast<uint8_t>(a);
    }
}

}  // namespace

uint32_t BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                      std::span<const char* const> attributes, std::string_view what, std::string& error) {
    const uint32_t vs = Compile(GL_VERTEX_SHADER, vertexSource, what, error);
    if (!vs) return 0;
    const uint32_t fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, what, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect when the program is linked, so they must be bound before
    // glLinkProgram.
    for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(program, static_cast<GLuint>(i), attributes[i]);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it together with the program,
    // so failure and success need no further cleanup of shaders.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string(what) + " program: " + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

Renderer::~Renderer() {
    // Without a program `Init` did not succeed, and no GL call is made. Otherwise the context the
    // objects belong to must still be current.
    if (!program_) return;
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool Renderer::Init(bool es, std::string& error) {
    // GLSL wants #version ahead of everything else, so the header is joined in front of the body.
    // The ES variant also sets a float precision, which ES fragment shaders do not have by
    // default.
    const std::string header = es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    // The order gives locations 0, 1 and 2, and must match the glVertexAttribPointer calls below.
    static constexpr const char* kAttributes[] = {"aPos", "aUv", "aColor"};
    program_ = BuildProgram(header + kVertexBody, header + kFragmentBody, kAttributes, "interface", error);
    if (!program_) return false;
    screenUniform_ = glGetUniformLocation(program_, "uScreen");
    glUseProgram(program_);
    // The sampler reads texture unit 0, the unit `Begin` makes active.
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Null data only reserves the storage; `Flush` fills the front of it for each batch.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    std::vector<uint32_t> indices(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q) {
        const uint32_t v = q * 4;
        // Two triangles over corners given in order round the quad. Quad 1 starts at vertex 4 and
        // gets 4, 5, 6 and 4, 6, 7. The pattern never changes, so the indices are written once.
        const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &ibo_);
    // The vertex array object remembers this binding, which is why `Flush` does not bind the index
    // buffer. It must be made while `vao_` is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    vertices_.reserve(kMaxQuads * 4);
    return true;
}

TextureId Renderer::CreateTexture(int w, int h, const uint8_t* rgba, bool smooth) {
    Flush();  // what is batched is drawn with the texture it was batched for
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Zero-filled, so a null `rgba` uploads transparent black instead of undefined texels.
    std::vector<uint8_t> premultiplied(pixels * 4, 0);
    if (rgba) Premultiply(rgba, premultiplied.data(), pixels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, premultiplied.data());
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Kept so that the destructor can delete it; the renderer owns the textures it creates.
    textures_.push_back(t);
    return t;
}

void Renderer::UpdateTexture(TextureId texture, int x, int y, int w, int h, const uint8_t* rgba) {
    Flush();  // what is batched is drawn with the texture as it was
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (upload_.size() < pixels * 4) upload_.resize(pixels * 4);  // grows to the largest upload, once
    Premultiply(rgba, upload_.data(), pixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upload_.data());
}

void Renderer::Begin(int w, int h, Color clear, bool clearFirst) {
    width_ = w;
    height_ = h;
    drawCalls_ = 0;
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied alpha, textures and tints alike
    if (clearFirst) {
        glClearColor(clear.r, clear.g, clear.b, clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(w), static_cast<float>(h));
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    // No texture is current, so the first quad of a frame always takes the branch that sets one.
    current_ = 0;
}

void Renderer::Quad(TextureId texture, const Rect& s, const Rect& uv, Color tint) {
    const Vec2 corners[4] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h}};
    Quad(texture, corners, uv, tint);
}

void Renderer::Quad(TextureId texture, const Vec2 corners[4], const Rect& uv, Color tint) {
    if (texture == 0) return;
    // A batch draws from one texture: another texture, or a full buffer, ends it.
    if (texture != current_ || vertices_.size() + 4 > kMaxQuads * 4) {
        // The flush must come before `current_` changes, because it binds `current_` for the quads
        // already waiting.
        Flush();
        current_ = texture;
    }
    const float alpha = std::clamp(tint.a, 0.0f, 1.0f);
    // The tint is premultiplied like the texels: white at alpha 0.5 is stored as 128 in all four
    // bytes.
    const uint8_t r = Byte(tint.r * alpha), g = Byte(tint.g * alpha), b = Byte(tint.b * alpha), a = Byte(alpha);
    const Vec2 tex[4] = {{uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i].x, corners[i].y, tex[i].x, tex[i].y, r, g, b, a});
}

void Renderer::Flush() {
    if (vertices_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, current_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
    // Four vertices use six indices, so 8 vertices draw 12. The null pointer is an offset into the
    // index buffer of the bound vertex array, so this has to run between `Begin` and `End`.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
    vertices_.clear();
}

void Renderer::End() {
    Flush();
    glBindVertexArray(0);
}

std::vector<uint8_t> Renderer::ReadPixels() const {
    // The size is that of the last `Begin`. Quads still waiting in a batch are not in the result,
    // so call this after `End`.
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom up.
    const size_t row = static_cast<size_t>(width_) * 4;
    // Swaps rows from the outside in; with 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(y * row),
                         pixels.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                         pixels.begin() + static_cast<ptrdiff_t>((height_ - 1 - y) * row));
    return pixels;
}

}  // namespace th::front
