// Every key the game keeps in the persistent store, written once here. Other code names keys only
// through this catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace th::keys {

// Markers
inline constexpr std::string_view kUnlocked = "Unlocked";  // owned skins and skills
inline constexpr std::string_view kDone = "Done";          // a finished rating

// Progress and economy (integers)
inline constexpr std::string_view Coins = "Coins";
inline constexpr std::string_view Start = "Start";
inline constexpr std::string_view Level = "Level";
inline constexpr std::string_view Experience = "Experience";
inline constexpr std::string_view XP = "XP";
inline constexpr std::string_view AnimalKill = "AnimalKill";
inline constexpr std::string_view Health = "Health";
inline constexpr std::string_view Defence = "Defence";
inline constexpr std::string_view AttackSpeed = "AttackSpeed";
inline constexpr std::string_view MoveSpeed = "MoveSpeed";
inline constexpr std::string_view Demage = "Demage";
inline constexpr std::string_view HealthMultiplier = "HealthMultiplier";
inline constexpr std::string_view DefenceMultiplier = "DefenceMultiplier";
inline constexpr std::string_view AttackMultiplier = "AttackMultiplier";
inline constexpr std::string_view SpeedMultiplier = "SpeedMultiplier";

// Mission rotation (integers): the mission list index of each of the four slots.
inline constexpr std::string_view Mission1 = "Mission1";
inline constexpr std::string_view Mission2 = "Mission2";
inline constexpr std::string_view Mission3 = "Mission3";
inline constexpr std::string_view Mission4 = "Mission4";
// The key of slot 1..4; an empty view for any other slot.
constexpr std::string_view MissionSlot(int slot) {
    switch (slot) {
        case 1: return Mission1;
        case 2: return Mission2;
        case 3: return Mission3;
        case 4: return Mission4;
        default: return {};
    }
}

// Where a slot completed in the running hunt moves on to when that hunt ends (integers; -1 or absent:
// it moves nowhere). Stored in the frame that pays the mission's reward, so that a hunt that never
// ends (the game was killed) still moves the slot on, once, at the next start.
inline constexpr std::string_view Mission1Next = "Mission1Next";
inline constexpr std::string_view Mission2Next = "Mission2Next";
inline constexpr std::string_view Mission3Next = "Mission3Next";
inline constexpr std::string_view Mission4Next = "Mission4Next";
constexpr std::string_view MissionNextSlot(int slot) {
    switch (slot) {
        case 1: return Mission1Next;
        case 2: return Mission2Next;
        case 3: return Mission3Next;
        case 4: return Mission4Next;
        default: return {};
    }
}

// Tiger roster and skills
inline constexpr std::string_view Character = "Character";  // integer: the selected skin
inline constexpr std::string_view Skil = "Skil";            // integer: the selected skill
inline constexpr std::string_view Name = "Name";            // string
// "Character" + skin index and "Skil" + skill index (strings; "Unlocked" when owned).
std::string CharacterOwned(int32_t skin);
std::string SkilOwned(int32_t skill);

// Settings
inline constexpr std::string_view Volume = "Volume";    // float
inline constexpr std::string_view Quality = "Quality";  // string: one of the three words below
inline constexpr std::string_view kQualityLow = "Low";
inline constexpr std::string_view kQualityMedium = "Medium";
inline constexpr std::string_view kQualityHigh = "High";
inline constexpr std::string_view HuntHints =
    "HuntHints";                                          // integer: 1 once the first hunt's hints were read or skipped
inline constexpr std::string_view Language = "Language";  // string: the language drawn in ("es"); absent: the system's
inline constexpr std::string_view TextSize = "TextSize";  // integer: 0 normal, 1 large, 2 larger
inline constexpr std::string_view Vibration = "Vibration";  // integer: 0 when the player turned buzzing off

// Consent and rating (integers unless noted)
inline constexpr std::string_view PolicyCheck = "PolicyCheck";
inline constexpr std::string_view npa = "npa";
inline constexpr std::string_view yesprivacy = "yesprivacy";
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view RateUsSuffix = "RateUs";  // string key: game title + "RateUs"
inline constexpr std::string_view RateUsCounter = "RateUsCounter";
inline constexpr std::string_view RateUsPanel = "RateUsPanel";
inline constexpr std::string_view ShowRatePanel = "ShowRatePanel";
inline constexpr std::string_view GameSound = "GameSound";
inline constexpr std::string_view RatingCounter = "RatingCounter";

// Daily rewards
inline constexpr std::string_view Reward_Claim_Datetime = "Reward_Claim_Datetime";  // string
inline constexpr std::string_view NextReward_Datetime = "NextReward_Datetime";      // string
inline constexpr std::string_view Next_Reward_Index = "Next_Reward_Index";          // integer

}  // namespace th::keys
