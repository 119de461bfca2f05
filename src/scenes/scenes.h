// The game's scenes: the build list and what each scene holds. Scenes are built from the typed
// content alone (game_content.h): building reads no content file and cannot fail on content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/engine.h"
#include "scenes/game_content.h"

namespace th {

// The build list, in build order, built from `content` (kept alive by the scene builders).
std::vector<SceneDef> MakeBuildList(std::shared_ptr<const GameContent> content);

// Creates the objects that serve the whole run (the advertising and analytics façades).
void CreateRunWideObjects(Engine& engine, const GameContent& content);

// The start-up road.
void BuildSplash(Engine& engine, const GameContent& content);
void BuildConsent(Engine& engine, const GameContent& content);

// The main menu.
void BuildMainMenu(Engine& engine, const GameContent& content);
class MainMenu;
// The loading screens that lead from the menu into the hunt, and the daily reward calendar.
void BuildMenuLoadingScreens(Engine& engine, GameObject& canvas, MainMenu& menu, const GameContent& content);
void BuildDailyRewards(Engine& engine, GameObject& canvas, const GameContent& content);

// The hunting scene.
void BuildGamePlay(Engine& engine, const GameContent& content);

// Overrides a designer field for the next launch (the runner's `set`). The two names of the
// mission list (FreeMode.questMissions, MainMenu.quest) both set the one list.
void OverrideContent(Content& content, const std::string& type, const std::string& field, const std::string& json);

}  // namespace th
