/*
 * Hands over in two timed stages joined by flags: the routine from Start waits and sets `loading`,
 * then Update sees it and starts the second routine, which waits again and loads the next scene.
 */
#include "game/startup/splash.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(Splash)

void Splash::Describe(TypeBuilder<Splash>& t) {
    // LoadScene is overloaded, so the cast is needed to pick the version without arguments.
    t.Op("LoadScene", static_cast<Routine (Splash::*)()>(&Splash::LoadScene));
}

void Splash::Fields(FieldVisitor& v) {
    TH_FIELD(v, LoadingSceneName);
    TH_FIELD(v, sliderBar);
    TH_STATE(v, loading);
    TH_STATE(v, loadScene);
}

void Splash::Start() {
    instance = Handle<Splash>(this);
    PreferenceStore& store = GetEngine().Store();
    store.SetInt(keys::RateUsPanel, 0);
    store.SetInt(keys::ShowRatePanel, 0);
    store.SetInt(keys::GameSound, 0);
    GetEngine().SetSleepTimeout(-1);  // never sleep
    StartCoroutine(LoadScene());
}

Routine Splash::LoadScene() {
    co_await Wait(2.0);
    loading = true;
}

void Splash::Update() {
    // `loadScene` makes this a one-time step; without it every later frame would start another
    // hand-over.
    if (!loading || loadScene) return;
    loadScene = true;
    if (Slider* bar = sliderBar.Get()) bar->GetObject().SetActive(true);
    StartCoroutine(LoadScene(LoadingSceneName));
}

Routine Splash::LoadScene(std::string sceneName) {
    co_await Wait(0.5);
    GetEngine().LoadScene(sceneName);
}

}  // namespace th
