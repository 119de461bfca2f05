// The hunting scene "GamePlay": the hunt controller, its interface, the world's spawn points, the
// player's tiger, the rival tiger and one prey template per species.
#include <set>
#include <string>

#include "hunting/game_manager.h"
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

std::shared_ptr<const Prefab> PreyPrefab(const json& v, const std::string& path, Handle<GameManager> hunt) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;  // the template keeps its own copy of its content
    prefab->name = data["CreatureAI"]["creatureName"].get<std::string>();
    prefab->active = false;  // stored hidden: every instance is shown explicitly
    const float radius = ReadRadius(v, path);
    prefab->build = [data, path, hunt, radius](GameObject& o) {
        o.tag = "Prey";
        o.layer = kCreatureLayer;
        o.body = Body{radius, true};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        ApplyCreature(ai, data, path);
        if (GameManager* gm = hunt.Get()) ai.onDeath.Add(*gm, "KilledAISpawn", int32_t{0});
    };
    return prefab;
}

std::shared_ptr<const Prefab> RivalPrefab(const json& v, Handle<GameManager> hunt) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;
    prefab->name = "AiTiger";
    prefab->active = true;  // stored visible: instances are not shown explicitly
    const float radius = ReadRadius(v, "/rivalTiger");
    prefab->build = [data, hunt, radius](GameObject& o) {
        o.tag = "Rival";
        o.layer = kCreatureLayer;
        o.body = Body{radius, true};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        ApplyCreature(ai, data, "/rivalTiger");
        if (GameManager* gm = hunt.Get()) ai.onDeath.Add(*gm, "AiTgierSpwan");
    };
    return prefab;
}

std::shared_ptr<const Prefab> PlayerPrefab(const json& v, Handle<GameManager> hunt) {
    auto prefab = std::make_shared<Prefab>();
    const json data = v;
    prefab->name = "PlayerTiger";
    prefab->active = true;
    const float radius = ReadRadius(v, "/playerTiger");
    prefab->build = [data, hunt, radius](GameObject& o) {
        o.tag = "Player";
        o.body = Body{radius, true};
        AnimalController& controller = o.AddComponent<AnimalController>();
        ApplySection([&](FieldVisitor& f) { controller.Fields(f); }, data["AnimalController"], kFile,
                     "/playerTiger/AnimalController");
        if (GameManager* gm = hunt.Get()) controller.onDeath.Add(*gm, "OnPlayerDie");
    };
    return prefab;
}

}  // namespace

void ValidateGamePlay(const Content& content) {
    GameManager gm;
    content.Apply(gm, kHuntingFile, "GameManager");
    if (gm.playerMinDistance < 0 || gm.playerMaxDistance <= gm.playerMinDistance)
        throw ContentError(kFile, "/GameManager/playerMaxDistance",
                           "expected a distance band with 0 <= playerMinDistance < playerMaxDistance");
    const json& world = content.Get(kHuntingFile, "world");
    ReadPose(Member(world, "playerStart", kFile, "/world"), "/world/playerStart");
    ReadPose(Member(world, "rivalSpawnPoint", kFile, "/world"), "/world/rivalSpawnPoint");
    const json& points = ArrayOf(Member(world, "spawnPoints", kFile, "/world"), kFile, "/world/spawnPoints", 1);
    for (size_t i = 0; i < points.size(); ++i) ReadVec3(points[i], kFile, "/world/spawnPoints/" + std::to_string(i));

    const json& playerTiger = content.Get(kHuntingFile, "playerTiger");
    ReadRadius(playerTiger, "/playerTiger");
    AnimalController controller;
    ApplySection([&](FieldVisitor& f) { controller.Fields(f); }, Member(playerTiger, "AnimalController", kFile, "/playerTiger"),
                 kFile, "/playerTiger/AnimalController");
    const json& rival = content.Get(kHuntingFile, "rivalTiger");
    ReadRadius(rival, "/rivalTiger");
    CreatureAI ai;
    ApplyCreature(ai, rival, "/rivalTiger");
    const auto prey = PreyBySpecies(content);
    for (size_t i = 0; i < prey.size(); ++i) {
        const std::string path = "/prey/" + std::to_string(i);
        ReadRadius(*prey[i], path);
        CreatureAI p;
        ApplyCreature(p, *prey[i], path);
    }
}

void BuildGamePlay(Engine& e, const Content& content) {
    // The hunt controller comes first, so that it is registered before anything that reads it.
    GameObject& huntObject = ui::Node(e, nullptr, "GameManager");
    GameManager& gm = huntObject.AddComponent<GameManager>();
    content.Apply(gm, kHuntingFile, "GameManager");
    const Handle<GameManager> hunt(&gm);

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

    gm.AiTiger = RivalPrefab(content.Get(kHuntingFile, "rivalTiger"), hunt);
    const auto prey = PreyBySpecies(content);
    for (size_t i = 0; i < prey.size(); ++i)
        gm.enemyAi.push_back(PreyPrefab(*prey[i], "/prey/" + std::to_string(i), hunt));

    gm.playerPrefab = PlayerPrefab(content.Get(kHuntingFile, "playerTiger"), hunt);
    const Pose start = ReadPose(world["playerStart"], "/world/playerStart");
    GameObject& tiger = e.Instantiate(*gm.playerPrefab, start.position, start.euler);
    gm.player = Handle<GameObject>(&tiger);

    GameObject& mapObject = ui::Node(e, &canvas, "Minimap");
    Minimap& map = mapObject.AddComponent<Minimap>();
    map.SetTarget(&tiger);
    gm.map = Handle<Minimap>(&map);
}

}  // namespace th
