#include "front/world_view.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "engine/hash.h"
#include "engine/terrain.h"
#include "front/gl.h"
#include "front/status_bar.h"
#include "front/world_shaders.h"

namespace th::front {

namespace {

using namespace world_shaders;

constexpr float kPi = 3.14159265f;
constexpr float kChunk = 64.0f;  // world units along a terrain chunk's side
constexpr float kFovY = 55.0f * kPi / 180.0f;
constexpr float kCell = 7.0f;   // world units along a cell of what grows: at most a tree and a patch of grass
constexpr int kPatchTufts = 6;  // grass tufts in a patch (a glade's have more)
// Creatures are drawn with fewer facets the farther they are: from these distances (world units
// from the camera), with these shares of the facets.
constexpr std::array<float, 3> kModelFrom = {0.0f, 15.0f, 28.0f};
constexpr std::array<float, 3> kModelDetail = {0.8f, 0.3f, 0.12f};
constexpr float kNearDetail = 40.0f;  // world units from the camera: small things beyond are drawn sparser
// How much shows of a creature, and of a tree, right in the way of the tiger.
constexpr float kSeenThrough = 0.3f, kTreeSeenThrough = 0.12f;
constexpr float kTigerLift = 1.4f;     // the camera looks at this height over the tiger's feet
constexpr float kShortestBoom = 0.6f;  // of the camera's boom, when trunks pull it in
const Color kSky{0.62f, 0.76f, 0.86f, 1};

// Clamps first, so a colour beyond 0 to 1 cannot wrap round; 0.5 becomes 127.5 and rounds to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The ground's colour: grass in its shades, drier on slopes, lighter in the glades.
Color GroundColour(float x, float z, float slope, bool glade) {
    const float n = HashUnit(CellHash(FloorToInt(x / 6), FloorToInt(z / 6), 5));
    const float m = HashUnit(CellHash(FloorToInt(x / 23), FloorToInt(z / 23), 9));
    Color c{0.25f + 0.08f * n, 0.42f + 0.1f * m, 0.16f + 0.04f * n, 1};
    if (glade) c = {c.r + 0.08f, c.g + 0.06f, c.b + 0.02f, 1};
    const float dry = std::clamp((slope - 0.12f) * 4.0f, 0.0f, 0.7f);
    return {c.r + (0.5f - c.r) * dry, c.g + (0.44f - c.g) * dry, c.b + (0.3f - c.b) * dry, 1};
}

}  // namespace

// Levels 0 and 1 are low, 2 and 3 medium, and anything from 4 up is high.
WorldView::Tier WorldView::TierOf(int level) { return level <= 1 ? Tier::Low : level <= 3 ? Tier::Medium : Tier::High; }

// The values are the draw distance, the shadows (0 none, 1 creatures, 2 trees as well), the share
// of the window's resolution and the share of grass tufts. High is returned after the switch, so
// every path gives a value.
WorldView::TierSettings WorldView::SettingsOf(Tier tier) {
    switch (tier) {
        case Tier::Low: return {110, 0, 0.6f, 0};
        case Tier::Medium: return {170, 1, 0.8f, 0.5f};
        case Tier::High: break;
    }
    return {240, 2, 1.0f, 1.0f};
}

WorldView::WorldView(std::shared_ptr<const Looks> looks) : looks_(std::move(looks)) {}

WorldView::~WorldView() {
    if (!shaders_[0].id) return;
    if (creatureVao_) glDeleteVertexArrays(1, &creatureVao_);
    if (creatureIbo_) glDeleteBuffers(1, &creatureIbo_);
    for (uint32_t* texture : {&creatureVertices_, &creatureColours_, &creatureTexture_})
        if (*texture) glDeleteTextures(1, texture);
    for (GpuMesh& m : trees_) Free(m);
    for (GpuMesh& m : cards_) Free(m);
    Free(grass_), Free(meadow_), Free(stone_), Free(flowers_), Free(shadow_), Free(stage_);
    if (stageFbo_) {
        glDeleteFramebuffers(1, &stageFbo_);
        glDeleteTextures(1, &stageColor_);
        glDeleteRenderbuffers(1, &stageDepth_);
    }
    for (auto& [key, chunk] : chunks_)
        for (GpuMesh& m : chunk.meshes) Free(m);
    glDeleteBuffers(1, &instanceVbo_);
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &fboColor_);
        glDeleteRenderbuffers(1, &fboDepth_);
    }
    for (const Shader& shader : shaders_)
        if (shader.id) glDeleteProgram(shader.id);
}

bool WorldView::Attach(bool es, std::string& error) {
    es_ = es;
    const std::string header =
        es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    // Three programs: the models that stand still (the ground, trees, props, shadows), whose
    // vertices and pixels cost least; the trees in the way, seen through; and the models that move
    // (creatures: legs, head, tail, the death pose, the fade), fetched from the creature textures.
    for (const Program program : {Program::Still, Program::SeenThrough, Program::Creatures}) {
        Shader& shader = shaders_[static_cast<size_t>(program)];
        const std::string define = std::string("#define ANIMATED ") + (program == Program::Creatures ? "1" : "0") +
                                   "\n#define FADES " + (program == Program::Still ? "0" : "1") +
                                   "\n#define ROW_BITS " + std::to_string(kRowBits) + "\n#define SLOT_BITS " +
                                   std::to_string(kSlotBits) + "\n";
        static constexpr const char* kAttributes[] = {"aPos",   "aNormalPart", "aColor",  "iPlace",
                                                      "iScale", "iTint",       "iMotion", "iTurn"};
        shader.id = BuildProgram(header + define + kVertex, header + define + kFragment, kAttributes, "world", error);
        if (!shader.id) return false;
        shader.uViewProj = glGetUniformLocation(shader.id, "uViewProj");
        shader.uCamRight = glGetUniformLocation(shader.id, "uCamRight");
        shader.uBillboard = glGetUniformLocation(shader.id, "uBillboard");
        shader.uShadow = glGetUniformLocation(shader.id, "uShadow");
        shader.uFogColor = glGetUniformLocation(shader.id, "uFogColor");
        shader.uFogRange = glGetUniformLocation(shader.id, "uFogRange");
        shader.uCamera = glGetUniformLocation(shader.id, "uCamera");
        shader.uSun = glGetUniformLocation(shader.id, "uSun");
        shader.uOutline = glGetUniformLocation(shader.id, "uOutline");
    }
    glGenBuffers(1, &instanceVbo_);
    if (!BuildCreatures(error)) return false;

    MeshBuilder m;
    for (int k = 0; k < kTreeKinds; ++k) {
        m.Clear();
        BuildTree(m, static_cast<TreeKind>(k));
        trees_[static_cast<size_t>(k)] = Upload(m);
        m.Clear();
        BuildTreeCard(m, static_cast<TreeKind>(k));
        cards_[static_cast<size_t>(k)] = Upload(m);
    }
    m.Clear(), BuildGrassPatch(m, kPatchTufts, kCell * 0.5f), grass_ = Upload(m);
    m.Clear(), BuildGrassPatch(m, kPatchTufts * 5 / 3, kCell * 0.5f), meadow_ = Upload(m);
    m.Clear(), BuildStone(m), stone_ = Upload(m);
    m.Clear(), BuildFlowerPatch(m, 2, kCell * 0.3f), flowers_ = Upload(m);
    m.Clear(), m.ShadowDisc(1.0f), shadow_ = Upload(m);
    // The menu's stage: a low round platform of weathered stone with a paler rim.
    m.Clear();
    m.Cylinder({0, -0.3f, 0}, {0, -0.04f, 0}, 1.0f, 1.0f, Color{0.36f, 0.33f, 0.3f, 1}, Part::Body, 32);
    m.Cylinder({0, -0.04f, 0}, {0, 0, 0}, 1.0f, 0.96f, Color{0.55f, 0.51f, 0.45f, 1}, Part::Body, 32);
    stage_ = Upload(m, false);

    // One batch per model, in drawing order; the shadows last.
    auto batch = [&](const GpuMesh* mesh, bool billboard = false, bool shadow = false,
                     Program program = Program::Still) {
        Batch b;
        b.mesh = mesh;
        b.program = program;
        b.billboard = billboard;
        b.shadow = shadow;
        b.instances.reserve(256);
        batches_.push_back(std::move(b));
    };
    for (const GpuMesh& t : trees_) batch(&t);
    for (const GpuMesh& c : cards_) batch(&c, true);
    batch(&grass_), batch(&stone_), batch(&flowers_), batch(&meadow_), batch(&grass_), batch(&meadow_);
    creatureFirst_ = batches_.size();  // the creatures between
    for (const GpuMesh& t : trees_)
        batch(&t, false, false, Program::SeenThrough);  // trees between the camera and the tiger
    batch(&shadow_, false, true);
    staging_.reserve(16384);
    return true;
}

WorldView::GpuMesh WorldView::Upload(const MeshBuilder& mesh, bool instanced) {
    GpuMesh g;
    g.count = static_cast<int32_t>(mesh.indices.size());
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, r)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // The instance attributes come from the shared instance buffer, pointed at per draw; a terrain
    // chunk takes them as constants.
    if (instanced) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (GLuint i = 3; i < 8; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribDivisor(i, 1);
        }
    }
    glBindVertexArray(0);
    return g;
}

void WorldView::Free(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    // Resetting the handles to zero makes a second Free of the same mesh do nothing.
    g = GpuMesh{};
}

bool WorldView::BuildCreatures(std::string& error) {
    // Every model at every level of detail: its vertices one after another in the textures, its
    // indices into its own vertices.
    std::vector<uint32_t> vertices;  // four words a vertex: the position's bits; the normal's bytes and the part
    std::vector<uint8_t> colours;    // four bytes a vertex
    MeshBuilder m;
    bool fits = true;
    auto add = [&](size_t far, const ModelRig& rig) {
        CreatureModel model;
        model.firstVertex = static_cast<uint32_t>(vertices.size() / 4);
        model.firstIndex = modelIndices_.size();
        model.indices = m.indices.size();
        model.rig = rig;
        fits = fits && m.vertices.size() <= (size_t{1} << kSlotBits);
        auto byte = [](int8_t b, int shift) { return static_cast<uint32_t>(static_cast<uint8_t>(b)) << shift; };
        for (const MeshVertex& v : m.vertices) {
            vertices.insert(vertices.end(),
                            {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z),
                             byte(v.nx, 0) | byte(v.ny, 8) | byte(v.nz, 16) | byte(v.part, 24)});
            colours.insert(colours.end(), {v.r, v.g, v.b, v.a});
        }
        for (const uint32_t i : m.indices) modelIndices_.push_back(static_cast<uint16_t>(i));
        creatureModels_[far].push_back(model);
        m.Clear();
    };
    // The models in the looks' numbering: the prey species, the coats, the unknown coat.
    const float tigerRadius = looks_->playerBodyRadius, rivalRadius = looks_->rivalBodyRadius;
    const auto& rivals = looks_->rivalCoats;
    // Every creature near the camera with all its facets, and farther away with few.
    for (size_t far = 0; far < kModelFrom.size(); ++far) {
        m.detail = kModelDetail[far];
        m.smallest = far == 0 ? 0.0f : far == 1 ? 0.05f : 0.2f;
        for (const Looks::Species& prey : looks_->prey) add(far, BuildPrey(m, prey.look, prey.name, prey.bodyRadius));
        for (const Looks::Coat& coat : looks_->coats) {
            const bool rival = std::find(rivals.begin(), rivals.end(), coat.material) != rivals.end();
            add(far, BuildTiger(m, coat.look, NameHash(coat.material), rival ? rivalRadius : tigerRadius, rival));
        }
        add(far, BuildTiger(m, CoatLook{{0.93f, 0.52f, 0.16f, 1}, {0.1f, 0.07f, 0.05f, 1}}, 1, tigerRadius));
    }
    if (!fits) {
        error = "world: a creature's model has more than " + std::to_string(1 << kSlotBits) + " vertices";
        return false;
    }

    // Whole rows of texels.
    const size_t row = size_t{1} << kRowBits;
    const size_t rows = std::max<size_t>(1, (vertices.size() / 4 + row - 1) / row);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxRows_);
    if (rows > static_cast<size_t>(maxRows_)) {
        error = "world: the creatures' models take " + std::to_string(rows) +
                " rows of vertices, the GL's textures at most " + std::to_string(maxRows_);
        return false;
    }
    vertices.resize(rows * row * 4, 0);
    colours.resize(rows * row * 4, 0);
    auto texture = [&](uint32_t& id, GLint format, GLenum layout, GLenum type, size_t height, const void* texels) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // an integer texture filters no other way
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, format, static_cast<GLsizei>(row), static_cast<GLsizei>(height), 0, layout, type,
                     texels);
    };
    // Units 1 to 3: unit 0 is the 2D renderer's.
    creatureRows_ = 4;  // 1,024 creatures; more rows when a frame has more
    glActiveTexture(GL_TEXTURE1);
    texture(creatureVertices_, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, rows, vertices.data());
    glActiveTexture(GL_TEXTURE2);
    texture(creatureColours_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rows, colours.data());
    glActiveTexture(GL_TEXTURE3);
    texture(creatureTexture_, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, static_cast<size_t>(creatureRows_),
            nullptr);
    glActiveTexture(GL_TEXTURE0);
    const Shader& shader = shaders_[static_cast<size_t>(Program::Creatures)];
    glUseProgram(shader.id);
    glUniform1i(glGetUniformLocation(shader.id, "uVertices"), 1);
    glUniform1i(glGetUniformLocation(shader.id, "uColours"), 2);
    glUniform1i(glGetUniformLocation(shader.id, "uCreatures"), 3);
    glUseProgram(0);

    // The creatures' vertex array: no attributes, the frame's indices.
    glGenVertexArrays(1, &creatureVao_);
    glBindVertexArray(creatureVao_);
    glGenBuffers(1, &creatureIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, creatureIbo_);
    glBindVertexArray(0);
    // Room for a thousand creatures about the tiger before the buffers grow.
    for (std::vector<uint32_t>& indices : creatureIndices_) indices.reserve(size_t{1} << 18);
    creatureData_.reserve(static_cast<size_t>(creatureRows_) * row * 4);
    return true;
}

// ---- terrain -------------------------------------------------------------------------------------

WorldView::Chunk& WorldView::ChunkAt(int terrainIndex, int cx, int cz) {
    const uint64_t key = (static_cast<uint64_t>(terrainIndex) << 40) |
                         (static_cast<uint64_t>(static_cast<uint32_t>(cx) & 0xfffff) << 20) |
                         (static_cast<uint64_t>(static_cast<uint32_t>(cz)) & 0xfffff);
    return chunks_[key];
}

const WorldView::GpuMesh& WorldView::ChunkMesh(const Terrain& terrain, int terrainIndex, int cx, int cz, int lod) {
    Chunk& chunk = ChunkAt(terrainIndex, cx, cz);
    GpuMesh& mesh = chunk.meshes[lod];
    if (chunk.built[lod]) return mesh;
    chunk.built[lod] = true;
    const Vec3 corner = terrain.GetPosition();
    const float step = 2.0f * static_cast<float>(1 << lod);
    const int n = static_cast<int>(kChunk / step);
    const float x0 = corner.x + static_cast<float>(cx) * kChunk, z0 = corner.z + static_cast<float>(cz) * kChunk;
    MeshBuilder m;
    m.vertices.reserve(static_cast<size_t>((n + 1) * (n + 1) + 4 * (n + 1) * 2));
    auto inGlade = [&](float x, float z) {
        for (const Terrain::Flat& f : terrain.Flats())
            if (x >= f.x0 && x <= f.x1 && z >= f.z0 && z <= f.z1) return true;
        return false;
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = std::min(x0 + static_cast<float>(i) * step, corner.x + terrain.size.x);
            const float z = std::min(z0 + static_cast<float>(j) * step, corner.z + terrain.size.z);
            const Vec3 normal = terrain.NormalAt(x, z);
            m.Add({x, terrain.HeightAt(x, z), z}, normal, GroundColour(x, z, 1 - normal.y, inGlade(x, z)), Part::Body);
        }
    const uint32_t row = static_cast<uint32_t>(n + 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i), b = a + 1, c = a + row,
                           d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    // Skirts hanging below the edges hide the cracks between chunks of different detail.
    const float drop = 2.5f * step;
    auto skirt = [&](uint32_t from, uint32_t stride, bool flip) {
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (uint32_t k = 0; k <= static_cast<uint32_t>(n); ++k) {
            MeshVertex v = m.vertices[from + k * stride];
            v.y -= drop;
            m.vertices.push_back(v);
        }
        for (uint32_t k = 0; k < static_cast<uint32_t>(n); ++k) {
            const uint32_t a = from + k * stride, b = from + (k + 1) * stride, c = base + k, d = base + k + 1;
            if (flip)
                m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            else
                m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    };
    skirt(0, 1, true);                                // near edge (z0)
    skirt(static_cast<uint32_t>(n) * row, 1, false);  // far edge
    skirt(0, row, false);                             // west edge
    skirt(static_cast<uint32_t>(n), row, true);       // east edge
    mesh = Upload(m, false);
    return mesh;
}

void WorldView::ScatterChunk(const Terrain& terrain, int cx, int cz, Scatter& s) {
    const Vec3 corner = terrain.GetPosition();
    const float x0 = corner.x + static_cast<float>(cx) * kChunk, z0 = corner.z + static_cast<float>(cz) * kChunk;
    const Vec3 start = looks_->land.playerStart;
    auto inGlade = [&](float x, float z) {
        for (const Terrain::Flat& f : terrain.Flats())
            if (x >= f.x0 && x <= f.x1 && z >= f.z0 && z <= f.z1) return true;
        return false;
    };
    const int cells = static_cast<int>(kChunk / kCell);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int32_t gx = FloorToInt(x0 / kCell) + i, gz = FloorToInt(z0 / kCell) + j;
            const uint32_t h = CellHash(gx, gz, 7);
            const float x = (static_cast<float>(gx) + 0.15f + 0.7f * HashUnit(h)) * kCell;
            const float z = (static_cast<float>(gz) + 0.15f + 0.7f * HashUnit(h >> 16)) * kCell;
            if (x < corner.x || z < corner.z || x > corner.x + terrain.size.x || z > corner.z + terrain.size.z)
                continue;
            const float dx = x - start.x, dz = z - start.z;
            const float roll = HashUnit(CellHash(gx, gz, 11));
            const bool glade = inGlade(x, z);
            const float trees = dx * dx + dz * dz < 14 * 14 ? 0.0f : glade ? 0.14f : 0.55f;
            const float yaw = HashUnit(CellHash(gx, gz, 13)) * 2 * kPi;
            if (roll < trees) {
                const uint8_t kind = HashUnit(CellHash(gx, gz, 17)) < 0.55f ? 0 : 1;
                const float scale = (kind == 0 ? 11.0f : 9.0f) * (0.75f + 0.5f * HashUnit(CellHash(gx, gz, 19)));
                s.items.push_back({x, terrain.HeightAt(x, z), z, yaw, scale, 0, 0, kind});
            }
            // A patch of grass in every cell (a thicker one in the glades), a stone in some and
            // flowers in others (more in the glades). A patch leans with the ground under it.
            const Vec3 normal = terrain.NormalAt(x, z);
            const float sx = normal.y > 0.2f ? -normal.x / normal.y : 0,
                        sz = normal.y > 0.2f ? -normal.z / normal.y : 0;
            const float cx = (static_cast<float>(gx) + 0.5f) * kCell, cz = (static_cast<float>(gz) + 0.5f) * kCell;
            s.items.push_back(
                {cx, terrain.HeightAt(cx, cz), cz, yaw, 1.0f, sx, sz, static_cast<uint8_t>(glade ? 5 : 2)});
            const uint32_t p = CellHash(gx, gz, 23);
            if (HashUnit(p) < (glade ? 0.12f : 0.22f)) {
                const float px = (static_cast<float>(gx) + 0.1f + 0.8f * HashUnit(p >> 16)) * kCell;
                const float pz = (static_cast<float>(gz) + 0.1f + 0.8f * HashUnit(CellHash(gx, gz, 31))) * kCell;
                s.items.push_back({px, terrain.HeightAt(px, pz), pz, HashUnit(p >> 8) * 2 * kPi,
                                   0.8f + 0.9f * HashUnit(p >> 4), 0, 0, 3});
            }
            const uint32_t f = CellHash(gx, gz, 29);
            if (HashUnit(f) < (glade ? 0.4f : 0.2f)) {
                const float fx = (static_cast<float>(gx) + 0.25f + 0.5f * HashUnit(f >> 16)) * kCell;
                const float fz = (static_cast<float>(gz) + 0.25f + 0.5f * HashUnit(CellHash(gx, gz, 37))) * kCell;
                s.items.push_back({fx, terrain.HeightAt(fx, fz), fz, HashUnit(f >> 8) * 2 * kPi, 1.0f, sx, sz, 4});
            }
        }
}

// ---- the camera ------------------------------------------------------------------------------------

namespace {
// The turn from heading `from` to `to` (radians) the shorter way round.
float ShorterTurn(float from, float to) {
    float d = to - from;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    return d;
}
// The end of the camera's boom: behind the point it looks at, facing `yaw`, and up.
Vec3 BoomEnd(Vec3 at, float yaw) {
    constexpr float kBack = 9.5f, kUp = 4.2f;
    return Vec3{at.x - std::sin(yaw) * kBack, at.y + kUp, at.z - std::cos(yaw) * kBack};
}
}  // namespace

void WorldView::AdvanceCamera(const Engine& engine) {
    const HuntSnapshot* snap = hunt::Snapshot(engine);
    const SnapshotCreature* tiger = snap ? snap->Player() : nullptr;
    Vec3 focus = tiger ? tiger->position : (haveCamera_ ? follow_ : looks_->land.playerStart);
    const float heading = tiger ? tiger->heading * kPi / 180.0f : cameraYaw_;
    focus.y += kTigerLift;
    const int64_t frame = engine.FrameCount();
    // The camera moves with the game's frames: a frame drawn again is the same picture. The last
    // frame's camera is kept: the picture shows the camera between the two, as far as the display
    // has come between the game's frames (as the creatures are shown).
    // The camera starts behind the tiger the first time there is one (it may come a few frames
    // after the hunt's first: until then the camera stands where the tiger will start).
    const bool first = !haveCamera_ || (tiger && !cameraHadTiger_);
    cameraHadTiger_ = cameraHadTiger_ || tiger;
    int steps = first ? 0 : static_cast<int>(std::min<int64_t>(std::max<int64_t>(frame - cameraFrame_, 0), 240));
    if (first) {
        cameraYaw_ = heading;
        follow_ = focus;
    }
    for (int i = 0; i < steps; ++i) {
        if (i + 1 == steps) {
            lastFollow_ = follow_;
            lastYaw_ = cameraYaw_;
        }
        cameraYaw_ += ShorterTurn(cameraYaw_, heading) * 0.045f;
        follow_ = follow_ + (focus - follow_) * 0.2f;
    }
    if (steps == 240) follow_ = focus;  // a long jump (a script's advance): no slow catching up
    cameraFrame_ = frame;
    haveCamera_ = true;
    // The boom pulls in quickly when a trunk comes between, and lets out slowly once clear.
    const float clear = ClearBoom(engine, follow_, BoomEnd(follow_, cameraYaw_));
    for (int i = 0; i < steps; ++i) {
        if (i + 1 == steps) lastBoom_ = boom_;
        boom_ += (clear - boom_) * (clear < boom_ ? 0.3f : 0.04f);
    }
    if (first || steps == 240) {
        boom_ = clear;
        lastFollow_ = follow_;
        lastYaw_ = cameraYaw_;
        lastBoom_ = boom_;
    }
}

void WorldView::UpdateCamera(const Engine& engine) {
    AdvanceCamera(engine);
    // The camera drawn: between the last frame's and this one's.
    target_ = lastFollow_ + (follow_ - lastFollow_) * blend_;
    const float yaw = lastYaw_ + ShorterTurn(lastYaw_, cameraYaw_) * blend_;
    const float boom = lastBoom_ + (boom_ - lastBoom_) * blend_;
    const Vec3 full = BoomEnd(target_, yaw);
    Vec3 eye = target_ + (full - target_) * boom;
    // Never inside the ground, and the ground never between the camera and the tiger: where a rise
    // would cut the line of sight, the camera goes up over it.
    eye.y = std::max(eye.y, engine.GroundHeight(eye.x, eye.z) + 1.5f);
    for (const float t : {0.25f, 0.5f, 0.75f}) {
        const float x = target_.x + (eye.x - target_.x) * t, z = target_.z + (eye.z - target_.z) * t;
        const float need = engine.GroundHeight(x, z) + 0.6f;  // the line at this point must clear it
        if (target_.y + (eye.y - target_.y) * t < need) eye.y = target_.y + (need - target_.y) / t;
    }
    eye_ = eye;
}

float WorldView::ClearBoom(const Engine& engine, Vec3 target, Vec3 eye) {
    const float dx = eye.x - target.x, dz = eye.z - target.z;
    const float length2 = std::max(1e-3f, dx * dx + dz * dz), length = std::sqrt(length2);
    float share = 1;
    for (size_t index = 0; index < engine.Terrains().size(); ++index) {
        const Terrain& t = *engine.Terrains()[index];
        const Vec3 c = t.GetPosition();
        const int nx = CeilToInt(t.size.x / kChunk), nz = CeilToInt(t.size.z / kChunk);
        const float reach = length + 2;
        const int i0 = std::max(0, FloorToInt((target.x - reach - c.x) / kChunk));
        const int i1 = std::min(nx - 1, FloorToInt((target.x + reach - c.x) / kChunk));
        const int j0 = std::max(0, FloorToInt((target.z - reach - c.z) / kChunk));
        const int j1 = std::min(nz - 1, FloorToInt((target.z + reach - c.z) / kChunk));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                Chunk& chunk = ChunkAt(static_cast<int>(index), i, j);
                if (!chunk.scattered) {
                    ScatterChunk(t, i, j, chunk.scatter);
                    chunk.scattered = true;
                }
                for (const Scatter::Item& item : chunk.scatter.items) {
                    if (item.kind >= kTreeKinds) continue;
                    // A trunk at the camera's end of the boom (it and a margin) ends the boom before
                    // it; one nearer the tiger is seen through instead, the view kept wide.
                    const float along = ((item.x - target.x) * dx + (item.z - target.z) * dz) / length2;
                    if (along <= kShortestBoom || along > 1.05f) continue;
                    const float px = target.x + dx * along - item.x, pz = target.z + dz * along - item.z;
                    const float trunk = item.scale * 0.06f + 0.5f;
                    if (px * px + pz * pz >= trunk * trunk) continue;
                    share = std::min(share, std::max(kShortestBoom, along - trunk / length));
                }
            }
    }
    return share;
}

void WorldView::SetView(const Mat4& proj, const Mat4& view, float fogFrom, float fogTo, Color fog) {
    viewProj_ = proj * view;
    const Vec3 forward = Normalized(target_ - eye_);
    const Vec3 right = Normalized(Cross(forward, {0, 1, 0}));
    const Vec3 sun = Normalized({0.45f, 0.8f, 0.35f});
    for (const Shader& shader : shaders_) {
        glUseProgram(shader.id);
        glUniformMatrix4fv(shader.uViewProj, 1, GL_FALSE, viewProj_.m);
        glUniform3f(shader.uCamRight, right.x, right.y, right.z);
        glUniform3f(shader.uCamera, eye_.x, eye_.y, eye_.z);
        glUniform3f(shader.uSun, sun.x, sun.y, sun.z);
        glUniform3f(shader.uFogColor, fog.r, fog.g, fog.b);
        glUniform2f(shader.uFogRange, fogFrom, fogTo);
        glUniform1f(shader.uBillboard, 0);
        glUniform1f(shader.uShadow, 0);
        glUniform1f(shader.uOutline, 0);
    }
    current_ = 0;
    Use(Program::Still);
}

uint32_t WorldView::DrawStage(int model, float yaw, int width, int height) {
    if (model < 0 || static_cast<size_t>(model) >= creatureModels_[0].size() || width <= 0 || height <= 0) return 0;
    if (!stageFbo_) {
        glGenFramebuffers(1, &stageFbo_);
        glGenTextures(1, &stageColor_);
        glGenRenderbuffers(1, &stageDepth_);
    }
    if (width != stageW_ || height != stageH_) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, stageColor_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, stageDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, stageFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, stageColor_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stageDepth_);
        stageW_ = width;
        stageH_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, stageFbo_);
    glViewport(0, 0, width, height);
    const Color mist{0.2f, 0.3f, 0.26f, 1};
    glClearColor(mist.r, mist.g, mist.b, 1);
    glClearDepthf(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    // The camera frames the creature a little from above, the forest behind it in the mist.
    const CreatureModel& creature = creatureModels_[0][static_cast<size_t>(model)];
    const float size = std::max(creature.rig.length, creature.rig.height * 1.6f);
    target_ = {0, creature.rig.height * 0.5f, 0};
    eye_ = {0, creature.rig.height * 0.5f + size * 0.55f, size * 2.7f};
    const Mat4 proj =
        Mat4::Perspective(kFovY * 0.8f, static_cast<float>(width) / static_cast<float>(height), 0.1f, size * 30);
    SetView(proj, Mat4::LookAt(eye_, target_, {0, 1, 0}), size * 3, size * 14, mist);

    // The forest behind: trees in a crescent, farther ones misty.
    for (int i = 0; i < 7; ++i) {
        const float a = (static_cast<float>(i) - 3.0f) * 0.42f;
        const float d = size * (3.2f + 0.9f * static_cast<float>(i % 3));
        const float s = size * (2.2f + 0.5f * static_cast<float>((i * 5) % 3));
        Put(batches_[static_cast<size_t>(i % kTreeKinds)], {std::sin(a) * d, 0, -std::cos(a) * d}, a * 3, {s, s, s},
            Color{1, 1, 1, 1});
    }
    // The stage, and the creature on it, turning.
    const float radius = creature.rig.length * 0.75f;
    Use(Program::Still);
    glVertexAttrib4f(3, 0, 0, 0, 0);
    glVertexAttrib4f(4, radius, 1, radius, 0);
    glVertexAttrib4f(5, 1, 1, 1, 1);
    glVertexAttrib4f(6, 0, 0, 0, 1);
    glVertexAttrib2f(7, 1, 0);
    glBindVertexArray(stage_.vao);
    glDrawElements(GL_TRIANGLES, stage_.count, GL_UNSIGNED_INT, nullptr);
    PutCreature(kNearList, creature, {0, 0, 0}, yaw, 1, Color{1, 1, 1, 1}, 0, 0, 0, 0, 1);
    Upload();
    UploadCreatures();
    for (int k = 0; k < kTreeKinds; ++k) Flush(batches_[static_cast<size_t>(k)]);
    DrawCreatureList(kNearList);

    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    haveCamera_ = false;  // the hunt's camera starts afresh
    cameraHadTiger_ = false;
    return stageColor_;
}

bool WorldView::ToScreen(Vec3 p, Vec2& screen) const {
    float c[4];
    viewProj_.Apply(p, c);
    if (c[3] <= 0.01f) return false;
    screen = {(c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width_),
              (0.5f - c[1] / c[3] * 0.5f) * static_cast<float>(height_)};
    return true;
}

void WorldView::Put(Batch& batch, Vec3 at, float yaw, Vec3 scale, Color tint, float phase, float walk, float attack,
                    float dead, float fade) {
    batch.instances.push_back({at.x, at.y, at.z, yaw, scale.x, scale.y, scale.z, phase, Byte(tint.r), Byte(tint.g),
                               Byte(tint.b), Byte(tint.a), walk, attack, dead, fade, std::cos(yaw), std::sin(yaw)});
}

bool WorldView::PutCreature(size_t list, const CreatureModel& model, Vec3 at, float yaw, float size, Color tint,
                            float phase, float walk, float attack, float dead, float fade) {
    const size_t slot = creatureData_.size() / (kCreatureTexels * 4);
    const size_t perRow = (size_t{1} << kRowBits) / kCreatureTexels;
    // Past what can be drawn: a vertex's number is a signed int in the shader, and the texture has
    // its largest size.
    if (slot >= (size_t{1} << (31 - kSlotBits)) || slot >= static_cast<size_t>(maxRows_) * perRow) return false;
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const uint32_t rgba = static_cast<uint32_t>(Byte(tint.r)) | static_cast<uint32_t>(Byte(tint.g)) << 8 |
                          static_cast<uint32_t>(Byte(tint.b)) << 16 | static_cast<uint32_t>(Byte(tint.a)) << 24;
    creatureData_.insert(creatureData_.end(),
                         {bits(at.x), bits(at.y), bits(at.z), bits(phase),                        //
                          bits(std::cos(yaw)), bits(std::sin(yaw)), bits(walk), bits(attack),     //
                          bits(dead), bits(fade), bits(model.rig.legTop), bits(model.rig.lunge),  //
                          model.firstVertex, rgba, bits(size), bits(model.rig.height)});
    // Its model's triangles, numbered for this creature's slot.
    std::vector<uint32_t>& indices = creatureIndices_[list];
    const uint32_t base = static_cast<uint32_t>(slot) << kSlotBits;
    const size_t first = indices.size();
    indices.resize(first + model.indices);
    const uint16_t* from = modelIndices_.data() + model.firstIndex;
    uint32_t* to = indices.data() + first;
    for (size_t i = 0; i < model.indices; ++i) to[i] = base | from[i];
    return true;
}

void WorldView::UploadCreatures() {
    listOffset_.fill(0);
    if (creatureData_.empty()) return;
    // The frame's creatures into their texture, in whole rows.
    const size_t row = size_t{1} << kRowBits;
    const size_t rows = (creatureData_.size() / 4 + row - 1) / row;
    creatureData_.resize(rows * row * 4, 0);
    // The creatures' textures on their program's units 1 to 3 (unit 0 is left to the 2D renderer).
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, creatureVertices_);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, creatureColours_);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, creatureTexture_);
    if (rows > static_cast<size_t>(creatureRows_)) {
        while (static_cast<size_t>(creatureRows_) < rows) creatureRows_ *= 2;
        creatureRows_ = std::min(creatureRows_, maxRows_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, static_cast<GLsizei>(row), creatureRows_, 0, GL_RGBA_INTEGER,
                     GL_UNSIGNED_INT, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(row), static_cast<GLsizei>(rows), GL_RGBA_INTEGER,
                    GL_UNSIGNED_INT, creatureData_.data());
    glActiveTexture(GL_TEXTURE0);
    creatureData_.clear();

    // Their indices, every list's one after another, in a fresh store of the buffer (the driver
    // hands back one the last frame is done with).
    glBindVertexArray(creatureVao_);
    size_t total = 0;
    for (size_t list = 0; list < kCreatureLists; ++list) {
        listOffset_[list] = total;
        total += creatureIndices_[list].size();
    }
    listOffset_[kCreatureLists] = total;
    if (total > creatureIboCapacity_) creatureIboCapacity_ = total + total / 4;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(creatureIboCapacity_ * sizeof(uint32_t)), nullptr,
                 GL_STREAM_DRAW);
    for (size_t list = 0; list < kCreatureLists; ++list) {
        std::vector<uint32_t>& indices = creatureIndices_[list];
        if (!indices.empty())
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(listOffset_[list] * sizeof(uint32_t)),
                            static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data());
        indices.clear();
    }
}

void WorldView::DrawCreatureList(size_t list) {
    const size_t count = listOffset_[list + 1] - listOffset_[list];
    if (count == 0) return;
    // Every species and coat of the list in one call.
    Use(Program::Creatures);
    glBindVertexArray(creatureVao_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(listOffset_[list] * sizeof(uint32_t)));
    ++stats_.drawCalls;
    ++stats_.creatureCalls;
    stats_.triangles += static_cast<int64_t>(count / 3);
}

void WorldView::DrawSeenThrough() {
    const bool creatures = listOffset_[kThroughList + 1] > listOffset_[kThroughList];
    bool trees = false;
    for (size_t b = creatureFirst_; b + 1 < batches_.size(); ++b) trees = trees || !batches_[b].instances.empty();
    if (!creatures && !trees) return;
    // First their depth alone, then their colour where that depth is theirs: each shows its
    // nearest surface once, blended over what stands behind it, with no sorting.
    for (const bool colour : {false, true}) {
        glColorMask(colour, colour, colour, colour);
        glDepthMask(colour ? GL_FALSE : GL_TRUE);
        if (colour) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        }
        DrawCreatureList(kThroughList);
        for (size_t b = creatureFirst_; b + 1 < batches_.size(); ++b) Flush(batches_[b], !colour);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

float WorldView::SightFade(float x, float z, float radius, bool between, float least) const {
    const float sightX = target_.x - eye_.x, sightZ = target_.z - eye_.z;
    const float sight2 = std::max(1e-3f, sightX * sightX + sightZ * sightZ);
    const float along = ((x - eye_.x) * sightX + (z - eye_.z) * sightZ) / sight2;
    if (between && (along <= 0 || along >= 1 - radius / std::sqrt(sight2)))
        return 1;  // behind the camera, by the tiger or past it
    const float t = std::clamp(along, 0.0f, 1.0f);
    const float px = eye_.x + sightX * t - x, pz = eye_.z + sightZ * t - z;
    const float d = std::sqrt(px * px + pz * pz);
    // Smoothly: the fade follows the distance from the line, which moves as smoothly as they do.
    const float k = std::clamp((d - radius) / 1.5f, 0.0f, 1.0f);
    return least + (1 - least) * k * k * (3 - 2 * k);
}

// Switches programs only when needed. current_ is a guess at the GL's state, valid only inside
// Draw, which resets it because other code changes programs in between.
const WorldView::Shader& WorldView::Use(Program program) {
    const Shader& shader = shaders_[static_cast<size_t>(program)];
    if (current_ != shader.id) {
        glUseProgram(shader.id);
        current_ = shader.id;
    }
    return shader;
}

void WorldView::Upload() {
    // Every batch's instances in one buffer, written once a frame: a buffer rewritten between
    // draws that still read it would make the driver finish them first.
    staging_.clear();
    for (Batch& batch : batches_) {
        batch.first = staging_.size();
        staging_.insert(staging_.end(), batch.instances.begin(), batch.instances.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (staging_.size() > instanceCapacity_) {
        instanceCapacity_ = std::max(staging_.capacity(), staging_.size());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    } else {
        // A fresh store of the same size (the driver hands back one the last frame is done with).
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (!staging_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging_.size() * sizeof(Instance)),
                        staging_.data());
}

void WorldView::Flush(Batch& batch, bool keep) {
    const GLsizei instances = static_cast<GLsizei>(batch.instances.size());
    if (!keep) batch.instances.clear();
    if (instances == 0 || !batch.mesh || !batch.mesh->vao) return;
    glBindVertexArray(batch.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(Instance);
    const size_t base = batch.first * sizeof(Instance);
    auto at = [base](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, x)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, sx)));
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Instance, r)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, walk)));
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, cosYaw)));
    const Shader& shader = Use(batch.program);
    glUniform1f(shader.uBillboard, batch.billboard ? 1.0f : 0.0f);
    glUniform1f(shader.uShadow, batch.shadow ? 1.0f : 0.0f);
    ++stats_.drawCalls;
    const int32_t count = static_cast<int32_t>(static_cast<float>(batch.mesh->count / 3) * batch.share) * 3;
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, instances);
    stats_.triangles += static_cast<int64_t>(count / 3) * static_cast<int64_t>(instances);
}

// ---- a frame -------------------------------------------------------------------------------------------

void WorldView::Draw(const Engine& engine, int width, int height) {
    stats_ = Stats{};
    const Tier tier = TierOf(engine.QualityLevel());
    const TierSettings quality = SettingsOf(tier);
    stats_.tier = tier;
    UpdateCamera(engine);

    // The terrain under the tiger gives the detail settings the game tunes.
    const Terrain* home = nullptr;
    for (const Terrain* t : engine.Terrains()) {
        const Vec3 c = t->GetPosition();
        if (!home && target_.x >= c.x && target_.z >= c.z && target_.x <= c.x + t->size.x &&
            target_.z <= c.z + t->size.z)
            home = t;
    }
    const float billboardDistance = home ? home->treeBillboardDistance : 50;
    const float detailDistance = home ? home->detailObjectDistance : 80;
    const float pixelError = std::max(1.0f, home ? home->heightmapPixelError : 5);
    stats_.billboardDistance = billboardDistance;
    stats_.detailDistance = detailDistance;
    stats_.pixelError = pixelError;
    const float far = quality.drawDistance;

    // Where the world is drawn: the window, or a smaller buffer scaled up onto it.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width_) * quality.renderScale)));
    const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height_) * quality.renderScale)));
    const bool scaled = rw != width_ || rh != height_;
    stats_.renderWidth = rw;
    stats_.renderHeight = rh;
    if (scaled && (rw != fboW_ || rh != fboH_)) {
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenRenderbuffers(1, &fboColor_);
            glGenRenderbuffers(1, &fboDepth_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, fboColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, rw, rh);
        glBindRenderbuffer(GL_RENDERBUFFER, fboDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rw, rh);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fboColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth_);
        fboW_ = rw;
        fboH_ = rh;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? fbo_ : 0);
    glViewport(0, 0, rw, rh);
    glClearColor(kSky.r, kSky.g, kSky.b, 1);
    glClearDepthf(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // the models are closed but their windings are not all one way
    glDisable(GL_BLEND);

    const Mat4 proj =
        Mat4::Perspective(kFovY, static_cast<float>(width_) / static_cast<float>(height_), 0.3f, far + 40);
    SetView(proj, Mat4::LookAt(eye_, target_, {0, 1, 0}), far * 0.45f, far, kSky);
    const Vec3 forward = Normalized(target_ - eye_);
    // A terrain chunk's instance: where it stands, unturned, untinted.
    glVertexAttrib4f(3, 0, 0, 0, 0);
    glVertexAttrib4f(4, 1, 1, 1, 0);
    glVertexAttrib4f(5, 1, 1, 1, 1);
    glVertexAttrib4f(6, 0, 0, 0, 1);
    glVertexAttrib2f(7, 1, 0);

    // In front of the camera within the draw distance (a point's chunk, loosely).
    const float cosHalf = std::cos(kFovY * 0.5f * static_cast<float>(width_) / static_cast<float>(height_) + 0.35f);
    auto visible = [&](float x, float z, float radius) {
        const float dx = x - eye_.x, dz = z - eye_.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d - radius > far) return false;
        if (d < radius + 4) return true;
        const float fl = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        if (fl < 1e-3f) return true;
        return (dx * forward.x + dz * forward.z) / (d * fl) > cosHalf - radius / d;
    };
    // The tree kinds' batches, then cards, grass, stones, flowers; creatures; shadows.
    Batch* treeBatch[kTreeKinds] = {&batches_[0], &batches_[1]};
    Batch* cardBatch[kTreeKinds] = {&batches_[2], &batches_[3]};
    Batch& grassBatch = batches_[4];
    Batch& stoneBatch = batches_[5];
    Batch& flowerBatch = batches_[6];
    Batch& meadowBatch = batches_[7];
    Batch& farGrassBatch = batches_[8];
    Batch& farMeadowBatch = batches_[9];
    grassBatch.share = meadowBatch.share = quality.grass;
    farGrassBatch.share = farMeadowBatch.share = quality.grass * (1.0f / 6.0f);
    Batch& shadowBatch = batches_.back();
    Batch* throughBatch[kTreeKinds] = {&batches_[batches_.size() - 1 - kTreeKinds],
                                       &batches_[batches_.size() - kTreeKinds]};
    const float focalPixels = static_cast<float>(rh) * 0.5f / std::tan(kFovY * 0.5f);

    for (size_t terrainIndex = 0; terrainIndex < engine.Terrains().size(); ++terrainIndex) {
        const Terrain& t = *engine.Terrains()[terrainIndex];
        const int index = static_cast<int>(terrainIndex);
        const Vec3 c = t.GetPosition();
        const int nx = CeilToInt(t.size.x / kChunk), nz = CeilToInt(t.size.z / kChunk);
        const int i0 = std::max(0, FloorToInt((eye_.x - far - c.x) / kChunk));
        const int i1 = std::min(nx - 1, FloorToInt((eye_.x + far - c.x) / kChunk));
        const int j0 = std::max(0, FloorToInt((eye_.z - far - c.z) / kChunk));
        const int j1 = std::min(nz - 1, FloorToInt((eye_.z + far - c.z) / kChunk));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const float mx = c.x + (static_cast<float>(i) + 0.5f) * kChunk,
                            mz = c.z + (static_cast<float>(j) + 0.5f) * kChunk;
                if (!visible(mx, mz, kChunk * 0.71f)) continue;
                const float d = std::max(
                    1.0f, std::sqrt((mx - eye_.x) * (mx - eye_.x) + (mz - eye_.z) * (mz - eye_.z)) - kChunk * 0.71f);
                // The coarsest mesh whose error stays within the terrain's pixel error on screen.
                int lod = 0;
                while (lod < 3 && (2.0f * static_cast<float>(2 << lod)) * 0.12f / d * focalPixels <= pixelError) ++lod;
                const GpuMesh& mesh = ChunkMesh(t, index, i, j, lod);
                glBindVertexArray(mesh.vao);
                glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
                ++stats_.drawCalls;
                stats_.triangles += mesh.count / 3;
                ++stats_.chunks;
                // What grows there.
                Chunk& chunk = ChunkAt(index, i, j);
                if (!chunk.scattered) {
                    ScatterChunk(t, i, j, chunk.scatter);
                    chunk.scattered = true;
                }
                for (const Scatter::Item& item : chunk.scatter.items) {
                    const float dx = item.x - eye_.x, dz = item.z - eye_.z;
                    const float dd = dx * dx + dz * dz;
                    if (item.kind < kTreeKinds) {
                        if (dd > far * far || !visible(item.x, item.z, item.scale * 0.4f)) continue;
                        const bool near = dd <= billboardDistance * billboardDistance;
                        const Vec3 at{item.x, item.y, item.z};
                        const float s = item.scale;
                        // A tree in the way of the tiger (its crown, and half a tiger) is seen
                        // through, the more the nearer it stands to the line of sight.
                        // One the camera stands in or next to all but vanishes.
                        float through =
                            near ? SightFade(item.x, item.z, s * 0.32f + 1.0f, false, kTreeSeenThrough) : 1.0f;
                        if (near) {
                            const float k =
                                std::clamp((std::sqrt(dd) - s * 0.32f) / 6.0f, 0.0f, 1.0f);  // from its crown's edge
                            through =
                                std::min(through, kTreeSeenThrough + (1 - kTreeSeenThrough) * k * k * (3 - 2 * k));
                        }
                        if (through < 0.999f) {
                            Put(*throughBatch[item.kind], at, item.yaw, {s, s, s}, Color{1, 1, 1, 1}, 0, 0, 0, 0,
                                through);
                            ++stats_.trees;
                        } else if (near) {
                            Put(*treeBatch[item.kind], at, item.yaw, {s, s, s}, Color{1, 1, 1, 1});
                            ++stats_.trees;
                        } else {
                            Put(*cardBatch[item.kind], at, 0, {s, s, s}, Color{1, 1, 1, 1});
                            ++stats_.cards;
                        }
                        if (quality.shadows >= 2 && dd < 80 * 80)  // as faint as the tree is seen
                            Put(shadowBatch, {item.x + 1.2f, item.y + 0.12f, item.z + 0.8f}, 0,
                                {s * 0.32f, 1, s * 0.32f}, Color{1, 1, 1, 1}, 0, 0, 0, 0, through);
                        continue;
                    }
                    if (dd > detailDistance * detailDistance || !visible(item.x, item.z, kCell * 0.7f)) continue;
                    const Vec3 at{item.x, item.y, item.z};
                    const Vec3 size{item.scale, item.scale, item.scale};
                    const bool near = dd <= kNearDetail * kNearDetail;
                    if (item.kind == 2 || item.kind == 5) {
                        // Grass thins with the quality, and with the distance beyond the near
                        // detail: the same patches, fewer of their tufts.
                        if (quality.grass <= 0) continue;
                        Batch& patch = item.kind == 5 ? (near ? meadowBatch : farMeadowBatch)
                                                      : (near ? grassBatch : farGrassBatch);
                        Put(patch, at, item.yaw, size, Color{1, 1, 1, 1}, 0, item.slopeX, item.slopeZ);
                        stats_.props += static_cast<int>(
                            static_cast<float>(item.kind == 5 ? kPatchTufts * 5 / 3 : kPatchTufts) * patch.share);
                    } else {
                        if (!near && (CellHash(TruncToInt(item.x * 4), TruncToInt(item.z * 4), 41) & 3u)) continue;
                        Put(item.kind == 3 ? stoneBatch : flowerBatch, at, item.yaw, size, Color{1, 1, 1, 1}, 0,
                            item.slopeX, item.slopeZ);
                        stats_.props += item.kind == 3 ? 1 : 2;
                    }
                }
            }
    }

    // The creatures, as the hunt's last frame left them.
    bool closeBy = false;  // a creature stands close enough to the tiger to hide some of it
    if (const HuntSnapshot* snap = hunt::Snapshot(engine))
        for (const SnapshotCreature& c : snap->creatures) {
            if (const SnapshotCreature* tiger = snap->Player(); tiger && !c.Player() && !closeBy) {
                const float dx = c.position.x - tiger->position.x, dz = c.position.z - tiger->position.z;
                const float near = c.radius + tiger->radius + 3.0f;
                closeBy = dx * dx + dz * dz < near * near;
            }
            if (!visible(c.position.x, c.position.z, 3) || c.model < 0 || c.model >= looks_->ModelCount()) continue;
            const bool dead = c.Dead();
            const Vec3 at = c.Shown(blend_);  // along its last step, as far as the display has come
            // Fewer facets the farther it is.
            const float ex = at.x - eye_.x, ez = at.z - eye_.z;
            size_t far = 0;
            while (far + 1 < kModelFrom.size() && ex * ex + ez * ez > kModelFrom[far + 1] * kModelFrom[far + 1]) ++far;
            const CreatureModel& model = creatureModels_[far][static_cast<size_t>(c.model)];
            // The legs follow the ground they cover; the death pose comes in over half a second.
            const float stride = std::max(0.5f, model.rig.length * 0.9f);
            const float phase = std::fmod(c.ShownWalked(blend_) / stride * 2 * kPi, 2 * kPi * 64);
            // Up to 1 a walk; beyond, as fast as it flees or charges, a run.
            const float walk = dead ? 0 : std::clamp(c.speed / 2.5f, 0.0f, 2.2f);
            const float fall = dead ? std::min(1.0f, c.deadFor * 2) : 0;
            const float yaw = c.ShownHeading(blend_) * kPi / 180.0f;
            // A creature between the camera and the tiger is seen through; so is a body fading away.
            const float fade =
                c.Player() ? 1.0f : std::min(c.fade, SightFade(at.x, at.z, c.radius * 1.2f + 0.4f, true, kSeenThrough));
            const size_t list = c.Player() && !dead ? kTigerList : fade < 0.999f ? kThroughList : far;
            if (!PutCreature(list, model, at, yaw, 1, Color{1, 1, 1, 1}, phase, walk, dead ? 0 : c.attack, fall, fade))
                break;
            ++stats_.creatures;
            if (quality.shadows >= 1 && !dead && far + 1 < kModelFrom.size()) {  // none under the distant ones
                const float r = std::max(0.5f, c.radius * 1.4f);
                Put(shadowBatch, {at.x, at.y + 0.06f, at.z}, yaw, {r * 0.8f, 1, r * 1.3f}, Color{1, 1, 1, 1});
            }
        }

    Upload();
    UploadCreatures();
    for (size_t b = 0; b < creatureFirst_; ++b) Flush(batches_[b]);
    for (const size_t list : {kNearList, kMidList, kFarList}) DrawCreatureList(list);
    // The tiger's outline where something hides it: drawn before the tiger, only where the depth is
    // nearer than its own, then the tiger over it wherever it shows. Only when something may hide
    // it: what is seen through stands in the way, or a creature stands close by.
    bool mayHide = closeBy || listOffset_[kThroughList + 1] > listOffset_[kThroughList];
    for (size_t b = creatureFirst_; b + 1 < batches_.size(); ++b) mayHide = mayHide || !batches_[b].instances.empty();
    if (mayHide) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_GREATER);
        glUniform1f(Use(Program::Creatures).uOutline, 1);
        DrawCreatureList(kTigerList);
        glUniform1f(Use(Program::Creatures).uOutline, 0);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    DrawCreatureList(kTigerList);
    // The shadows: blended over the ground, writing no depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glDisable(GL_CULL_FACE);
    Flush(shadowBatch);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawSeenThrough();

    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++stats_.drawCalls;
    }
    glViewport(0, 0, width_, height_);
}

void WorldView::DrawOverlays(Painter& painter, const Engine& engine, float scale, float minLabelPixels,
                             float minNumberPixels) {
    const HuntSnapshot* snap = hunt::Snapshot(engine);
    if (!snap) return;
    const float w = 64 * scale, h = 7 * scale;
    const float label = std::max(17 * scale, minLabelPixels);
    for (const SnapshotCreature& c : snap->creatures) {
        if (c.Dead()) continue;
        std::string_view name;
        Bearer bearer = Bearer::Prey;
        float height = 2;
        if (c.Player()) {
            bearer = Bearer::Player;
            height = c.radius * 2.4f + 0.4f;
        } else if (c.StatusShown()) {
            if (const Looks::Species* species = looks_->PreyOf(c.model)) name = species->name;
            if (c.Rival()) {
                name = looks_->rivalName;
                bearer = Bearer::Rival;
            }
            height = c.radius * 2.2f + 0.6f;
        } else {
            continue;
        }
        Vec2 at;
        const Vec3 shown = c.Shown(blend_);
        if (!ToScreen({shown.x, shown.y + height, shown.z}, at)) continue;
        if (at.x < -50 || at.y < -50 || at.x > static_cast<float>(width_) + 50 ||
            at.y > static_cast<float>(height_) + 50)
            continue;
        std::array<char, 12> digits{};
        std::string_view number;
        if (c.Player()) {
            const int points = CeilToInt(c.healthPoints);
            number = {digits.data(),
                      static_cast<size_t>(std::to_chars(digits.data(), digits.data() + digits.size(), points).ptr -
                                          digits.data())};
        }
        DrawStatusBar(painter, {at.x, at.y + h * 0.5f}, w, h, c.health, bearer, 1, number,
                      std::max(16 * scale, minNumberPixels));
        if (!name.empty()) stats_.smallestLabel = label;
        if (!name.empty())
            painter.ShadowedText(name, Rect{at.x - label * 5, at.y - label * 1.6f, label * 10, label * 1.2f}, label,
                                 th::Text::Align::Center, Color{1, 1, 1, 0.95f});
    }
}

}  // namespace th::front
