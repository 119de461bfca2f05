/*
 * Waking copies the collider's fields into its object's trigger volume once; later calls only flip
 * its flag or remove it.
 */
#include "engine/renderers.h"

namespace th {

TH_DEFINE_COMPONENT(SkinnedMeshRenderer)
TH_DEFINE_COMPONENT(SphereCollider)

void SphereCollider::Awake() {
    TriggerVolume v;
    v.shape = TriggerVolume::Shape::Sphere;
    v.radius = radius;
    v.offset = center;
    // Starts off, so the physics pass skips the volume until OnEnable runs.
    v.enabled = false;
    GetObject().trigger = v;
}

void SphereCollider::OnEnable() {
    if (GetObject().trigger) GetObject().trigger->enabled = true;
}

void SphereCollider::OnDisable() {
    if (GetObject().trigger) GetObject().trigger->enabled = false;
}

void SphereCollider::OnDestroy() { GetObject().trigger.reset(); }

}  // namespace th
