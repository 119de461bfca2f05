#include "game/hunting/presentation.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(FadeOut)
TH_DEFINE_COMPONENT(Rotate)

void FadeOut::OnEnable() {
    group = Handle<CanvasGroup>(GetObject().GetComponent<CanvasGroup>());
    steps = 0;
    if (CanvasGroup* g = group.Get()) g->alpha = 1.0f;
}

void FadeOut::Update() {
    CanvasGroup* g = group.Get();
    if (!g) return;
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

}  // namespace th
