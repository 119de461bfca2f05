// A headless game for tests: the real content, scenes and run-wide objects on the engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "scenes/scenes.h"

namespace th::testing {

// Launch builds an engine on the fixture's device and store, hooks its events into a list and
// starts a scene; Frames and Seconds then step it by hand, so Launch must come first.
class GameFixture : public ::testing::Test {
protected:
    void Launch(std::string scene, uint64_t seed = 1) {
        if (!content) content = std::make_shared<Content>(Content::LoadDirectory(TH_CONTENT_DIR));
        auto frozen = std::make_shared<const GameContent>(ReadGameContent(*content));
        // A second Launch replaces the engine but keeps the loaded content, the store and the
        // events already recorded.
        engine = std::make_unique<Engine>(device, store, seed);
        engine->SetBuildList(MakeBuildList(frozen));
        engine->SetEventSink(
            [this](const EngineEvent& e) { events.push_back(std::string(e.kind) + " " + std::string(e.text)); });
        engine->Launch(std::move(scene), [frozen](Engine& e) { CreateRunWideObjects(e, *frozen); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(1.0 / 60.0);
    }
    // Rounds to the nearest frame: 0.33 s gives 19.8 + 0.5, cut to 20.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    Device device;
    PreferenceStore store;
    std::shared_ptr<Content> content;
    std::vector<std::string> events;
    std::unique_ptr<Engine> engine;  // last: goes first
};

}  // namespace th::testing
