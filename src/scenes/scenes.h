// The game's scenes: the build list and what each scene holds.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "scenes/content.h"

namespace th {

// Scene names of the build.
inline constexpr std::string_view kSplashScene = "Splash";
inline constexpr std::string_view kMainMenuScene = "MainMenu";
inline constexpr std::string_view kGamePlayScene = "GamePlay";
inline constexpr std::string_view kConsentScene = "Consent";

// The build list, in build order, built from `content` (kept alive by the scene builders).
std::vector<SceneDef> MakeBuildList(std::shared_ptr<const Content> content);

// Creates the objects that serve the whole run (the advertising façade).
void CreateRunWideObjects(Engine& engine, const Content& content);

// Checks every scene's content; throws ContentError with the file, path and what was expected.
void ValidateContent(const Content& content);

// The start-up road.
void BuildSplash(Engine& engine, const Content& content);
void ValidateSplash(const Content& content);
void BuildConsent(Engine& engine, const Content& content);
void ValidateConsent(const Content& content);

// The main menu.
void BuildMainMenu(Engine& engine, const Content& content);
void ValidateMainMenu(const Content& content);
class MainMenu;
// The loading screens that lead from the menu into the hunt, and the daily reward calendar.
void BuildMenuLoadingScreens(Engine& engine, GameObject& canvas, MainMenu& menu, const Content& content);
void BuildDailyRewards(Engine& engine, GameObject& canvas, const Content& content);
void ValidateDailyRewards(const Content& content);

// The hunting scene.
void BuildGamePlay(Engine& engine, const Content& content);
void ValidateGamePlay(const Content& content);

// Content files.
inline constexpr std::string_view kHuntingFile = "hunting.json";
inline constexpr std::string_view kMissionsFile = "missions.json";  // the one mission list of the game
inline constexpr std::string_view kRosterFile = "roster.json";      // the tiger skins, in roster order
inline constexpr std::string_view kAdsFile = "ads.json";            // ad units and the build's settings asset
inline constexpr std::string_view kStartupFile = "startup.json";    // the splash and the consent gate
inline constexpr std::string_view kMenuFile = "menu.json";          // the main menu's settings and skills
inline constexpr std::string_view kRewardsFile = "rewards.json";    // the daily reward calendar

// Overrides a designer field for the next launch (the runner's `set`). The two names of the
// mission list (FreeMode.questMissions, MainMenu.quest) both set the one list.
void OverrideContent(Content& content, const std::string& type, const std::string& field, const std::string& json);

// The mission list, checked: at least four records.
void ValidateMissions(const Content& content);

}  // namespace th
