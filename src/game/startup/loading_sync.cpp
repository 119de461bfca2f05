/*
 * Starts a background scene load and copies its progress into an image once per frame until the
 * load is done.
 */
#include "game/startup/loading_sync.h"

#include <memory>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(LoadingSync)

void LoadingSync::Describe(TypeBuilder<LoadingSync>& t) {
    t.Op("LoadYourAsyncScene", &LoadingSync::LoadYourAsyncScene);
}

void LoadingSync::Fields(FieldVisitor& v) {
    TH_FIELD(v, sceneName);
    TH_FIELD(v, fillerAsync);
}

void LoadingSync::Start() { StartCoroutine(LoadYourAsyncScene()); }

Routine LoadingSync::LoadYourAsyncScene() {
    const std::shared_ptr<AsyncLoad> load = GetEngine().LoadSceneAsync(sceneName);  // take-over allowed
    while (!load->IsDone()) {
        // Looked up every frame, so a missing image stops only the display, not the load.
        if (Image* filler = fillerAsync.Get()) filler->SetFill(load->Progress());
        co_await NextFrame();
    }
}

}  // namespace th
