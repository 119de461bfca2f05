/*
 * Lights a row of dots cumulatively, each one staying lit until the whole row is cleared and the
 * cycle restarts.
 */
#include "game/startup/loading_image.h"

namespace th {

TH_DEFINE_COMPONENT(LoadingImage)

void LoadingImage::Describe(TypeBuilder<LoadingImage>& t) { t.Op("StartDots", &LoadingImage::StartDots); }

void LoadingImage::Start() {
    HideAllDots();
    StartCoroutine(StartDots());
}

void LoadingImage::HideAllDots() {
    for (const Handle<GameObject>& dot : Dots)
        if (GameObject* o = dot.Get()) o->SetActive(false);
}

Routine LoadingImage::StartDots() {
    size_t i = 0;
    while (i < Dots.size()) {  // no dots: ends at once
        if (GameObject* dot = Dots[i].Get()) dot->SetActive(true);
        co_await Wait(kStepSeconds);
        // The last dot gets its full half second first. No wait follows the clearing, so three
        // dots make a cycle of 1.5 seconds.
        if (i + 1 >= Dots.size()) {  // the last dot: the cycle starts over
            HideAllDots();
            i = 0;
        } else {
            ++i;
        }
    }
}

}  // namespace th
