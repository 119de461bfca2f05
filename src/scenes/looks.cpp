/*
 * Copies the parts of the game content that concern appearance into one Looks value: prey, coats,
 * skins, languages, land and sprite names. MakeLooks reads each part directly, and SpriteNames
 * gathers the sprite names scattered over skins, menu, startup, rewards and layout.
 */
#include "scenes/looks.h"

#include <array>
#include <set>
#include <string_view>

#include "scenes/game_content.h"

namespace th {

namespace {

// The pictures that the game's code puts on images (the scenes' own icons, the rating stars).
constexpr std::array<std::string_view, 6> kCodeSprites = {"coin",      "lock",       "star_lit",
                                                          "star_grey", "icon_heart", "icon_fang"};

// Every sprite name that content or the game's code can put on an image, in a fixed order, each once.
std::vector<std::string> SpriteNames(const GameContent& content) {
    // The vector keeps the order of first appearance while the set only answers whether a name was
    // met before. The names "a", "", "a" leave a single "a", so a code sprite that a layout entry
    // already named is not listed again.
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    const auto add = [&](std::string_view name) {
        if (!name.empty() && seen.emplace(name).second) names.emplace_back(name);
    };
    for (const SkinContent& skin : content.skins) add(skin.sprite);
    for (const SkillContent& skill : content.menu.skills) add(skill.icon);
    for (const std::string& shot : content.startup.screenshots) add(shot);
    const Settings& settings = *content.menu.settings;
    // Pointers avoid copying the six strings into the list.
    for (const std::string* name : {&settings.lowHiglight, &settings.lowSimple, &settings.mediumHilight,
                                    &settings.mediumSimple, &settings.highHilight, &settings.highSimple})
        add(*name);
    const Zell_DailyRewards& scheduler = *content.rewards.scheduler;
    add(scheduler.iconCashSprite);
    add(scheduler.iconDiamondSprite);
    add(scheduler.iconSpecialSprite);
    add(content.startup.consent->yellowStarSprite);
    for (const auto& [scene, entries] : content.layout)
        for (const LayoutEntry& entry : entries) {
            if (entry.sprite) add(*entry.sprite);
            if (entry.icon) add(*entry.icon);
        }
    for (std::string_view name : kCodeSprites) add(name);
    return names;
}

}  // namespace

// The braces fill the target fields by position, so a change to the field order of a Looks type
// must be followed here.
Looks MakeLooks(const GameContent& content) {
    Looks looks;
    const HuntingContent& hunting = content.hunting;
    for (const PreyTemplate& t : hunting.prey) looks.prey.push_back({t.creature->creatureName, t.look, t.bodyRadius});
    for (const auto& [material, coat] : hunting.coats) looks.coats.push_back({material, coat});
    looks.rivalCoats = hunting.rivalTiger.coats->materials;
    looks.rivalName = hunting.rivalTiger.creature->creatureName;
    looks.playerBodyRadius = hunting.playerTiger.bodyRadius;
    looks.rivalBodyRadius = hunting.rivalTiger.bodyRadius;
    for (const SkinContent& skin : content.skins) looks.skins.push_back({skin.sprite, skin.material});
    looks.sprites = SpriteNames(content);
    looks.languages = content.languages;
    for (const TerrainContent& t : hunting.terrains) looks.land.terrains.push_back({t.position, t.terrain->size});
    // Glades are flat: height is dropped. A volume at (10, 3, 20) with half extents (5, 2, 8)
    // becomes {10, 20, 5, 8}.
    for (const OptimizationVolumeContent& v : hunting.optimizationVolumes)
        looks.land.glades.push_back({v.position.x, v.position.z, v.halfExtents.x, v.halfExtents.z});
    looks.land.spawnPoints = hunting.spawnPoints;
    looks.land.playerStart = hunting.playerStart.position;
    return looks;
}

}  // namespace th
