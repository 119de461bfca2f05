// Rendering state the game sets: a skinned mesh's material, and a sphere collider that drives its
// object's trigger volume.
#pragma once

#include <string>

#include "engine/object.h"

namespace th {

// A creature's body mesh; materials are named in content.
class SkinnedMeshRenderer : public Component {
    TH_COMPONENT(SkinnedMeshRenderer)
public:
    std::string material;
    void Fields(FieldVisitor& v) override { TH_STATE(v, material); }
};

// A sphere trigger volume on its object, live while the collider is enabled.
class SphereCollider : public Component {
    TH_COMPONENT(SphereCollider)
public:
    float radius = 1.0f;
    Vec3 center{};
    void Fields(FieldVisitor& v) override {
        TH_FIELD(v, radius);
        TH_FIELD(v, center);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace th
