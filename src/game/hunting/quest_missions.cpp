/*
 * Holds the two name tables of the prey species and finds a species number from either name.
 */
#include "game/hunting/quest_missions.h"

namespace th {

namespace {
constexpr std::array<std::string_view, QuestMissions::kSpeciesCount> kTypeNames = {
    "KilRat", "KilRabbit", "KilDear",  "KilTutle", "KilBear",      "KilLeopard",
    "KilPig", "KilRhino",  "KilWiper", "KilWolf",  "kilcorocodile"};
constexpr std::array<std::string_view, QuestMissions::kSpeciesCount> kWords = {
    "rat", "rabbit", "deer", "turtle", "bear", "leopard", "pig", "rhino", "viper", "wolf", "crocodile"};
}  // namespace

std::span<const std::string_view> EnumNames(QuestMissions::MissionType) { return kTypeNames; }

std::span<const std::string_view> SpeciesWords() { return kWords; }

std::optional<int32_t> SpeciesFromName(std::string_view name) {
    // Both tables share one index, the MissionType value: "KilWolf" and "wolf" both give 9.
    // Matching is exact, including case, and an unknown name gives no value.
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name || kWords[i] == name) return static_cast<int32_t>(i);
    return std::nullopt;
}

}  // namespace th
