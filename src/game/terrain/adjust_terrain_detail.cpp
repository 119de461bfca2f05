#include "game/terrain/adjust_terrain_detail.h"

#include <algorithm>
#include <cstddef>

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AdjustTerrainDetail)

void AdjustTerrainDetail::Fields(FieldVisitor& v) {
    TH_FIELD(v, minDetailObjectDistance);
    TH_FIELD(v, minHeightmapPixelError);
    TH_STATE(v, defaultValues);
    TH_STATE(v, terrains);
    TH_STATE(v, playerTransform);
}

void AdjustTerrainDetail::Start() {
    Engine& engine = GetEngine();
    GameObject* player = engine.FindWithTag("Player");
    // Without a player there is nothing to follow: record nothing, so nothing is tuned or restored.
    if (!player) return;

    size_t count = 0;
    engine.ForEach<Terrain>([&](Terrain&) { ++count; });
    terrains.reserve(terrains.size() + count);
    engine.ForEach<Terrain>([&](Terrain& t) { terrains.emplace_back(&t); });

    playerTransform = Handle<GameObject>(player);
    followsPlayer_ = true;

    defaultValues.reserve(defaultValues.size() + terrains.size());
    for (const Handle<Terrain>& h : terrains) {
        const Terrain* t = h.Get();
        defaultValues.push_back({t->detailObjectDistance, t->heightmapPixelError});
    }
}

void AdjustTerrainDetail::Update() {
    const GameObject* player = playerTransform.Get();
    // The tiger that was followed is gone (it died and was removed): follow the one that carries
    // the tag now, the respawned tiger, once it stands in the scene. It is looked for a few times a
    // second, not every frame: the search walks every object of the scene.
    if (!player && followsPlayer_ && --lookAgainIn_ <= 0) {
        lookAgainIn_ = kLookEvery;
        playerTransform = Handle<GameObject>(GetEngine().FindWithTag("Player"));
        player = playerTransform.Get();
    }
    if (!player) return;
    const Vec3 p = player->position;
    Terrain* terrain = FindTerrain(p);
    if (!terrain) return;

    const float d = CalculateDistanceToEdge(p, *terrain);
    const float detail = d * 0.5f;
    terrain->detailObjectDistance = detail > minDetailObjectDistance ? detail : minDetailObjectDistance;
    const float pixelError = d * 0.1f;
    terrain->heightmapPixelError = pixelError > minHeightmapPixelError ? pixelError : minHeightmapPixelError;
}

void AdjustTerrainDetail::OnDestroy() {
    const size_t n = std::min(terrains.size(), defaultValues.size());
    for (size_t i = 0; i < n; ++i) {
        Terrain* t = terrains[i].Get();
        if (!t) continue;  // removed from the scene since the start
        t->detailObjectDistance = defaultValues[i].first;
        t->heightmapPixelError = defaultValues[i].second;
    }
}

Terrain* AdjustTerrainDetail::FindTerrain(Vec3 position) const {
    for (const Handle<Terrain>& h : terrains) {
        Terrain* t = h.Get();
        if (!t) continue;
        const Vec3 corner = t->GetPosition();
        const Vec3 size = t->size;
        if (position.x > corner.x && position.x < corner.x + size.x && position.y > corner.y - size.y * 0.5f &&
            position.y < corner.y + size.y * 0.5f && position.z > corner.z && position.z < corner.z + size.z)
            return t;
    }
    return nullptr;
}

float AdjustTerrainDetail::CalculateDistanceToEdge(Vec3 position, const Terrain& terrain) const {
    const Vec3 corner = terrain.GetPosition();
    const Vec3 size = terrain.size;
    return std::min(
        {position.x - corner.x, corner.x + size.x - position.x, position.z - corner.z, corner.z + size.z - position.z});
}

}  // namespace th
