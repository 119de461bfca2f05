// The hunt controller of the hunting scene: the prey population and its fill, the rival tigers,
// pause, home and restart, the player's respawn and the double reward.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"
#include "sdk/minimap.h"

namespace th {

class GameManager : public Component {
    TH_COMPONENT(GameManager)
public:
    static inline RunHandle<GameManager> instance;  // the controller of the running hunting scene

    // Designer settings
    Handle<Text> coinsText;
    Handle<Text> mission1Text, mission2Text, mission3Text, mission4Text;
    Handle<GameObject> pausePanel;
    Handle<GameObject> controls;
    Handle<GameObject> loading;
    Handle<GameObject> missionComplete;
    Handle<Text> missionCompleteText;
    Handle<GameObject> player;      // the player's tiger; replaced by the respawned tiger
    int32_t playerMinDistance = 0;  // inner radius of the spawn band (scene units, exclusive)
    int32_t playerMaxDistance = 0;  // outer radius of the spawn band (exclusive)
    std::shared_ptr<const Prefab> playerPrefab;
    int32_t rewardAmount = 0;  // reward of the last completed mission: what the double reward pays
    Handle<Minimap> map;
    std::shared_ptr<const Prefab> AiTiger;  // the rival tiger
    Handle<GameObject> AiTigerSpwanPoint;
    std::vector<Handle<GameObject>> spawnPoints;
    std::vector<std::shared_ptr<const Prefab>> enemyAi;  // one template per prey kind
    int32_t enemySpawnCounter = 0;                       // prey created by the initial fill
    int32_t maxEnemiesinScene = 0;                       // the fill's target, from device memory
    Handle<GameObject> initiatePlayerPanel;
    Handle<Text> killedByText;  // the respawn panel's line that names what killed the tiger

    // The respawn panel's line for a tiger killed by `killer` (a creature's name); empty for none.
    static std::string KilledByLine(std::string_view killer);

    // Operations
    void SpawnAi();
    void KilledAISpawn(int32_t enemyKill);
    void AiTgierSpwan();
    Routine AITigerSpawn();
    void Pause();
    void Resume();
    void Home();
    void Restart();
    void OnPlayerDie();
    Routine WaitTime();
    void WatchAd2X();
    void Reward2X();
    void VideoNotAvailableCallBack();
    void UpdateText();

    static void Describe(TypeBuilder<GameManager>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;

private:
    // The position and rotation of the player's tiger as last seen alive, so that the respawn has
    // a place even after the dead tiger's object is gone.
    Vec3 PlayerPosition() const;
    Vec3 PlayerEuler() const;
    bool AnySpawnPointInBand() const;

    int32_t rand = 0;
    int32_t randAnim = 0;
    int32_t enemyIndex = 0;
    int32_t randVal = 0;
    Vec3 lastPlayerPosition{};
    Vec3 lastPlayerEuler{};
};

}  // namespace th
