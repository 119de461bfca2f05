// A steady drawn frame (the game stepped, its events pumped and the window drawn) allocates nothing
// on the heap: the hunt with its full population (blind to the tiger, so that nothing fights or
// dies), and the main menu.
#include <gtest/gtest.h>

#include "game/progress/keys.h"
#include "played.h"
#include "sdk/creature_ai.h"

#include "support/counting_allocator.h"
#include "support/unaware_creatures.h"

namespace th::testing {
namespace {

TEST(DrawnFrame, AllocatesNothingInTheHuntOrTheMenu) {
    for (const char* scene : {"GamePlay", "MainMenu"}) {
        Played p(scene, 1280, 720, [](run::Session& s) {
            s.device.memoryMB = 8192;  // the largest population
            s.store->SetInt(keys::Health, 500);
        });
        ASSERT_TRUE(p.opened) << p.openError;
        for (int second = 0; second < 40; ++second) {  // the fill has ended and both rival tigers are in
            p.Step(60);
            MakeCreaturesUnaware(p.E());
        }
        p.Step(120);
        for (int i = 0; i < 3; ++i) p.window.Draw(p.P());  // the first frames rasterise their glyphs
        int creatures = 0;
        p.E().ForEach<CreatureAI>([&](CreatureAI&) { ++creatures; });
        if (std::string(scene) == "GamePlay") {
            ASSERT_GE(creatures, 25);
        }
        const long before = allocations.load();
        for (int i = 0; i < 120; ++i) {
            p.Step();
            p.window.Draw(p.P());
        }
        EXPECT_EQ(allocations.load() - before, 0) << "heap allocations in 120 drawn frames of " << scene;
    }
}

}  // namespace
}  // namespace th::testing
