/*
 * Builds per-item ownership keys by appending the index to the selection's own key: skin 2 gives
 * "Character2", while plain "Character" holds the selected skin.
 */
#include "game/progress/keys.h"

namespace th::keys {

namespace {
std::string Indexed(std::string_view prefix, int32_t index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}
}  // namespace

std::string CharacterOwned(int32_t skin) { return Indexed(Character, skin); }
std::string SkilOwned(int32_t skill) { return Indexed(Skil, skill); }

}  // namespace th::keys
