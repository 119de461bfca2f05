// A quest mission: kill a number of animals of one species for a coin reward.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/fields.h"

namespace th {

struct QuestMissions {
    // The prey species, stored as a 32-bit integer.
    enum MissionType : int32_t {
        KilRat = 0,
        KilRabbit = 1,
        KilDear = 2,
        KilTutle = 3,
        KilBear = 4,
        KilLeopard = 5,
        KilPig = 6,
        KilRhino = 7,
        KilWiper = 8,
        KilWolf = 9,
        kilcorocodile = 10,
    };
    static constexpr int32_t kSpeciesCount = 11;

    std::string missionMessage;
    MissionType missionType = KilRat;
    int32_t missionReward = 0;
    int32_t missionKill = 0;

    void Fields(FieldVisitor& v) {
        TH_FIELD(v, missionMessage);
        TH_FIELD(v, missionType);
        TH_FIELD_IN(v, missionReward, 0, kMostCoins);
        TH_FIELD(v, missionKill);
    }
    friend std::span<const std::string_view> EnumNames(MissionType);
};

// The plain word of each species, in MissionType order ("rat" … "crocodile").
std::span<const std::string_view> SpeciesWords();
// A species from its MissionType name ("KilWolf") or its word ("wolf").
std::optional<int32_t> SpeciesFromName(std::string_view name);

}  // namespace th
