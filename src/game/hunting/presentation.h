// Two small presentation effects of the hunting scene.
#pragma once

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

// Fades an interface element from full opacity to half, one hundredth a frame, then hides it.
class FadeOut : public Component {
    TH_COMPONENT(FadeOut)
public:
    Handle<CanvasGroup> group;
    void Fields(FieldVisitor& v) override { TH_STATE(v, group); }

protected:
    void OnEnable() override;
    void Update() override;

private:
    int steps = 0;  // hundredths faded so far: the opacity is counted exactly, 50 frames to half
};

// Spins its object about the vertical axis at 100 degrees a second.
class Rotate : public Component {
    TH_COMPONENT(Rotate)
public:
    Vec3 angle{};  // Euler angles in degrees
    void Fields(FieldVisitor& v) override { TH_STATE(v, angle); }

protected:
    void Start() override { angle = GetObject().euler; }
    void Update() override;
};

}  // namespace th
