// The game's designer content, read and checked once from the content files into typed values.
// Every scene is built from these values alone: building reads no JSON and cannot fail on content.
//
// A designer field of a component (`GameManager.playerMaxDistance`, `CreatureAI.moveSpeed`) is read
// through the component's own field listing, so a new field of a component needs no edit here. What
// a scene lays out around its components (spawn points, prey templates, skins, calendar days) is
// read by the file's reader below.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "engine/terrain.h"
#include "engine/ui/widgets.h"
#include "game/ads/ads_manager.h"
#include "game/hunting/ai_tiger.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/presentation.h"
#include "game/hunting/quest_missions.h"
#include "game/menu/main_menu.h"
#include "game/menu/settings.h"
#include "game/rewards/custom_reward_methods.h"
#include "game/rewards/daily_reward_button.h"
#include "game/rewards/daily_rewards.h"
#include "game/startup/first_time_loading.h"
#include "game/startup/gdpr_initialization_form.h"
#include "game/startup/rate_us_screen.h"
#include "game/startup/splash.h"
#include "game/startup/user_consent.h"
#include "game/terrain/adjust_terrain_detail.h"
#include "game/view/looks.h"
#include "sdk/ads_sdk.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th {

// Scene names of the build.
inline constexpr std::string_view kSplashScene = "Splash";
inline constexpr std::string_view kMainMenuScene = "MainMenu";
inline constexpr std::string_view kGamePlayScene = "GamePlay";
inline constexpr std::string_view kConsentScene = "Consent";
// The layout of the objects that serve the whole run (the ad loading overlay).
inline constexpr std::string_view kRunWideLayout = "RunWide";

// Content files.
inline constexpr std::string_view kHuntingFile = "hunting.json";
inline constexpr std::string_view kMissionsFile = "missions.json";  // the one mission list of the game
inline constexpr std::string_view kRosterFile = "roster.json";      // the tiger skins, in roster order
inline constexpr std::string_view kAdsFile = "ads.json";            // ad units and the build's settings asset
inline constexpr std::string_view kStartupFile = "startup.json";    // the splash and the consent gate
inline constexpr std::string_view kMenuFile = "menu.json";          // the main menu's settings and skills
inline constexpr std::string_view kRewardsFile = "rewards.json";    // the daily reward calendar
inline constexpr std::string_view kStringsFile = "strings.json";    // the languages the game is drawn in
inline constexpr std::string_view kLayoutFile = "layout.json";      // where each interface object stands, and its look

struct Pose {
    Vec3 position;
    Vec3 euler;
};

// ads.json
struct AdsContent {
    DesignerValues<AdsManager> adsManager;
    // The build's settings asset "StoreData" as the built-in resource holds it (JSON text); none
    // when the build carries none.
    std::optional<std::string> storeData;
    // "AdNetwork": the frequency cap the publisher set on the ad network for full-screen ads.
    FrequencyCap cap;
};

// missions.json: at least four missions; the hunt's tracker and the menu's mission view share them.
using MissionList = std::vector<QuestMissions>;

// roster.json: the skins in roster order, prices rising.
struct SkinContent {
    std::string name;
    std::string material;  // the coat the hunt's tiger wears
    std::string sprite;    // the skin's picture
    std::string about;
    int32_t price = 0;
};

// hunting.json (the prey's looks and the coats: game/view/looks.h)

struct PreyTemplate {
    int32_t species = 0;  // a MissionType value; the templates stand in species order
    float bodyRadius = 0;
    float hitVolumeRadius = 0;  // the attack's hit volume
    DesignerValues<CreatureAI> creature;
    PreyLook look;
};

struct RivalTemplate {
    float bodyRadius = 0;
    DesignerValues<CreatureAI> creature;
    DesignerValues<AiTiger> coats;  // at least three
};

struct PlayerTemplate {
    float bodyRadius = 0;
    float bodyMass = 0;      // how hard its body pushes and is pushed
    float jawsRadius = 0;    // what the bite touches
    float sensesRadius = 0;  // which creatures are within reach
    DesignerValues<AnimalController> controller;
};

struct TerrainContent {
    std::string name;
    Vec3 position;
    DesignerValues<Terrain> terrain;
};

struct OptimizationVolumeContent {
    struct Setting {
        size_t terrain = 0;  // an index into HuntingContent::terrains
        float billboardDistance = 0;
    };
    std::string name;
    Vec3 position;
    Vec3 halfExtents;
    std::vector<Setting> settings;
};

struct HuntingContent {
    DesignerValues<GameManager> gameManager;
    Pose playerStart;
    Pose rivalSpawnPoint;
    std::vector<Vec3> spawnPoints;  // at least one
    PlayerTemplate playerTiger;
    RivalTemplate rivalTiger;
    CreatureRules creatureRules;           // how the creatures share the player's tiger
    std::vector<PreyTemplate> prey;        // one per species, in MissionType order
    std::vector<TerrainContent> terrains;  // at least one
    DesignerValues<AdjustTerrainDetail> terrainDetail;
    DesignerValues<FirstHuntHints> firstHuntHints;  // a new player's first hunt
    std::vector<OptimizationVolumeContent> optimizationVolumes;
    std::map<std::string, CoatLook, std::less<>> coats;  // every skin's and rival's material has one
};

// menu.json
struct SkillContent {
    std::string name;
    std::string icon;
    int32_t price = 0;
    std::string about;  // what the skill is, for the player
};

struct MenuContent {
    DesignerValues<MainMenu> mainMenu;  // with the roster's, the skills' and the missions' values
    std::vector<SkillContent> skills;   // at least one
    DesignerValues<Settings> settings;
    std::vector<std::string> huntLoadingTips;  // at least one
    DesignerValues<RateUsScreen> rateUs;
};

// rewards.json
struct RewardsContent {
    DesignerValues<Zell_DailyRewards> scheduler;
    DesignerValues<Zell_CustomRewardMethods> payouts;
    std::vector<DesignerValues<Zell_DailyRewardButton>> calendar;  // the days, at least one
    ColorBlock dayColors;
};

// startup.json
struct StartupContent {
    DesignerValues<Splash> splash;
    DesignerValues<FirstTimeLoading> firstTimeLoading;
    std::vector<std::string> screenshots;  // sprite names; a caption each
    DesignerValues<UserConcent> consent;
    DesignerValues<GDPRInitilizationForm> consentForm;
};

// layout.json: per scene (and "RunWide" for the objects that serve the whole run), where each
// interface object stands and how it looks, by its path from a root object ("Canvas/Header").
struct LayoutEntry {
    std::string path;
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, position{}, size{};
    std::optional<Color> color;         // its image's colour (an image is added when it has none)
    std::optional<std::string> sprite;  // its image's picture (the same)
    // Its text's size, alignment and colour (its own text, or else its label's).
    std::optional<float> fontSize;
    std::optional<Text::Align> align;
    std::optional<Color> textColor;
    std::optional<std::string> label;  // a caption drawn over it (a child text "Label")
    std::optional<std::string> icon;   // a picture just left of it (a child image "Icon")
};
using SceneLayout = std::vector<LayoutEntry>;
using LayoutContent = std::map<std::string, SceneLayout, std::less<>>;

struct GameContent {
    AdsContent ads;
    MissionList missions;
    std::vector<SkinContent> skins;
    HuntingContent hunting;
    MenuContent menu;
    RewardsContent rewards;
    StartupContent startup;
    LayoutContent layout;
    std::vector<Looks::Language> languages;  // English first (drawn as written), then translations
    // How it all looks, for the views and the painters (scenes/looks.h).
    std::shared_ptr<const Looks> looks;
};

// Reads and checks every content file; throws ContentError with the file, the path inside it and
// what was expected at the first fault.
GameContent ReadGameContent(const Content& content);
// Only ads.json (the runner resolves ad-unit names with it).
AdsContent ReadAdsContent(const Content& content);

}  // namespace th
