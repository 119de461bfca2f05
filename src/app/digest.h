// The world's digest: one 64-bit number for the state of every live object of a run, so that two
// runs that should be the same (the same seed, the same content, the same frames) can be seen to be
// by comparing a number a second rather than their every creature.
//
// It covers, for each loaded scene in turn (the active scene, then the run-wide objects) and each
// live object in creation order: the object's name, its own active flag, its position and Euler
// angles to the bit; then, in a hunt, each creature and tiger of the hunt's snapshot: its share of
// health, its death and its mode. Object ids and addresses are left out: they may differ between
// two runs of the same game. A -0 counts as 0 and every NaN as one value.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace th {

class Engine;

uint64_t WorldDigest(const Engine& engine);

// The digest as 16 lowercase hexadecimal digits, as the trace and scripts show it.
std::string FormatDigest(uint64_t digest);
// The same digits into a buffer of the caller's (no allocation).
void FormatDigest(uint64_t digest, std::span<char, 16> out);

}  // namespace th
