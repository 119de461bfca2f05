// The hunt in 3D: the terrains as lit meshes whose detail follows their pixel error, a forest of
// low-poly trees near the camera and flat cards beyond the terrain's billboard distance, grass and
// small props up to its detail distance, every creature as a low-poly model of its species (the
// tigers in their striped coats) that walks, dies and fades, soft shadows, fog, and a chase camera
// behind and above the player's tiger. The quality level chooses the draw distance, shadows,
// render scale and grass density. Models of one kind are drawn together, instanced, so the cost
// of a frame does not grow with a draw call per creature or tree; the creatures of every species
// and coat share one call for each level of detail, their models' vertices and their own places
// fetched from textures.
//
// The view reads the game and changes nothing; its camera moves with the game's frames, so the
// same game frame drawn twice is the same picture.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "front/models.h"
#include "front/painter.h"
#include "game/view/hunt_snapshot.h"
#include "game/view/looks.h"

namespace th::front {

class WorldView {
public:
    enum class Tier { Low, Medium, High };
    struct TierSettings {
        float drawDistance;  // world units
        int shadows;         // 0 none, 1 under creatures, 2 under trees too
        float renderScale;   // of the window's pixels
        float grass;         // share of the grass drawn
    };
    // The engine's quality level (Low 1, Medium 3, High 5, and the first run's 1 to 3) as a tier.
    static Tier TierOf(int qualityLevel);
    static TierSettings SettingsOf(Tier tier);

    explicit WorldView(std::shared_ptr<const Looks> looks);
    ~WorldView();
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    // Compiles the shaders and builds the models on the current GL context; false, with the reason.
    bool Attach(bool es, std::string& error);

    // Draws the world over the whole `width` × `height` screen (clearing it first). Leaves the GL
    // state for the 2D renderer to draw over it.
    void Draw(const Engine& engine, int width, int height);
    // What is drawn over the world in 2D: the status displays of the creatures that show them, and
    // the player's tiger's with its health. Sizes follow `scale` (the interface's pixels per unit),
    // the names never below `minLabelPixels` and the tiger's health never below `minNumberPixels`.
    void DrawOverlays(Painter& painter, const Engine& engine, float scale = 1, float minLabelPixels = 0,
                      float minNumberPixels = 0);

    // The creature of `model` (a number of the looks: a tiger's coat), turned by `yaw` radians, on a
    // small lit stage before a misty forest, drawn into a texture of `width` × `height` pixels (its
    // rows bottom up): the texture, 0 when there is none to draw. Leaves the GL state for the 2D
    // renderer as Draw does.
    uint32_t DrawStage(int model, float yaw, int width, int height);

    // Where a world point lies on the screen as last drawn (pixels, y down); none when behind the
    // camera.
    bool ToScreen(Vec3 world, Vec2& screen) const;
    // The camera's heading (radians, the direction it looks, from +z towards +x), for steering
    // relative to the view.
    float CameraYaw() const { return cameraYaw_; }
    // Moves the camera on to the game's current frame, each frame since it last moved once: the
    // window does this before each game step, so that the heading the keys and the stick steer by
    // is the same at any display rate (a drawing moves it on too).
    void AdvanceCamera(const Engine& engine);
    // How far the display stands (0 to 1) from the game's last frame towards its next: the next
    // Draw shows the world that share of a frame back along every step (1: as the frame left it).
    void SetBlend(float blend) { blend_ = std::isfinite(blend) ? std::clamp(blend, 0.0f, 1.0f) : 1.0f; }
    Vec3 CameraEye() const { return eye_; }

    struct Stats {
        int drawCalls = 0;
        int creatureCalls = 0;  // of the draw calls, those that draw creatures
        int64_t triangles = 0;  // drawn in the frame, instances counted
        int creatures = 0, trees = 0, cards = 0, props = 0, chunks = 0;
        float billboardDistance = 0, detailDistance = 0, pixelError = 0;
        int renderWidth = 0, renderHeight = 0;  // the pixels the world is drawn in
        float smallestLabel = 0;                // the pixel size of the creatures' names drawn (0: none)
        Tier tier = Tier::Medium;
    };
    const Stats& LastFrame() const { return stats_; }

private:
    struct GpuMesh {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int32_t count = 0;
    };
    // A creature's model: its run of vertices in the creature vertex textures, its run of indices
    // (into its own vertices) in modelIndices_, and what animates it.
    struct CreatureModel {
        uint32_t firstVertex = 0;
        size_t firstIndex = 0, indices = 0;
        ModelRig rig;
    };
    struct Instance {
        float x, y, z, yaw;
        float sx, sy, sz, phase;
        uint8_t r, g, b, a;
        float walk, attack, dead, fade;
        float cosYaw, sinYaw;
    };
    // The three programs: what stands still, what stands still and is seen through (blended), and
    // the creatures (animated, fading, their vertices fetched from the textures).
    enum class Program : uint8_t { Still = 0, SeenThrough = 1, Creatures = 2 };
    struct Batch {
        const GpuMesh* mesh = nullptr;
        std::vector<Instance> instances;
        bool billboard = false;
        bool shadow = false;
        Program program = Program::Still;
        float share = 1.0f;  // of the mesh's indices drawn (a thinner patch of grass)
        size_t first = 0;    // its first instance in the frame's instance buffer
    };
    struct Shader {
        uint32_t id = 0;
        int uViewProj = -1, uCamRight = -1, uBillboard = -1, uShadow = -1, uFogColor = -1, uFogRange = -1, uCamera = -1,
            uSun = -1, uOutline = -1;
    };
    struct Scatter {  // what grows in one chunk of a terrain
        struct Item {
            float x, y, z, yaw, scale;
            float slopeX, slopeZ;  // the rise of the ground under a patch per unit east and north
            uint8_t kind;          // tree kinds first, then grass, stone, flowers
        };
        std::vector<Item> items;
    };
    struct Chunk {
        GpuMesh meshes[4];  // by level of detail
        bool built[4] = {false, false, false, false};
        bool scattered = false;
        Scatter scatter;
    };

    GpuMesh Upload(const MeshBuilder& mesh, bool instanced = true);
    // Every creature model at every level of detail into the creature vertex textures.
    bool BuildCreatures(std::string& error);
    void Free(GpuMesh& mesh);
    const GpuMesh& ChunkMesh(const Terrain& terrain, int terrainIndex, int cx, int cz, int lod);
    Chunk& ChunkAt(int terrainIndex, int cx, int cz);
    void ScatterChunk(const Terrain& terrain, int cx, int cz, Scatter& scatter);
    void UpdateCamera(const Engine& engine);
    // The frame's camera and light, into every program.
    void SetView(const Mat4& proj, const Mat4& view, float fogFrom, float fogTo, Color fog);
    const Shader& Use(Program program);
    void Upload();                                // the frame's instances, every batch's, into the instance buffer
    void Flush(Batch& batch, bool keep = false);  // draws its instances (and forgets them unless `keep`)
    void Put(Batch& batch, Vec3 at, float yaw, Vec3 scale, Color tint, float phase = 0, float walk = 0,
             float attack = 0, float dead = 0, float fade = 1);
    // The frame's creatures by how they are drawn: whole, by level of detail; seen through (in the way
    // of the tiger, or fading away); the player's tiger.
    enum CreatureList : size_t { kNearList = 0, kMidList, kFarList, kThroughList, kTigerList, kCreatureLists };
    // A creature in `model`, for this frame's creature calls in `list`; false when the frame has
    // more creatures than can be drawn.
    bool PutCreature(size_t list, const CreatureModel& model, Vec3 at, float yaw, float size, Color tint, float phase,
                     float walk, float attack, float dead, float fade);
    void UploadCreatures();              // the frame's creatures and their indices
    void DrawCreatureList(size_t list);  // one call for every creature of a list
    // Draws what is seen through, blended over what stands behind it: only its nearest surface.
    void DrawSeenThrough();
    // How much of something `radius` wide at `x`, `z` shows, between the camera and the tiger:
    // 1 clear of the line of sight, down to `least` on it. With `between`, only what stands
    // between them (not beside or past the tiger) fades.
    float SightFade(float x, float z, float radius, bool between, float least) const;
    // The camera's boom as a share of its full length: short enough that no trunk stands between
    // the tiger and the camera.
    float ClearBoom(const Engine& engine, Vec3 target, Vec3 eye);

    std::shared_ptr<const Looks> looks_;
    bool es_ = true;
    std::array<Shader, 3> shaders_{};  // by Program
    uint32_t current_ = 0;             // the program in use
    uint32_t instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;  // instances the buffer holds
    uint32_t fbo_ = 0, fboColor_ = 0, fboDepth_ = 0;
    int fboW_ = 0, fboH_ = 0;
    uint32_t stageFbo_ = 0, stageColor_ = 0, stageDepth_ = 0;  // the stage's picture: a texture and its depth
    int stageW_ = 0, stageH_ = 0;

    // The creatures' models by distance: near with most facets, far with fewer, distant with
    // fewest. Each level's are the prey in content's order, the tigers' coats, the fallback tiger.
    std::array<std::vector<CreatureModel>, 3> creatureModels_;
    std::vector<uint16_t> modelIndices_;  // every model's, each into its own vertices
    // Textures of 1024 texels a row: the vertices of every creature model (a vertex is a texel in
    // each of two: its position with its normal and part, and its colour), and the frame's creatures
    // (four texels each). The creatures' vertex array has no attributes, only the frame's indices:
    // a vertex's number is its creature's slot in the frame and its own number in the model.
    uint32_t creatureVertices_ = 0, creatureColours_ = 0, creatureTexture_ = 0, creatureVao_ = 0, creatureIbo_ = 0;
    int creatureRows_ = 0;                                               // the creature texture's
    int maxRows_ = 0;                                                    // the GL's largest texture's
    size_t creatureIboCapacity_ = 0;                                     // indices
    std::array<std::vector<uint32_t>, kCreatureLists> creatureIndices_;  // the frame's, by list
    std::array<size_t, kCreatureLists + 1> listOffset_{};                // each list's first index in the buffer
    std::vector<uint32_t> creatureData_;  // the frame's creatures, the creature texture's words
    std::array<GpuMesh, kTreeKinds> trees_, cards_;
    GpuMesh grass_, meadow_, stone_, flowers_, shadow_,
        stage_;  // patches of grass (a glade's are thicker), stones, flowers
    std::map<uint64_t, Chunk> chunks_;

    std::vector<Batch> batches_;  // reused every frame: one per mesh drawn
    size_t creatureFirst_ = 0;    // the batches drawn after the creatures, from here
    std::vector<Instance> staging_;

    // The camera: as the game's frames move it (the point it follows, its heading and its boom's
    // share of its length, following ClearBoom), as the frame before left it, and as drawn.
    Vec3 follow_{}, lastFollow_{};
    float cameraYaw_ = 0, lastYaw_ = 0;
    float boom_ = 1, lastBoom_ = 1;
    Vec3 eye_{}, target_{};
    bool haveCamera_ = false;
    bool cameraHadTiger_ = false;  // the camera has followed a tiger since it started
    float blend_ = 1;              // how far the display has come from the game's last frame to its next
    int64_t cameraFrame_ = -1;
    Mat4 viewProj_;
    int width_ = 1, height_ = 1;
    Stats stats_;
};

}  // namespace th::front
