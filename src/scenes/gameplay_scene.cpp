// The hunting scene "GamePlay": the hunt controller, its interface, the world's spawn points, the
// player's tiger, the rival tiger and one prey template per species.
#include <set>
#include <string>

#include "engine/renderers.h"
#include "engine/terrain.h"
#include "game/hunting/ai_detection.h"
#include "game/hunting/ai_tiger.h"
#include "game/hunting/attack_controller.h"
#include "game/hunting/damage_ai.h"
#include "game/hunting/damage_bridge.h"
#include "game/hunting/free_mode.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/hunt_publisher.h"
#include "game/hunting/player_manager.h"
#include "game/hunting/presentation.h"
#include "game/hunting/quest_missions.h"
#include "game/hunting/tiger_controls.h"
#include "game/menu/problem_report.h"
#include "game/terrain/adjust_terrain_detail.h"
#include "game/terrain/terrain_optimization_volume.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"
#include "sdk/minimap.h"

namespace th {

namespace {

// Set on the root objects of both the prey and the rival. The player's prefab sets no layer, so a
// filter on this one tells those creatures from the player.
constexpr int32_t kCreatureLayer = 23;

// The build function runs later than this one, so it captures the template by value and does not
// depend on the caller's reference. It sets up one instance from the object it is handed, and the
// handles made inside it therefore join parts of that same animal.
std::shared_ptr<const Prefab> PreyPrefab(const PreyTemplate& t) {
    auto prefab = std::make_shared<Prefab>();
    prefab->name = t.creature->creatureName;
    prefab->active = false;  // stored hidden: every instance is shown explicitly
    prefab->build = [t](GameObject& o) {
        Engine& e = o.GetEngine();
        o.tag = "Prey";
        o.layer = kCreatureLayer;
        // The mass comes from the creature's own designer values, read here before the component
        // exists, while the radius is the template's.
        o.body = Body{t.bodyRadius, true, true, t.creature->mass};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        t.creature.ApplyTo(ai);
        ai.look = t.species;  // the prey's models stand in species order
        DamageAI& hook = o.AddComponent<DamageAI>();
        // One number drives both choices: species 2 sets look to 2 and missionType to the
        // MissionType whose value is 2. The cast checks nothing, so the number must already be a
        // valid MissionType value.
        hook.missionType = static_cast<DamageAI::MissionType>(t.species);
        // The attack's hit volume, hidden except while an attack is under way.
        GameObject& hit = ui::Node(e, &o, "HitVolume");
        SphereCollider& col = hit.AddComponent<SphereCollider>();
        col.radius = t.hitVolumeRadius;
        // The volume is a child object, so it carries a handle back to the creature that strikes.
        // The hook below gets the same collider from the other side.
        hit.AddComponent<AttackHitVolume>().attacker = Handle<CreatureAI>(&ai);
        hook.col = Handle<SphereCollider>(&col);
        // Handlers are bound by name: an attack runs the hook's Damage and a death runs its Death.
        // Renaming either method means changing the string here too.
        ai.onAttack.Add(hook, "Damage");
        ai.onDeath.Add(hook, "Death");
    };
    return prefab;
}

// Built like the prey, but with no hit volume and no attack listener: only the rival's death is
// bound to its hook.
std::shared_ptr<const Prefab> RivalPrefab(const RivalTemplate& t) {
    auto prefab = std::make_shared<Prefab>();
    prefab->name = "AiTiger";
    prefab->active = true;  // stored visible: instances are not shown explicitly
    prefab->build = [t](GameObject& o) {
        o.tag = "Rival";
        o.layer = kCreatureLayer;
        o.body = Body{t.bodyRadius, true, true, t.creature->mass};
        CreatureAI& ai = o.AddComponent<CreatureAI>();
        t.creature.ApplyTo(ai);
        SkinnedMeshRenderer& body = o.AddComponent<SkinnedMeshRenderer>();
        AiTiger& hook = o.AddComponent<AiTiger>();
        t.coats.ApplyTo(hook);
        // The renderer is added before the hook, so its handle can be given here, after the
        // designer's coats are applied.
        hook.meshRenderer = Handle<SkinnedMeshRenderer>(&body);
        ai.onDeath.Add(hook, "Death");
    };
    return prefab;
}

// The materials keep the order in which the caller lists them, and every build copies the whole
// list into the manager. The prefab owns its copies of both arguments.
std::shared_ptr<const Prefab> PlayerPrefab(const PlayerTemplate& t, std::vector<std::string> skinMaterials) {
    auto prefab = std::make_shared<Prefab>();
    prefab->name = "PlayerTiger";
    prefab->active = true;
    prefab->build = [t, skinMaterials](GameObject& o) {
        Engine& e = o.GetEngine();
        o.tag = "Player";
        // Unlike the creatures, whose mass is a designer value of their component, the player's
        // mass is a field of its template.
        o.body = Body{t.bodyRadius, true, true, t.bodyMass};
        AnimalController& controller = o.AddComponent<AnimalController>();
        t.controller.ApplyTo(controller);
        SkinnedMeshRenderer& body = o.AddComponent<SkinnedMeshRenderer>();
        PlayerManager& manager = o.AddComponent<PlayerManager>();
        manager.playerMesh = Handle<SkinnedMeshRenderer>(&body);
        manager.tigerMaterial = skinMaterials;
        manager.id = Handle<AnimalController>(&controller);
        controller.onDeath.Add(manager, "Death");
        AttackController& attacks = o.AddComponent<AttackController>();
        // Appends one attack entry and binds the controller's Attack to it. The strike itself
        // comes back through onAttackStrike, bound below to the bridge on the jaws.
        attacks.attack.emplace_back().Add(controller, "Attack");

        // The jaws: what the bite touches. The senses: which creatures are within reach.
        GameObject& jawsObject = ui::Node(e, &o, "Jaws");
        // Jaws and senses are separate child objects because each needs a trigger sphere with its
        // own radius. The bridge sits on the object that holds the jaws' trigger, and the
        // controller keeps a handle to that object.
        jawsObject.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, t.jawsRadius, {}, {}, true};
        controller.jaws = Handle<GameObject>(&jawsObject);
        DamageBridge& bridge = jawsObject.AddComponent<DamageBridge>();
        controller.onAttackStrike.Add(bridge, "Damage");
        GameObject& sensesObject = ui::Node(e, &o, "Senses");
        sensesObject.trigger = TriggerVolume{TriggerVolume::Shape::Sphere, t.sensesRadius, {}, {}, true};
        sensesObject.AddComponent<AIDetection>();
    };
    return prefab;
}

// The glades are level ground: the terrains' flat areas.
std::vector<Terrain::Flat> Flats(const HuntingContent& hunting) {
    std::vector<Terrain::Flat> flats;
    // Turns a centre and half extents into the smallest x and z, then the largest x and z. A
    // volume at x 100, z 40 with half extents 20 and 15 gives 80, 25, 120, 55. Height plays no
    // part, and no volumes give an empty list.
    for (const OptimizationVolumeContent& v : hunting.optimizationVolumes)
        flats.push_back({v.position.x - v.halfExtents.x, v.position.z - v.halfExtents.z, v.position.x + v.halfExtents.x,
                         v.position.z + v.halfExtents.z});
    return flats;
}

// A place of content set on the ground of the terrain under it (as the scene's designer places a
// spawn point on the terrain).
Vec3 OnGround(const HuntingContent& hunting, const std::vector<Terrain::Flat>& flats, Vec3 p) {
    // The first terrain in content order that contains the point wins. Borders count as inside, so
    // a point on an edge shared by two terrains takes its height from the earlier one.
    for (const TerrainContent& t : hunting.terrains) {
        const Vec3 size = t.terrain->size;
        // Only x and z are tested. The point's own height is dropped and replaced by the terrain's
        // base height plus the relief there: a base of 2 and a relief of 3.5 give 5.5.
        if (p.x >= t.position.x && p.z >= t.position.z && p.x <= t.position.x + size.x && p.z <= t.position.z + size.z)
            return {p.x, t.position.y + Terrain::Relief(*t.terrain, flats, p.x, p.z), p.z};
    }
    // Over no terrain at all, the point keeps the height written in the content.
    return p;
}

void BuildTerrains(Engine& e, const HuntingContent& hunting) {
    // Filled in the order of hunting.terrains, because the volumes below refer to terrains by
    // index: a setting with terrain 1 gets the second handle. Skipping a terrain in the loop would
    // shift those that follow.
    std::vector<Handle<Terrain>> built;
    for (const TerrainContent& t : hunting.terrains) {
        GameObject& o = ui::Node(e, nullptr, t.name);
        o.position = t.position;
        Terrain& terrain = o.AddComponent<Terrain>();
        t.terrain.ApplyTo(terrain);
        // These must be the same flats that OnGround is given, or the objects it places would
        // float above the ground or sink into it.
        terrain.SetFlats(Flats(hunting));
        built.emplace_back(&terrain);
    }
    AdjustTerrainDetail& tuning = ui::Node(e, nullptr, "TerrainTuning").AddComponent<AdjustTerrainDetail>();
    hunting.terrainDetail.ApplyTo(tuning);
    for (const OptimizationVolumeContent& v : hunting.optimizationVolumes) {
        GameObject& o = ui::Node(e, nullptr, v.name);
        o.position = v.position;
        TriggerVolume box;
        box.shape = TriggerVolume::Shape::Box;
        // The box has the same centre and half extents that Flats uses, so the trigger covers the
        // same stretch of ground that is levelled.
        box.halfExtents = v.halfExtents;
        o.trigger = box;
        TerrainOptimizationVolume& volume = o.AddComponent<TerrainOptimizationVolume>();
        for (const OptimizationVolumeContent::Setting& setting : v.settings) {
            TerrainOptimizationVolume::TerrainSetting ts;
            ts.targetTerrain = built[setting.terrain];  // the reader kept the index inside the list
            ts.billboardDistance = setting.billboardDistance;
            volume.terrains.push_back(ts);
        }
    }
}

}  // namespace

// Fills the controller's fields step by step as the objects are made. The prey and the rival are
// only stored as prefabs here; the player's tiger is the one creature instantiated.
void BuildGamePlay(Engine& e, const GameContent& content) {
    const HuntingContent& hunting = content.hunting;
    // The hunt controller comes first, so that it is registered before anything that reads it.
    GameObject& huntObject = ui::Node(e, nullptr, "GameManager");
    // This reference is used to the end of the function, also after HuntPublisher joins the same
    // object, so adding a component must not move those already there.
    GameManager& gm = huntObject.AddComponent<GameManager>();
    hunting.gameManager.ApplyTo(gm);
    // Set for the engine as a whole rather than on one creature, and before this function
    // instantiates any animal.
    CreatureAI::SetRules(e, hunting.creatureRules);
    // The mission tracker is created after the hunt controller, so its first refresh finds it.
    FreeMode& tracker = ui::Node(e, nullptr, "FreeMode").AddComponent<FreeMode>();
    tracker.questMissions = content.missions;
    // What the views read of the hunt, published after every frame.
    huntObject.AddComponent<HuntPublisher>().looks = content.looks;

    // Interface
    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    // Object names are also layout paths, such as "Canvas/CoinsText", so renaming or reparenting
    // an interface object here means changing its entry in layout.json.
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
    // This button reports to a component added to the panel itself, while the panel's other
    // buttons call the hunt controller.
    ui::MakeButton(e, &pausePanel, "ReportButton", pausePanel.AddComponent<ProblemReport>(), "Report");
    gm.pausePanel = Handle<GameObject>(&pausePanel);

    GameObject& missionComplete = ui::Node(e, &canvas, "MissionComplete", false);
    gm.missionCompleteText = Handle<Text>(&ui::Label(e, &missionComplete, "MissionCompleteText"));
    // Shares its name and its handler with the pause panel's button. The parents differ, so their
    // layout paths do too.
    ui::MakeButton(e, &missionComplete, "DoubleRewardButton", gm, "WatchAd2X");
    gm.missionComplete = Handle<GameObject>(&missionComplete);

    // A new player's first hunt: its hints across the top.
    FirstHuntHints& hints = canvas.AddComponent<FirstHuntHints>();
    hunting.firstHuntHints.ApplyTo(hints);
    GameObject& hintPanel = ui::Node(e, &canvas, "HintPanel", false);
    // The hints component stands on the canvas and not on the panel it holds, so the panel can be
    // switched off without the component's own object.
    hints.panel = Handle<GameObject>(&hintPanel);
    hints.hintText = Handle<Text>(&ui::Label(e, &hintPanel, "HintText"));
    ui::MakeButton(e, &hintPanel, "SkipHintsButton", hints, "Skip");

    GameObject& initiate = ui::Node(e, &canvas, "InitiatePlayerPanel", false);
    ui::Label(e, &initiate, "InitiateText", "Your tiger is coming back...");
    gm.killedByText = Handle<Text>(&ui::Label(e, &initiate, "KilledByText"));
    gm.initiatePlayerPanel = Handle<GameObject>(&initiate);

    GameObject& loading = ui::Node(e, &canvas, "Loading", false);
    ui::Label(e, &loading, "LoadingText", "Loading...");
    gm.loading = Handle<GameObject>(&loading);

    // World: the spawn points and the tigers' starts stand on the ground.
    const std::vector<Terrain::Flat> flats = Flats(hunting);
    for (size_t i = 0; i < hunting.spawnPoints.size(); ++i) {
        // Names and list positions agree: the first point is "SpawnPoint0" and also the first
        // entry of gm.spawnPoints.
        GameObject& p = ui::Node(e, nullptr, "SpawnPoint" + std::to_string(i));
        p.position = OnGround(hunting, flats, hunting.spawnPoints[i]);
        gm.spawnPoints.emplace_back(&p);
    }
    GameObject& rivalPoint = ui::Node(e, nullptr, "AiTigerSpwanPoint");
    rivalPoint.position = OnGround(hunting, flats, hunting.rivalSpawnPoint.position);
    // OnGround corrects only the height, so the facing is taken over from the content unchanged.
    rivalPoint.euler = hunting.rivalSpawnPoint.euler;
    gm.AiTigerSpwanPoint = Handle<GameObject>(&rivalPoint);

    gm.AiTiger = RivalPrefab(hunting.rivalTiger);
    // Keeps the content's order, in which the templates run by species, so a prey's place in
    // enemyAi follows its species.
    for (const PreyTemplate& prey : hunting.prey) gm.enemyAi.push_back(PreyPrefab(prey));

    std::vector<std::string> skinMaterials;
    // Gathered in roster order, so a skin's position in the roster is also the position of its
    // material in the player's list.
    for (const SkinContent& skin : content.skins) skinMaterials.push_back(skin.material);
    gm.playerPrefab = PlayerPrefab(hunting.playerTiger, std::move(skinMaterials));
    // The tiger can be placed before BuildTerrains runs, because OnGround works out the height
    // from the content values and not from built terrain objects. The prefab must already be
    // stored, since it is dereferenced here.
    GameObject& tiger = e.Instantiate(*gm.playerPrefab, OnGround(hunting, flats, hunting.playerStart.position),
                                      hunting.playerStart.euler);
    gm.player = Handle<GameObject>(&tiger);
    // Added to the Controls object made earlier, so the attack buttons share a parent with the
    // pause button, and gm.controls covers them all.
    TigerControls& tigerControls = controls.AddComponent<TigerControls>();
    ui::MakeButton(e, &controls, "BiteButton", tigerControls, "Bite");
    AttackModeLamp& lamp = controls.AddComponent<AttackModeLamp>();
    // The lamp holds both buttons of the attack mode, while their presses go to the tiger
    // controls: one confirms the attack, the other stops it.
    lamp.attackButton =
        Handle<Button>(&ui::MakeButton(e, &controls, "AttackModeButton", tigerControls, "AttackConfirm"));
    lamp.stopButton = Handle<Button>(&ui::MakeButton(e, &controls, "AttackStopButton", tigerControls, "AttackStop"));

    BuildTerrains(e, hunting);

    GameObject& mapObject = ui::Node(e, &canvas, "Minimap");
    Minimap& map = mapObject.AddComponent<Minimap>();
    // Points at the instantiated tiger, not at its prefab, so the map has to be built after the
    // player.
    map.SetTarget(&tiger);
    gm.map = Handle<Minimap>(&map);
}

}  // namespace th
