#include "game/startup/first_time_loading.h"

#include <string>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(FirstTimeLoading)

void FirstTimeLoading::Describe(TypeBuilder<FirstTimeLoading>& t) {
    t.Op("LoadObjects", &FirstTimeLoading::LoadObjects);
    t.Op("FillCoroutine", &FirstTimeLoading::FillCoroutine);
    t.Op("DisableLoading", &FirstTimeLoading::DisableLoading);
}

void FirstTimeLoading::Fields(FieldVisitor& v) {
    TH_FIELD(v, privacyPolicyCanvas);
    TH_FIELD(v, screenshots);
    TH_FIELD(v, loadingBarTexts);
    TH_FIELD(v, loadingText);
    TH_FIELD(v, loadingBar);
    TH_FIELD(v, loadingTime);
}

void FirstTimeLoading::Awake() {
    GameObject* canvas = privacyPolicyCanvas.Get();
    if (canvas && canvas->ActiveSelf()) canvas->SetActive(false);
}

void FirstTimeLoading::Start() {
    if (Image* bar = loadingBar.Get()) bar->SetFill(0.0f);
    StartCoroutine(LoadObjects());
    StartCoroutine(FillCoroutine());
}

Routine FirstTimeLoading::LoadObjects() {
    const size_t count = screenshots.size();
    // With no screenshots the slideshow shows nothing (and no division by zero happens).
    const float delay = count > 0 ? loadingTime / static_cast<float>(count) : 0.0f;
    float timer = 0.0f;  // seconds of slideshow shown so far
    bool missingCaptionReported = false;
    for (size_t k = 0; k < count; ++k) {
        if (GameObject* shot = screenshots[k].Get()) shot->SetActive(true);
        if (k < loadingBarTexts.size()) {
            if (Text* caption = loadingText.Get()) caption->text = loadingBarTexts[k];
        } else if (!missingCaptionReported) {
            // Content gave fewer captions than screenshots: the screenshots without one keep the
            // caption that was showing.
            missingCaptionReported = true;
            GetEngine().LogError("FirstTimeLoading: " + std::to_string(loadingBarTexts.size()) + " captions for " +
                                 std::to_string(count) + " screenshots; from screenshot " + std::to_string(k) +
                                 " on the caption stays as it was");
        }
        co_await Wait(delay);
        timer += delay;
        if (k + 1 < count) {  // the last screenshot stays shown
            if (GameObject* shot = screenshots[k].Get()) shot->SetActive(false);
        }
    }
    // The rest of loadingTime after the slideshow: nothing once every screenshot has had its
    // interval, all of it when there were no screenshots. The line thus comes when the bar fills.
    const float rest = loadingTime - timer;
    co_await Wait(rest > 0.0f ? rest : 0.0f);
    GetEngine().Log("All objects have been loaded!");
}

Routine FirstTimeLoading::FillCoroutine() {
    Engine& engine = GetEngine();
    double elapsed = 0.0;  // scaled seconds
    while (true) {
        if (!(elapsed < static_cast<double>(loadingTime))) {
            if (Image* bar = loadingBar.Get()) bar->SetFill(1.0f);
            StartCoroutine(DisableLoading());
            co_return;
        }
        elapsed += engine.DeltaTime();
        if (Image* bar = loadingBar.Get()) bar->SetFill(static_cast<float>(elapsed / static_cast<double>(loadingTime)));
        co_await NextFrame();
    }
}

Routine FirstTimeLoading::DisableLoading() {
    co_await Wait(kRevealDelaySeconds);
    if (GameObject* canvas = privacyPolicyCanvas.Get()) canvas->SetActive(true);
    GameObject* screen = GetObject().Parent();
    if (!screen) {
        GetEngine().LogError("FirstTimeLoading: " + GetObject().name +
                             " has no parent; the loading screen cannot hide itself");
        co_return;
    }
    screen->SetActive(false);  // stops this component's routines, this one included
}

}  // namespace th
