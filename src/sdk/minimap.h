// The minimap package: a map that follows a target object.
#pragma once

#include "engine/object.h"

namespace th {

class Minimap : public Component {
    TH_COMPONENT(Minimap)
public:
    Handle<GameObject> target;
    Vec3 center{};  // where the map is centred: the target's position, followed every frame

    void SetTarget(GameObject* t) { target = Handle<GameObject>(t); }
    void Fields(FieldVisitor& v) override {
        TH_STATE(v, target);
        TH_STATE(v, center);
    }

protected:
    void Update() override {
        if (GameObject* t = target.Get()) center = t->position;
    }
};

}  // namespace th
