// The world's models, made in code: every prey species in its proportions and colours from
// content, the tigers in their coats with stripes of their own, trees near and far (a low-poly
// tree, and its flat card for the distance), grass, stones and flowers. Models face +z and stand
// on y = 0; sizes are in world units.
#pragma once

#include <cstdint>
#include <string_view>

#include "front/mesh.h"
#include "game/view/looks.h"

namespace th::front {

// What the vertex shader needs to animate a model.
struct ModelRig {
    float legTop = 0;  // the height where the legs hang from
    float lunge = 0;   // how far the head strikes forward in an attack
    float length = 1;  // nose to tail root
    float height = 1;  // the top of the back
};

ModelRig BuildPrey(MeshBuilder& mesh, const PreyLook& look, std::string_view kind, float bodyRadius);
// A tiger in `coat`; the stripes' pattern follows `stripeSeed` (one per coat). A rival wears a
// shaggy dark-red ruff and a crest of dark-red tufts along its back, so that no coat of the
// player's makes it look like the player's tiger.
ModelRig BuildTiger(MeshBuilder& mesh, const CoatLook& coat, uint32_t stripeSeed, float bodyRadius, bool rival = false);

enum class TreeKind { Pine, Broadleaf };
inline constexpr int kTreeKinds = 2;
// A tree about 1 unit tall at its crown's top (scaled per tree), and its card for the distance: the
// same outline in the x-y plane, turned to the camera when drawn.
void BuildTree(MeshBuilder& mesh, TreeKind kind);
void BuildTreeCard(MeshBuilder& mesh, TreeKind kind);
void BuildGrass(MeshBuilder& mesh);
// A patch of `tufts` grass tufts on a disc of `radius` about the origin, spread evenly; the first
// half of its indices draws every other tuft of the patch, a thinner patch.
void BuildGrassPatch(MeshBuilder& mesh, int tufts, float radius);
// A few clusters of flowers on a disc of `radius`.
void BuildFlowerPatch(MeshBuilder& mesh, int clusters, float radius);
void BuildStone(MeshBuilder& mesh);
void BuildFlowers(MeshBuilder& mesh);

}  // namespace th::front
