/*
 * Runs four small effects of the hunting scene, each advanced by its own Update once a frame.
 * Fading counts frames, while rotation and the hint timer use the engine's frame time. The mode
 * lamp looks the tiger up again through GameManager on each frame, so a replaced tiger needs no
 * rewiring. The hints keep one number, index, as their whole state: it is -1 whenever nothing is
 * to be shown.
 */
#include "game/hunting/presentation.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/hunting/attack_controller.h"
#include "game/hunting/game_manager.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(FadeOut)
TH_DEFINE_COMPONENT(Rotate)
TH_DEFINE_COMPONENT(AttackModeLamp)
TH_DEFINE_COMPONENT(FirstHuntHints)

void FadeOut::OnEnable() {
    group = Handle<CanvasGroup>(GetObject().GetComponent<CanvasGroup>());
    // Opacity is computed from steps, so both restart together: a count left at 50 would make the
    // next frame jump to 0.49.
    steps = 0;
    if (CanvasGroup* g = group.Get()) g->alpha = 1.0f;
}

void FadeOut::Update() {
    CanvasGroup* g = group.Get();
    if (!g) return;
    // Step 50 gives exactly 0.5, which no longer passes this test, so the following frame hides
    // the object.
    if (g->alpha > 0.5f) {
        ++steps;
        g->alpha = static_cast<float>(100 - steps) / 100.0f;
    } else {
        GetObject().SetActive(false);
    }
}

void Rotate::Update() {
    angle.y += 100.0f * static_cast<float>(GetEngine().DeltaTime());
    GetObject().euler = angle;
}

void AttackModeLamp::Fields(FieldVisitor& v) {
    TH_FIELD(v, attackButton);
    TH_FIELD(v, stopButton);
    TH_FIELD(v, litColor);
    TH_FIELD(v, dimColor);
    TH_STATE(v, shown);
}

bool AttackModeLamp::AttackModeOn() {
    const GameManager* hunt = GameManager::instance.Get();
    const GameObject* tiger = hunt ? hunt->player.Get() : nullptr;
    const AttackController* attacks = tiger ? tiger->GetComponent<AttackController>() : nullptr;
    return attacks && attacks->isAttack;
}

void AttackModeLamp::Update() {
    const int on = AttackModeOn() ? 1 : 0;
    // The starting value -1 matches neither mode, so the first frame colours both buttons.
    if (on == shown) return;
    shown = on;
    if (Button* b = attackButton.Get()) b->colors.normalColor = on ? litColor : dimColor;
    if (Button* b = stopButton.Get()) b->colors.normalColor = on ? dimColor : litColor;
}

void FirstHuntHints::Describe(TypeBuilder<FirstHuntHints>& t) { t.Op("Skip", &FirstHuntHints::Skip); }

void FirstHuntHints::Fields(FieldVisitor& v) {
    TH_FIELD(v, hints);
    TH_FIELD(v, secondsEach);
    TH_FIELD(v, panel);
    TH_FIELD(v, hintText);
    TH_STATE(v, index);
    TH_STATE(v, shownFor);
}

void FirstHuntHints::Start() {
    const bool seen = GetEngine().Store().GetInt(keys::HuntHints) != 0;
    // An empty list also gives -1 but leaves the store's mark unset.
    index = seen || hints.empty() ? -1 : 0;
    ShowHint();
}

void FirstHuntHints::ShowHint() {
    const bool showing = index >= 0 && static_cast<size_t>(index) < hints.size();
    Show(panel, showing);
    if (Text* t = hintText.Get(); t && showing) t->text = hints[static_cast<size_t>(index)];
    shownFor = 0;
}

void FirstHuntHints::Update() {
    if (index < 0) return;
    shownFor += static_cast<float>(GetEngine().DeltaTime());  // the hunt's time: a pause holds the hint
    if (shownFor < secondsEach) return;
    ++index;
    if (static_cast<size_t>(index) >= hints.size()) return Skip();  // all read: never again
    ShowHint();
}

void FirstHuntHints::Skip() {
    // Without a hint up, a press writes nothing to the store.
    if (index < 0) return;
    GetEngine().Store().SetInt(keys::HuntHints, 1);
    index = -1;
    ShowHint();
}

}  // namespace th
