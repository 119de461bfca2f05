/*
 * Runs the hunting scene around the player's tiger: prey, rival tigers, pausing, leaving, respawn
 * and the double reward. Start sets the population target and begins SpawnAi, which calls itself
 * again each second until enough prey has been created. The handle `player` links the parts: spawn
 * distances are measured from it, and WaitTime points it at the new tiger after a death. Update
 * records the tiger's place every frame, so that distances and the respawn still have a position
 * while no tiger exists.
 */
#include "game/hunting/game_manager.h"

#include <string>

#include "game/ads/ads_manager.h"
#include "game/progress/balance.h"
#include "sdk/animal_controller.h"

namespace th {

TH_DEFINE_COMPONENT(GameManager)

std::string GameManager::KilledByLine(std::string_view killer) {
    // No known killer leaves the line blank. Otherwise "bear" gives "A bear killed your tiger",
    // while "rival" has a sentence of its own.
    if (killer.empty()) return {};
    return killer == "rival" ? "A rival tiger killed your tiger" : "A " + std::string(killer) + " killed your tiger";
}

void GameManager::Describe(TypeBuilder<GameManager>& t) {
    t.Op("SpawnAi", &GameManager::SpawnAi);
    t.Op("KilledAISpawn", &GameManager::KilledAISpawn);
    t.Op("AiTgierSpwan", &GameManager::AiTgierSpwan);
    t.Op("AITigerSpawn", &GameManager::AITigerSpawn);
    t.Op("Pause", &GameManager::Pause);
    t.Op("Resume", &GameManager::Resume);
    t.Op("Home", &GameManager::Home);
    t.Op("Restart", &GameManager::Restart);
    t.Op("OnPlayerDie", &GameManager::OnPlayerDie);
    t.Op("WaitTime", &GameManager::WaitTime);
    t.Op("WatchAd2X", &GameManager::WatchAd2X);
    t.Op("Reward2X", &GameManager::Reward2X);
    t.Op("VideoNotAvailableCallBack", &GameManager::VideoNotAvailableCallBack);
    t.Op("UpdateText", &GameManager::UpdateText);
}

void GameManager::Fields(FieldVisitor& v) {
    TH_FIELD(v, coinsText);
    TH_FIELD(v, mission1Text);
    TH_FIELD(v, mission2Text);
    TH_FIELD(v, mission3Text);
    TH_FIELD(v, mission4Text);
    TH_FIELD(v, pausePanel);
    TH_FIELD(v, controls);
    TH_FIELD(v, loading);
    TH_FIELD(v, missionComplete);
    TH_FIELD(v, missionCompleteText);
    TH_FIELD(v, player);
    TH_FIELD(v, playerMinDistance);
    TH_FIELD(v, playerMaxDistance);
    TH_FIELD(v, playerPrefab);
    // The range matters because Reward2X credits this amount to the coin balance as it stands.
    TH_FIELD_IN(v, rewardAmount, 0, kMostCoins);
    TH_FIELD(v, map);
    TH_FIELD(v, AiTiger);
    TH_FIELD(v, AiTigerSpwanPoint);
    TH_FIELD(v, spawnPoints);
    TH_FIELD(v, enemyAi);
    TH_FIELD(v, enemySpawnCounter);
    TH_FIELD(v, maxEnemiesinScene);
    TH_FIELD(v, initiatePlayerPanel);
    TH_FIELD(v, killedByText);
    TH_STATE(v, rand);
    TH_STATE(v, randAnim);
    TH_STATE(v, enemyIndex);
    TH_STATE(v, randVal);
}

void GameManager::Start() {
    instance = Handle<GameManager>(this);
    Engine& engine = GetEngine();
    // The memory size is read afresh for each comparison, as the device reports it.
    if (engine.GetDevice().memoryMB <= 3072) {
        maxEnemiesinScene = 10;
    } else if (engine.GetDevice().memoryMB <= 4096) {
        maxEnemiesinScene = 15;
    } else if (engine.GetDevice().memoryMB <= 6144) {
        maxEnemiesinScene = 20;
    } else {
        maxEnemiesinScene = 25;
    }
    // A benchmark's device may ask for more (never the game's own).
    if (engine.GetDevice().populationCap > 0) maxEnemiesinScene = engine.GetDevice().populationCap;
    // Fills the fallback place at once, so that a tiger lost before the first Update still leaves
    // a position behind.
    if (GameObject* p = player.Get()) {
        lastPlayerPosition = p->position;
        lastPlayerEuler = p->euler;
    }
    SpawnAi();
    UpdateText();
    // Balance gets UpdateText as its display callback, which redraws the coin text of this scene.
    Balance::SetDisplay(GetEngine(), BindCallback(*this, &GameManager::UpdateText));
    StartCoroutine(AITigerSpawn());
}

void GameManager::Update() {
    if (GameObject* p = player.Get()) {
        lastPlayerPosition = p->position;
        lastPlayerEuler = p->euler;
    }
}

Vec3 GameManager::PlayerPosition() const {
    const GameObject* p = player.Get();
    return p ? p->position : lastPlayerPosition;
}

Vec3 GameManager::PlayerEuler() const {
    const GameObject* p = player.Get();
    return p ? p->euler : lastPlayerEuler;
}

// Makes the same test as the picking loop in SpawnAi, and the two must stay alike, since this
// answer is what guarantees that the loop can finish. Both limits are excluded: with a band of 20
// to 50, a point at 35 qualifies, while points at exactly 20 or 50 do not.
bool GameManager::AnySpawnPointInBand() const {
    const Vec3 at = PlayerPosition();
    for (const auto& point : spawnPoints) {
        const GameObject* p = point.Get();
        if (!p) continue;
        const float d = Distance(at, p->position);
        if (d > static_cast<float>(playerMinDistance) && d < static_cast<float>(playerMaxDistance)) return true;
    }
    return false;
}

// Creates one herd per call and schedules the next one. Because the fill is spread over many
// calls, each herd is placed by where the player is at that moment.
void GameManager::SpawnAi() {
    if (enemySpawnCounter == maxEnemiesinScene) return;
    Engine& engine = GetEngine();
    if (spawnPoints.empty() || enemyAi.empty()) {
        engine.LogError("GameManager: the fill needs at least one spawn point and one prey template");
        return;
    }
    // The picks are made again until a spawn point lies strictly inside the band. When no point can
    // qualify, the pass ends without a herd and the fill tries again a second later, so the frame
    // is never blocked; the player may have moved by then.
    if (!AnySpawnPointInBand()) {
        Invoke("SpawnAi", 1.0);
        return;
    }
    const GameObject* point = nullptr;
    // All picks are drawn afresh on each try. At least one point is known to qualify, so the
    // random picks reach it sooner or later; without the check above, this loop could spin
    // forever.
    for (;;) {
        rand = engine.RandomRange(0, static_cast<int32_t>(spawnPoints.size()));
        randAnim = engine.RandomRange(0, static_cast<int32_t>(enemyAi.size()));
        enemyIndex = randAnim;
        // The upper bound is exclusive, as in the index picks above, so a herd has 1 to 3 animals.
        randVal = engine.RandomRange(1, 4);
        point = spawnPoints[static_cast<size_t>(rand)].Get();
        if (!point) continue;
        const float d = Distance(PlayerPosition(), point->position);
        if (d > static_cast<float>(playerMinDistance) && d < static_cast<float>(playerMaxDistance)) break;
    }
    const Prefab* prey = enemyAi[static_cast<size_t>(enemyIndex)].get();
    for (int32_t i = 0; i < randVal; ++i) {
        if (prey) engine.Instantiate(*prey, point->position, Vec3{}).SetActive(true);
        // Counted even when the template is missing, so that the fill still comes to an end.
        ++enemySpawnCounter;
    }
    // A herd is not cut to fit the target. With 9 of 10 created, a herd of 3 brings the counter to
    // 12, and this comparison then stops the fill.
    if (enemySpawnCounter < maxEnemiesinScene) Invoke("SpawnAi", 1.0);
}

// Creates a single animal at any spawn point, without the distance test of the fill.
// enemySpawnCounter is left alone, since it tracks the progress of the initial fill only.
void GameManager::KilledAISpawn(int32_t) {
    Engine& engine = GetEngine();
    if (spawnPoints.empty() || enemyAi.empty()) {
        engine.LogError("GameManager: a replacement needs at least one spawn point and one prey template");
        return;
    }
    rand = engine.RandomRange(0, static_cast<int32_t>(spawnPoints.size()));
    randAnim = engine.RandomRange(0, static_cast<int32_t>(enemyAi.size()));
    const GameObject* point = spawnPoints[static_cast<size_t>(rand)].Get();
    const Prefab* prey = enemyAi[static_cast<size_t>(randAnim)].get();
    if (point && prey) engine.Instantiate(*prey, point->position, Vec3{}).SetActive(true);
}

void GameManager::AiTgierSpwan() {
    const GameObject* point = AiTigerSpwanPoint.Get();
    if (!AiTiger || !point) {
        GetEngine().LogError("GameManager: no rival tiger template or spawn point");
        return;
    }
    // Unlike the prey, which gets a zero rotation, a rival faces the way its spawn point does.
    GetEngine().Instantiate(*AiTiger, point->position, point->euler);
}

// Brings in two rivals, the first two seconds after the routine starts and the second at four
// seconds.
Routine GameManager::AITigerSpawn() {
    co_await Wait(2.0);
    AiTgierSpwan();
    co_await Wait(2.0);
    AiTgierSpwan();
}

void GameManager::Pause() {
    Show(pausePanel, true);
    GetEngine().SetTimeScale(0.0f);
    Show(controls, false);
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowInterstitialAd();
}

void GameManager::Resume() {
    Show(pausePanel, false);
    GetEngine().SetTimeScale(1.0f);
    Show(controls, true);
}

void GameManager::Home() {
    // Pause may have set the time scale to 0, and it is set on the engine rather than on this
    // scene, so it goes back to 1 before the menu loads.
    GetEngine().SetTimeScale(1.0f);
    Show(loading, true);
    GetEngine().LoadScene("MainMenu");
}

void GameManager::Restart() {
    GetEngine().SetTimeScale(1.0f);
    Show(loading, true);
    GetEngine().LoadScene("GamePlay");
}

void GameManager::OnPlayerDie() { StartCoroutine(WaitTime()); }

Routine GameManager::WaitTime() {
    // The panel says what killed the tiger (the dead tiger is still there as the respawn begins).
    if (Text* line = killedByText.Get()) {
        // Read before the first wait, because PlayerManager destroys the tiger right after
        // starting this routine.
        const GameObject* dead = player.Get();
        const AnimalController* tiger = dead ? dead->GetComponent<AnimalController>() : nullptr;
        line->text = tiger ? KilledByLine(tiger->LastWoundBy()) : std::string();
    }
    Show(initiatePlayerPanel, true);
    // The two waits of one second stand on either side of the ad. With the two seconds
    // PlayerManager waits first, the new tiger appears about four seconds after the death.
    co_await Wait(1.0);
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowInterstitialAd();
    co_await Wait(1.0);
    if (!playerPrefab) {
        GetEngine().LogError("GameManager: no player template to respawn from");
    } else {
        GameObject& tiger = GetEngine().Instantiate(*playerPrefab, PlayerPosition(), PlayerEuler());
        // From here on Update, the spawn distances and the hunt's snapshot follow the new tiger.
        // The minimap keeps a target of its own and has to be told separately.
        player = Handle<GameObject>(&tiger);
        if (Minimap* m = map.Get()) m->SetTarget(&tiger);
        GetEngine().Emit("hunt", "tiger back");
    }
    // Reached without a template too, so the respawn panel does not stay on screen.
    Show(initiatePlayerPanel, false);
}

void GameManager::WatchAd2X() {
    AdmobRewarded* rewarded = AdsManager::LoadedRewarded(GetEngine());
    if (!rewarded) {
        GetEngine().Toast("Ad Is Not Available", Engine::ToastPosition::Bottom, 1);
        return;
    }
    // The amount is known now: a video earned after the hunt has ended pays it all the same.
    rewarded->ShowRewardedVideo(
        CoinRewardCallBack(*this, &GameManager::Reward2X, rewardAmount, "GameManager double reward"),
        BindCallback(*this, &GameManager::VideoNotAvailableCallBack));
}

// Pays the mission reward a second time, on top of what FreeMode::Kill credited: a mission worth
// 200 brings 400 in all.
void GameManager::Reward2X() {
    const int32_t coins = Balance::Coins(GetEngine()).Credit(rewardAmount, "GameManager double reward");
    SetText(coinsText, Balance::DisplayText(coins));
}

void GameManager::VideoNotAvailableCallBack() {
    GetEngine().Toast("Ad Is Not Available", Engine::ToastPosition::Bottom, 1);
}

void GameManager::UpdateText() { SetText(coinsText, Balance::Coins(GetEngine()).DisplayText()); }

}  // namespace th
