// The 3D world's shaders (GLSL 300 es; 330 core on a desktop context, the version line put before
// them): one source built three ways by its defines. ANIMATED: a creature, pulled from the creature
// textures by its vertex's number, whose legs, head and tail move. FADES: seen through when its fade
// is below 1 (its fade is its colour's alpha, blended). ROW_BITS and SLOT_BITS come from the
// constants below.
#pragma once

namespace th::front::world_shaders {

// The creatures' textures have rows of 1 << kRowBits texels. A creature's vertex is drawn as the
// number (its slot among the frame's creatures) << kSlotBits | (the vertex in its model).
constexpr int kRowBits = 10;
// The low 12 bits hold the vertex, 0 to 4095, so a model may have at most 4096 vertices;
// BuildCreatures fails with an error on a larger one, whose numbers would spill into the slot's
// bits. The shader reads the number as a signed int, which leaves 31 - 12 = 19 bits for the slot:
// PutCreature refuses slot 524288 and up. Slot 3, vertex 5 is 3 << 12 | 5 = 12293, and the shader
// gets back 12293 >> 12 = 3 and 12293 & 4095 = 5. Each bit added here doubles the vertices a model
// may have and halves the slots.
constexpr int kSlotBits = 12;
// PutCreature appends 16 words a creature, four to a texel, and finds the next slot by dividing
// the words so far by 16, so its list of words must stay exactly this long. The vertex shader
// doesn't take this constant: it multiplies the slot by a literal 4 and fetches four texels in the
// same order, so both must change together. It must also divide the row's 1024 texels evenly,
// since the shader steps to a creature's later texels along one row without wrapping. A row holds
// 256 creatures: slot 300 starts at texel 1200, which is column 176 of row 1.
constexpr int kCreatureTexels = 4;  // a creature's texels in the frame's creature texture

// The vertex shader.
inline constexpr const char* kVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uCamera;
uniform vec3 uCamRight;
uniform float uBillboard;
uniform vec2 uFogRange;
#if ANIMATED
uniform highp usampler2D uVertices;   // the models' vertices: the position's bits; the normal's bytes and the part
uniform highp sampler2D uColours;     // the models' vertices' colours
uniform highp usampler2D uCreatures;  // the frame's creatures, four texels each
#else
in vec3 aPos;
in vec4 aNormalPart;
in vec4 aColor;
in vec4 iPlace;   // x, y, z, yaw
in vec4 iScale;   // sx, sy, sz, walk phase
in vec4 iTint;
in vec4 iMotion;  // walk, attack, dead, fade (what stands still: the slope of the ground under it first)
in vec2 iTurn;    // the cosine and sine of yaw
#endif
out vec3 vNormal;
out vec4 vColor;
out float vFog;
out float vFade;
out vec3 vToEye;

vec3 turnX(vec3 p, float a) { float c = cos(a), s = sin(a); return vec3(p.x, c * p.y - s * p.z, s * p.y + c * p.z); }
vec3 turnY(vec3 p, vec2 t) { return vec3(t.x * p.x + t.y * p.z, p.y, -t.y * p.x + t.x * p.z); }
vec3 turnZ(vec3 p, float a) { float c = cos(a), s = sin(a); return vec3(c * p.x - s * p.y, s * p.x + c * p.y, p.z); }
#if ANIMATED
float snorm(uint b) { return max(float(int(b) - (b > 127u ? 256 : 0)) / 127.0, -1.0); }
ivec2 texelOf(int i) { return ivec2(i & ((1 << ROW_BITS) - 1), i >> ROW_BITS); }
#endif

void main() {
#if ANIMATED
    // The creature: where it stands, its walk and the rest, and its model's first vertex.
    ivec2 at = texelOf((gl_VertexID >> SLOT_BITS) * 4);
    uvec4 c0 = texelFetch(uCreatures, at, 0);
    uvec4 c1 = texelFetch(uCreatures, at + ivec2(1, 0), 0);
    uvec4 c2 = texelFetch(uCreatures, at + ivec2(2, 0), 0);
    uvec4 c3 = texelFetch(uCreatures, at + ivec2(3, 0), 0);
    vec3 place = uintBitsToFloat(c0.xyz);
    float phase = uintBitsToFloat(c0.w);
    vec2 turn = uintBitsToFloat(c1.xy);
    vec4 motion = uintBitsToFloat(uvec4(c1.zw, c2.xy));  // walk, attack, dead, fade
    float legTop = uintBitsToFloat(c2.z), lunge = uintBitsToFloat(c2.w);
    float back = uintBitsToFloat(c3.w);  // the top of its back
    vec4 tint = vec4((uvec4(c3.y) >> uvec4(0u, 8u, 16u, 24u)) & 255u) / 255.0;
    vec3 scale = vec3(uintBitsToFloat(c3.z));
    // The vertex of its model.
    ivec2 texel = texelOf(int(c3.x) + (gl_VertexID & ((1 << SLOT_BITS) - 1)));
    uvec4 fetched = texelFetch(uVertices, texel, 0);
    vec3 p = uintBitsToFloat(fetched.xyz);
    vec3 n = vec3(snorm(fetched.w & 255u), snorm((fetched.w >> 8) & 255u), snorm((fetched.w >> 16) & 255u));
    vec4 colour = texelFetch(uColours, texel, 0);
    int part = int(fetched.w >> 24);
    // Walking up to 1, running beyond: longer swings, and the body bounds.
    float walk = min(motion.x, 1.0), run = max(motion.x - 1.0, 0.0);
    float attack = motion.y;
    float dead = motion.z;
    bool leg = part >= 1 && part <= 4;
    if (leg) {
        // Legs swing about their hips, opposite pairs together; a dead animal's fold in.
        float swing = sin(phase + ((part == 1 || part == 4) ? 0.0 : 3.14159)) * (0.55 * walk + 0.3 * run);
        swing += dead * (part <= 2 ? 0.7 : -0.7);
        vec3 hip = vec3(p.x, legTop, p.z);
        p = hip + turnX(p - hip, swing);
        n = turnX(n, swing);
    } else if (part == 5) {
        // The head strikes forward, or draws back as it rears for a strike.
        p.z += attack * lunge * (attack < 0.0 ? 0.6 : 1.0);
        p.y += sin(phase * 2.0) * 0.02 * walk;
    } else if (part == 6) {
        p.x += sin(phase * 0.5 + p.z * 1.5) * (0.08 + 0.06 * walk) * min(1.0, abs(p.z));
    }
    // Rearing back: the forequarters crouch; running: the body bounds with the stride.
    float crouch = max(-attack, 0.0);
    if (!leg) p.y -= crouch * 0.14 * legTop * clamp(0.5 + p.z / max(lunge * 4.0, 0.2), 0.0, 1.0);
    p.y += abs(sin(phase)) * 0.08 * legTop * run;
    // A dead creature lies on its side, its flank on the ground.
    float lie = dead * 1.5708;
    if (lie > 0.0) {
        vec3 pivot = vec3(0.0, legTop, 0.0);
        p = pivot + turnZ(p - pivot, lie);
        n = turnZ(n, lie);
        p.y -= dead * (legTop - 1.1 * max(back - legTop, 0.05));
    }
#else
    vec3 place = iPlace.xyz;
    vec3 scale = iScale.xyz;
    vec2 turn = iTurn;
    vec4 motion = iMotion;
    vec4 tint = iTint;
    vec3 p = aPos;
    vec3 n = aNormalPart.xyz;
    vec4 colour = aColor;
#endif
    p *= scale;
    vec3 world;
    if (uBillboard > 0.5) {
        world = place + uCamRight * p.x + vec3(0.0, p.y, 0.0);
        n = normalize(vec3(0.0, 0.4, 0.0) + cross(uCamRight, vec3(0.0, 1.0, 0.0)) * -1.0);
    } else {
        vec3 off = turnY(p, turn);
#if !FADES
        off.y += dot(motion.xy, off.xz);  // a patch follows the slope of the ground under it (what fades stands upright)
#endif
        world = place + off;
        n = turnY(n, turn);
    }
    vNormal = n;
    vColor = colour * tint;
    vFade = motion.w;
    vToEye = uCamera - world;
    float d = length(world - uCamera);
    vFog = clamp((d - uFogRange.x) / max(1.0, uFogRange.y - uFogRange.x), 0.0, 1.0);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The fragment shader.
inline constexpr const char* kFragment = R"(
uniform vec3 uSun;
uniform vec3 uFogColor;
uniform float uShadow;
uniform float uOutline;
in vec3 vNormal;
in vec4 vColor;
in float vFog;
in float vFade;
in vec3 vToEye;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (uOutline > 0.5) {
        // The tiger where something hides it: a glowing outline, brightest at its edges.
        float rim = 1.0 - abs(dot(n, normalize(vToEye)));
        fragColor = vec4(vec3(1.0, 0.72, 0.2) * (0.75 + 0.4 * rim), 0.45 + 0.5 * rim * rim);
        return;
    }
    if (uShadow > 0.5) {
        float a = vColor.a * 0.38 * vFade;
        fragColor = vec4(0.0, 0.0, 0.0, a);
        return;
    }
    float light = max(dot(n, uSun), 0.0);
    vec3 ambient = mix(vec3(0.36, 0.33, 0.30), vec3(0.50, 0.58, 0.68), n.y * 0.5 + 0.5);
    vec3 c = vColor.rgb * (ambient + light * vec3(0.95, 0.88, 0.75));
#if FADES
    fragColor = vec4(mix(c, uFogColor, vFog), vFade);
#else
    fragColor = vec4(mix(c, uFogColor, vFog), 1.0);
#endif
}
)";

}  // namespace th::front::world_shaders
