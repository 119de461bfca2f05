// A steady hunting frame (nothing spawned, started or ended) allocates nothing on the heap. A fight
// starts routines and a death ends lives, so the creatures are kept from noticing the tiger.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/pool.h"
#include "sdk/creature_ai.h"
#include "support/game_fixture.h"
#include "support/unaware_creatures.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

class SteadyFrame : public testing::GameFixture {};

TEST_F(SteadyFrame, AllocatesNothingWithTheFullPopulation) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    for (int second = 0; second < 40; ++second) {  // the fill has ended and both rival tigers are in
        Seconds(1);
        testing::MakeCreaturesUnaware(*engine);
    }
    int prey = 0;
    engine->ForEach<CreatureAI>([&](CreatureAI& ai) { prey += ai.isRival ? 0 : 1; });
    ASSERT_GE(prey, 25);
    Frames(120);  // whatever was under way when the last of them stopped noticing has ended
    const long before = allocations.load();
    Frames(600);
    EXPECT_EQ(allocations.load() - before, 0) << "heap allocations in 600 steady frames";
}

// A kill, from the death through the replacement that comes at once to the body's removal five
// seconds later, stays under ten heap allocations: the replacement's objects and components come
// from the pool that the removed ones went back to, and what is left is the lists they join. (The
// address sanitizer's build gives objects and components to the heap, so that it catches a use
// after free: there the two objects and six components count too.)
TEST_F(SteadyFrame, AKillAllocatesLittle) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    for (int second = 0; second < 40; ++second) {
        Seconds(1);
        testing::MakeCreaturesUnaware(*engine);
    }
    Frames(120);
    for (int kill = 0; kill < 3; ++kill) {
        CreatureAI* victim = nullptr;
        engine->ForEach<CreatureAI>([&](CreatureAI& ai) {
            if (!victim && !ai.isRival && !ai.IsDead()) victim = &ai;
        });
        ASSERT_NE(victim, nullptr);
        const Handle<GameObject> body(&victim->GetObject());
        const long before = allocations.load();
        victim->Die();
        Seconds(5.5);
        EXPECT_FALSE(body) << "the body was removed";
        // The first kill of a run also sizes the lists that the later ones reuse.
        if (kill > 0) {
            EXPECT_LE(allocations.load() - before, pool::kPooled ? 9 : 13) << "heap allocations for kill " << kill;
        }
        testing::MakeCreaturesUnaware(*engine);  // the replacement too
    }
}

}  // namespace
}  // namespace th
