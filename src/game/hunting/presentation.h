// Small presentation effects of the hunting scene.
#pragma once

#include <string>
#include <vector>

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

// Lights the button of the attack mode the tiger is in (Attack while it is on, Stop while it is
// off) and dims the other, so the mode is seen at a glance; both stay pressable.
class AttackModeLamp : public Component {
    TH_COMPONENT(AttackModeLamp)
public:
    Handle<Button> attackButton, stopButton;
    Color litColor{1, 1, 1, 1};
    Color dimColor{0.5f, 0.5f, 0.5f, 0.7f};
    void Fields(FieldVisitor& v) override;
    // Whether the tiger the hunt follows is in the attack mode (false without a tiger).
    static bool AttackModeOn();

protected:
    void Update() override;

private:
    int shown = -1;  // the mode the buttons show: -1 none yet, 0 off, 1 on
};

// A new player's first hunt: short hints, one after another across the top of the screen (how to
// steer, how to bite, what the missions ask), each for a few seconds of the hunt's time, shown once
// on a device (the store's "HuntHints" remembers it) and skippable. They cover nothing the hunt
// needs and never stop it.
class FirstHuntHints : public Component {
    TH_COMPONENT(FirstHuntHints)
public:
    std::vector<std::string> hints;  // content
    float secondsEach = 6.0f;
    Handle<GameObject> panel;
    Handle<Text> hintText;
    void Skip();  // the player has read enough: no more hints, now or in later hunts
    static void Describe(TypeBuilder<FirstHuntHints>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;

private:
    void ShowHint();
    int32_t index = -1;  // the hint shown; -1 none
    float shownFor = 0;
};

}  // namespace th
