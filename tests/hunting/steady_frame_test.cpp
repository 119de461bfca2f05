// A steady hunting frame (nothing spawned, started or ended) allocates nothing on the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/packages/creature_ai.h"
#include "support/game_fixture.h"

#include "support/counting_allocator.h"

namespace th {
namespace {

class SteadyFrame : public testing::GameFixture {};

TEST_F(SteadyFrame, AllocatesNothingWithTheFullPopulation) {
    device.memoryMB = 8192;
    Launch("GamePlay");
    Seconds(40);  // the fill has ended and both rival tigers are in
    int prey = 0;
    engine->ForEach<CreatureAI>([&](CreatureAI& ai) { prey += ai.isRival ? 0 : 1; });
    ASSERT_GE(prey, 25);
    const long before = allocations.load();
    Frames(600);
    EXPECT_EQ(allocations.load() - before, 0) << "heap allocations in 600 steady frames";
}

}  // namespace
}  // namespace th
