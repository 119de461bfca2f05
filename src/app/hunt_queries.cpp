/*
 * Finds a live prey animal in the running world, or puts a new one into the hunt. Both ways turn a
 * species number into its word from SpeciesWords() once the number is in range, then match
 * creatures or templates on that word.
 */
#include "app/hunt_queries.h"

#include "engine/engine.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/quest_missions.h"
#include "sdk/creature_ai.h"

namespace th {

CreatureAI* OldestLivePrey(const Engine& engine, std::optional<int32_t> species) {
    std::optional<std::string_view> word;
    if (species) {
        if (*species < 0 || *species >= QuestMissions::kSpeciesCount) return nullptr;
        word = SpeciesWords()[static_cast<size_t>(*species)];
    }
    CreatureAI* oldest = nullptr;
    engine.ForEach<CreatureAI>([&](CreatureAI& ai) {
        // Rivals and the dead never count. Without a species `word` is empty, so the name test is
        // skipped.
        if (ai.isRival || ai.IsDead() || (word && ai.creatureName != *word)) return;
        // Object ids follow creation order.
        if (!oldest || ai.GetObject().Order() < oldest->GetObject().Order()) oldest = &ai;
    });
    return oldest;
}

CreatureAI* BringInPrey(Engine& engine, int32_t species, std::string& why) {
    GameManager* hunt = GameManager::instance.Get();
    if (!hunt) {
        why = "no hunting scene is running";
        return nullptr;
    }
    if (species < 0 || species >= QuestMissions::kSpeciesCount) {
        why = "no species " + std::to_string(species);
        return nullptr;
    }
    const std::string_view word = SpeciesWords()[static_cast<size_t>(species)];
    const Prefab* prefab = nullptr;
    // The loop runs on after a match, so of two templates with the same name the later one is
    // used.
    for (const auto& p : hunt->enemyAi)
        if (p && p->name == word) prefab = p.get();
    const GameObject* point = hunt->spawnPoints.empty() ? nullptr : hunt->spawnPoints[0].Get();
    if (!prefab || !point) {
        why = "the hunt has no template or spawn point for " + std::string(word);
        return nullptr;
    }
    GameObject& o = engine.Instantiate(*prefab, point->position, Vec3{});
    o.SetActive(true);
    CreatureAI* ai = o.GetComponent<CreatureAI>();
    // `why` is written only on the paths that return null.
    if (!ai) why = "the template of " + std::string(word) + " has no creature AI";
    return ai;
}

}  // namespace th
