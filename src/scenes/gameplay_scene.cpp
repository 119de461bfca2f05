// The hunting scene "GamePlay": the hunt controller, its interface, the world's spawn points, the
// player's tiger, the rival tiger and one prey template per species.
#include <set>
#include <string>

#include "hunting/ai_detection.h"
#include "hunting/ai_tiger.h"
#include "hunting/attack_controller.h"
#include "hunting/damage_ai.h"
#include "hunting/damage_bridge.h"
#include "hunting/free_mode.h"
#include "hunting/game_manager.h"
#include "hunting/player_manager.h"
#include "hunting/presentation.h"
#include "hunting/tiger_controls.h"
#include "platform/engine/renderers.h"
#include "platform/engine/terrain.h"
#include "terrain/adjust_terrain_detail.h"
#include "terrain/terrain_optimization_volume.h"
#include "hunting/quest_missions.h"
#include "platform/packages/animal_controller.h"
#include "platform/packages/creature_ai.h"
#include "platform/packages/minimap.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace th {

using nlohmann::json;

namespace {

constexpr int32_t kCreatureLayer = 23;
const std::string kFile(kHuntingFile);

struct Pose {
    Vec3 position;
    Vec3 euler;
};

Pose ReadPose(const json& v, const std::string& path) {
    return Pose{ReadVec3(Member(v, "position", kFile, path), kFile, path + "/position"),
                ReadVec3(Member(v, "euler", kFile, path), kFile, path + "/euler")};
}

float ReadRadius(const json& v, const std::string& path) {
    const double r = ReadNumber(Member(v, "bodyRadius", kFile, path), kFile, path + "/bodyRadius");
    if (r <= 0) throw ContentError(kFile, path + "/bodyRadius", "expected a radius above 0");
    return static_cast<float>(r);
}

// One prey template per species, in MissionType order.
std::vector<const json*> PreyBySpecies(const Content& content) {
    const json& prey = ArrayOf(content.Get(kHuntingFile, "prey"), kFile, "/prey");
    if (prey.size() != static_cast<size_t>(QuestMissions::kSpeciesCount))
        throw ContentError(kFile, "/prey",
                           "expected a list of " + std::to_string(QuestMissions::kSpeciesCount) +
                               " prey templates (one per species), got " + std::to_string(prey.size()));
    std::vector<const json*> bySpecies(static_cast<size_t>(QuestMissions::kSpeciesCount), nullptr);
    for (size_t i = 0; i < prey.size(); ++i) {
        const std::string path = "/prey/" + std::to_string(i);
        const std::string name = ReadString(Member(prey[i], "species", kFile, path), kFile, path + "/species");
        const auto species = SpeciesFromName(name);
        if (!species) throw ContentError(kFile, path + "/species", "expected a MissionType name, got \"" + name + "\"");
        if (bySpecies[static_cast<size_t>(*species)])
            throw ContentError(kFile, path + "/species", "expected each species once, got " + name + " twice");
        bySpecies[static_cast<size_t>(*species)] = &prey[i];
    }
    return bySpecies;
}

void ApplyCreature(CreatureAI& ai, const json& v, const std::string& path) {
    ApplySection([&](FieldVisitor& f) { ai.Fields(f); }, Member(v, "CreatureAI", kFile, path), kFile,
                 path + "/CreatureAI");
}

std::shared_ptr<const Prefab> PreyPrefab(const json& v, const std::string& path) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;  // the template keeps its own copy of its content
    prefab->name = data["CreatureAI"]["creatureName"].get<std::string>();
    prefab->active = false;  // stored hidden: every instance is shown explicitly
    const float radius = ReadRadius(v, path);
    const float hitRadius = static_cast<float>(data["hitVolumeRadius"].get<double>());
    const auto species = *SpeciesFromName(data["species"].get<std::string>());
    prefab->build = [data, path, radius, hitRadius, species](GameObject& o) {
        Engine& e = o.GetEngine();
        o.tag = "Prey";
        o.layer = kCreatureLayer;
        o.body = Body{radius, true};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        ApplyCreature(ai, data, path);
        DamageAI& hook = o.AddComponent<DamageAI>();
        hook.missionType = static_cast<DamageAI::MissionType>(species);
        // The attack's hit volume, hidden except while an attack is under way.
        GameObject& hit = ui::Node(e, &o, "HitVolume");
        SphereCollider& col = hit.AddComponent<SphereCollider>();
        col.radius = hitRadius;
        hit.AddComponent<AttackHitVolume>().attacker = Handle<CreatureAI>(&ai);
        hook.col = Handle<SphereCollider>(&col);
        ai.onAttack.Add(hook, "Damage");
        ai.onDeath.Add(hook, "Death");
    };
    return prefab;
}

std::shared_ptr<const Prefab> RivalPrefab(const json& v) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;
    prefab->name = "AiTiger";
    prefab->active = true;  // stored visible: instances are not shown explicitly
    const float radius = ReadRadius(v, "/rivalTiger");
    prefab->build = [data, radius](GameObject& o) {
        o.tag = "Rival";
        o.layer = kCreatureLayer;
        o.body = Body{radius, true};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        ApplyCreature(ai, data, "/rivalTiger");
        SkinnedMeshRenderer& body = o.AddComponent<SkinnedMeshRenderer>();
        AiTiger& hook = o.AddComponent<AiTiger>();
        ApplySection([&](FieldVisitor& f) { hook.Fields(f); }, data["AiTiger"], kFile, "/rivalTiger/AiTiger");
        hook.meshRenderer = Handle<SkinnedMeshRenderer>(&body);
        ai.onDeath.Add(hook, "Death");
    };
    return prefab;
}

std::shared_ptr<const Prefab> PlayerPrefab(const json& v, std::vector<std::string> skinMaterials) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;
    prefab->name = "PlayerTiger";
    prefab->active = true;
    const float radius = ReadRadius(v, "/playerTiger");
    const float jaws = static_cast<float>(data["jawsRadius"].get<double>());
    const float senses = static_cast<float>(data["sensesRadius"].get<double>());
    prefab->build = [data, radius, jaws, senses, skinMaterials](GameObject& o) {
        Engine& e = o.GetEngine();
        o.tag = "Player";
        o.body = Body{radius, true};
        AnimalController& controller = o.AddComponent<AnimalController>();
        ApplySection([&](FieldVisitor& f) { controller.Fields(f); }, data["AnimalController"], kFile,
                     "/playerTiger/AnimalController");
        SkinnedMeshRenderer& body = o.AddComponent<SkinnedMeshRenderer>();
        PlayerManager& manager = o.AddComponent<PlayerManager>();
        manager.playerMesh = Handle<SkinnedMeshRenderer>(&body);
        manager.tigerMaterial = skinMaterials;
        manager.id = Handle<AnimalController>(&controller);
        controller.onDeath.Add(manager, "Death");
        AttackController& attacks = o.AddComponent<AttackController>();
        attacks.attack.emplace_back().Add(controller, "Attack");

        // The jaws: what the bite touches. The senses: which creatures are within reach.
        GameObject& jawsObject = ui::Node(e, &o, "Jaws");
        jawsObject.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, jaws, {}, {}, true};
        DamageBridge& bridge = jawsObject.AddComponent<DamageBridge>();
        controller.onAttackStrike.Add(bridge, "Damage");
        GameObject& sensesObject = ui::Node(e, &o, "Senses");
        sensesObject.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, senses, {}, {}, true};
        sensesObject.AddComponent<AIDetection>();
    };
    return prefab;
}

std::vector<std::string> SkinMaterials(const Content& content) {
    const std::string file(kRosterFile);
    const json& skins = ArrayOf(content.Get(kRosterFile, "skins"), file, "/skins", 1);
    std::vector<std::string> materials;
    for (size_t i = 0; i < skins.size(); ++i) {
        const std::string path = "/skins/" + std::to_string(i);
        materials.push_back(ReadString(Member(skins[i], "material", file, path), file, path + "/material"));
    }
    return materials;
}

// Fills the tracker's mission list from the game's one list.
void ApplyMissions(FreeMode& tracker, const Content& content) {
    nlohmann::json section = nlohmann::json::object();
    section["questMissions"] = content.Get(kMissionsFile, "missions");
    ApplySection([&](FieldVisitor& f) { tracker.Fields(f); }, section, std::string(kMissionsFile), "");
}

void BuildTerrains(Engine& e, const Content& content) {
    const json& terrains = content.Get(kHuntingFile, "terrains");
    std::vector<Handle<Terrain>> built;
    for (size_t i = 0; i < terrains.size(); ++i) {
        const std::string path = "/terrains/" + std::to_string(i);
        GameObject& o = ui::Node(e, nullptr, ReadString(terrains[i]["name"], kFile, path + "/name"));
        o.position = ReadVec3(terrains[i]["position"], kFile, path + "/position");
        Terrain& t = o.AddComponent<Terrain>();
        ApplySection([&](FieldVisitor& f) { t.Fields(f); }, terrains[i]["Terrain"], kFile, path + "/Terrain");
        built.emplace_back(&t);
    }
    AdjustTerrainDetail& tuning = ui::Node(e, nullptr, "TerrainTuning").AddComponent<AdjustTerrainDetail>();
    content.Apply(tuning, kHuntingFile, "AdjustTerrainDetail");
    const json& volumes = content.Get(kHuntingFile, "optimizationVolumes");
    for (size_t i = 0; i < volumes.size(); ++i) {
        const std::string path = "/optimizationVolumes/" + std::to_string(i);
        const json& v = volumes[i];
        GameObject& o = ui::Node(e, nullptr, ReadString(v["name"], kFile, path + "/name"));
        o.position = ReadVec3(v["position"], kFile, path + "/position");
        TriggerVolume box;
        box.shape = TriggerVolume::Shape::Box;
        box.halfExtents = ReadVec3(v["halfExtents"], kFile, path + "/halfExtents");
        o.trigger = box;
        TerrainOptimizationVolume& volume = o.AddComponent<TerrainOptimizationVolume>();
        for (size_t k = 0; k < v["settings"].size(); ++k) {
            const json& setting = v["settings"][k];
            const std::string at = path + "/settings/" + std::to_string(k);
            TerrainOptimizationVolume::TerrainSetting ts;
            ts.targetTerrain = built[static_cast<size_t>(ReadInt(setting["terrain"], kFile, at + "/terrain", 0,
                                                                 static_cast<int64_t>(built.size()) - 1))];
            ts.billboardDistance = static_cast<float>(ReadNumber(setting["billboardDistance"], kFile, at + "/billboardDistance"));
            volume.terrains.push_back(ts);
        }
    }
}

void ValidateTerrains(const Content& content) {
    const json& terrains = ArrayOf(content.Get(kHuntingFile, "terrains"), kFile, "/terrains", 1);
    for (size_t i = 0; i < terrains.size(); ++i) {
        const std::string path = "/terrains/" + std::to_string(i);
        ReadString(Member(terrains[i], "name", kFile, path), kFile, path + "/name");
        ReadVec3(Member(terrains[i], "position", kFile, path), kFile, path + "/position");
        Terrain t;
        ApplySection([&](FieldVisitor& f) { t.Fields(f); }, Member(terrains[i], "Terrain", kFile, path), kFile,
                     path + "/Terrain");
    }
    AdjustTerrainDetail tuning;
    content.Apply(tuning, kHuntingFile, "AdjustTerrainDetail");
    const json& volumes = ArrayOf(content.Get(kHuntingFile, "optimizationVolumes"), kFile, "/optimizationVolumes");
    for (size_t i = 0; i < volumes.size(); ++i) {
        const std::string path = "/optimizationVolumes/" + std::to_string(i);
        ReadString(Member(volumes[i], "name", kFile, path), kFile, path + "/name");
        ReadVec3(Member(volumes[i], "position", kFile, path), kFile, path + "/position");
        ReadVec3(Member(volumes[i], "halfExtents", kFile, path), kFile, path + "/halfExtents");
        const json& settings = ArrayOf(Member(volumes[i], "settings", kFile, path), kFile, path + "/settings");
        for (size_t k = 0; k < settings.size(); ++k) {
            const std::string at = path + "/settings/" + std::to_string(k);
            ReadInt(Member(settings[k], "terrain", kFile, at), kFile, at + "/terrain", 0,
                    static_cast<int64_t>(terrains.size()) - 1);
            ReadNumber(Member(settings[k], "billboardDistance", kFile, at), kFile, at + "/billboardDistance");
        }
    }
}

}  // namespace

void ValidateMissions(const Content& content) {
    const std::string file(kMissionsFile);
    const json& missions = ArrayOf(content.Get(kMissionsFile, "missions"), file, "/missions", 4);
    FreeMode tracker;
    nlohmann::json section = nlohmann::json::object();
    section["questMissions"] = missions;
    ApplySection([&](FieldVisitor& f) { tracker.Fields(f); }, section, file, "");
}

void ValidateGamePlay(const Content& content) {
    GameManager gm;
    content.Apply(gm, kHuntingFile, "GameManager");
    const json& world = content.Get(kHuntingFile, "world");
    ReadPose(Member(world, "playerStart", kFile, "/world"), "/world/playerStart");
    ReadPose(Member(world, "rivalSpawnPoint", kFile, "/world"), "/world/rivalSpawnPoint");
    const json& points = ArrayOf(Member(world, "spawnPoints", kFile, "/world"), kFile, "/world/spawnPoints", 1);
    for (size_t i = 0; i < points.size(); ++i) ReadVec3(points[i], kFile, "/world/spawnPoints/" + std::to_string(i));

    const json& playerTiger = content.Get(kHuntingFile, "playerTiger");
    ReadRadius(playerTiger, "/playerTiger");
    for (const char* key : {"jawsRadius", "sensesRadius"}) {
        if (ReadNumber(Member(playerTiger, key, kFile, "/playerTiger"), kFile, std::string("/playerTiger/") + key) <= 0)
            throw ContentError(kFile, std::string("/playerTiger/") + key, "expected a radius above 0");
    }
    SkinMaterials(content);
    ValidateMissions(content);
    AnimalController controller;
    ApplySection([&](FieldVisitor& f) { controller.Fields(f); }, Member(playerTiger, "AnimalController", kFile, "/playerTiger"),
                 kFile, "/playerTiger/AnimalController");
    const json& rival = content.Get(kHuntingFile, "rivalTiger");
    ReadRadius(rival, "/rivalTiger");
    CreatureAI ai;
    ApplyCreature(ai, rival, "/rivalTiger");
    AiTiger coats;
    ApplySection([&](FieldVisitor& f) { coats.Fields(f); }, Member(rival, "AiTiger", kFile, "/rivalTiger"), kFile,
                 "/rivalTiger/AiTiger");
    if (coats.materials.size() < 3)
        throw ContentError(kFile, "/rivalTiger/AiTiger/materials", "expected at least three coats");
    ValidateTerrains(content);
    const auto prey = PreyBySpecies(content);
    for (size_t i = 0; i < prey.size(); ++i) {
        const std::string path = "/prey/" + std::to_string(i);
        ReadRadius(*prey[i], path);
        if (ReadNumber(Member(*prey[i], "hitVolumeRadius", kFile, path), kFile, path + "/hitVolumeRadius") <= 0)
            throw ContentError(kFile, path + "/hitVolumeRadius", "expected a radius above 0");
        CreatureAI p;
        ApplyCreature(p, *prey[i], path);
        const std::string_view word = SpeciesWords()[i];
        if (p.creatureName != word)
            throw ContentError(kFile, path + "/CreatureAI/creatureName",
                               "expected \"" + std::string(word) + "\", the word of its species");
    }
}

void BuildGamePlay(Engine& e, const Content& content) {
    // The hunt controller comes first, so that it is registered before anything that reads it.
    GameObject& huntObject = ui::Node(e, nullptr, "GameManager");
    GameManager& gm = huntObject.AddComponent<GameManager>();
    content.Apply(gm, kHuntingFile, "GameManager");
    // The mission tracker is created after the hunt controller, so its first refresh finds it.
    FreeMode& tracker = ui::Node(e, nullptr, "FreeMode").AddComponent<FreeMode>();
    ApplyMissions(tracker, content);

    // Interface
    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    gm.coinsText = Handle<Text>(&ui::Label(e, &canvas, "CoinsText", "0"));
    gm.mission1Text = Handle<Text>(&ui::Label(e, &canvas, "Mission1Text"));
    gm.mission2Text = Handle<Text>(&ui::Label(e, &canvas, "Mission2Text"));
    gm.mission3Text = Handle<Text>(&ui::Label(e, &canvas, "Mission3Text"));
    gm.mission4Text = Handle<Text>(&ui::Label(e, &canvas, "Mission4Text"));

    GameObject& controls = ui::Node(e, &canvas, "Controls");
    ui::MakeButton(e, &controls, "PauseButton", gm, "Pause");
    gm.controls = Handle<GameObject>(&controls);
    GameObject& coinIcon = ui::Node(e, &canvas, "CoinIcon");
    coinIcon.AddComponent<Image>().sprite = "coin";
    coinIcon.AddComponent<Rotate>();
    GameObject& banner = ui::Node(e, &canvas, "HuntStartBanner");
    ui::Label(e, &banner, "HuntStartText", "The hunt is on!");
    banner.AddComponent<CanvasGroup>();
    banner.AddComponent<FadeOut>();

    GameObject& pausePanel = ui::Node(e, &canvas, "PausePanel", false);
    ui::MakeButton(e, &pausePanel, "ResumeButton", gm, "Resume");
    ui::MakeButton(e, &pausePanel, "HomeButton", gm, "Home");
    ui::MakeButton(e, &pausePanel, "RestartButton", gm, "Restart");
    ui::MakeButton(e, &pausePanel, "DoubleRewardButton", gm, "WatchAd2X");
    gm.pausePanel = Handle<GameObject>(&pausePanel);

    GameObject& missionComplete = ui::Node(e, &canvas, "MissionComplete", false);
    gm.missionCompleteText = Handle<Text>(&ui::Label(e, &missionComplete, "MissionCompleteText"));
    ui::MakeButton(e, &missionComplete, "DoubleRewardButton", gm, "WatchAd2X");
    gm.missionComplete = Handle<GameObject>(&missionComplete);

    GameObject& initiate = ui::Node(e, &canvas, "InitiatePlayerPanel", false);
    ui::Label(e, &initiate, "InitiateText", "Your tiger is coming back...");
    gm.initiatePlayerPanel = Handle<GameObject>(&initiate);

    GameObject& loading = ui::Node(e, &canvas, "Loading", false);
    ui::Label(e, &loading, "LoadingText", "Loading...");
    gm.loading = Handle<GameObject>(&loading);

    // World
    const json& world = content.Get(kHuntingFile, "world");
    const json& points = world["spawnPoints"];
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject& p = ui::Node(e, nullptr, "SpawnPoint" + std::to_string(i));
        p.position = ReadVec3(points[i], kFile, "/world/spawnPoints/" + std::to_string(i));
        gm.spawnPoints.emplace_back(&p);
    }
    const Pose rivalPose = ReadPose(world["rivalSpawnPoint"], "/world/rivalSpawnPoint");
    GameObject& rivalPoint = ui::Node(e, nullptr, "AiTigerSpwanPoint");
    rivalPoint.position = rivalPose.position;
    rivalPoint.euler = rivalPose.euler;
    gm.AiTigerSpwanPoint = Handle<GameObject>(&rivalPoint);

    gm.AiTiger = RivalPrefab(content.Get(kHuntingFile, "rivalTiger"));
    const auto prey = PreyBySpecies(content);
    for (size_t i = 0; i < prey.size(); ++i) gm.enemyAi.push_back(PreyPrefab(*prey[i], "/prey/" + std::to_string(i)));

    gm.playerPrefab = PlayerPrefab(content.Get(kHuntingFile, "playerTiger"), SkinMaterials(content));
    const Pose start = ReadPose(world["playerStart"], "/world/playerStart");
    GameObject& tiger = e.Instantiate(*gm.playerPrefab, start.position, start.euler);
    gm.player = Handle<GameObject>(&tiger);
    TigerControls& tigerControls = controls.AddComponent<TigerControls>();
    ui::MakeButton(e, &controls, "BiteButton", tigerControls, "Bite");
    ui::MakeButton(e, &controls, "AttackModeButton", tigerControls, "AttackConfirm");
    ui::MakeButton(e, &controls, "AttackStopButton", tigerControls, "AttackStop");

    BuildTerrains(e, content);

    GameObject& mapObject = ui::Node(e, &canvas, "Minimap");
    Minimap& map = mapObject.AddComponent<Minimap>();
    map.SetTarget(&tiger);
    gm.map = Handle<Minimap>(&map);
}

}  // namespace th
