// A steady hunting frame (nothing spawned, started or ended) allocates nothing on the heap. A fight
// starts routines and a death ends lives, so the creatures are kept from noticing the tiger.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/packages/creature_ai.h"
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

}  // namespace
}  // namespace th
