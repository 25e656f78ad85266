// Q_Terrain: the world's ground.  A regular height field of square tiles of
// 2 x 2 world units with one Q_TerrainVertex per grid corner, cut into patches
// of at most 32 x 32 tiles for culling and drawing, with lakes laid over it.
//
// A terrain of w x h tiles has (w + 1) x (h + 1) vertices; vertex (c, r) lies
// at world (2c, 2r, height) and is element c + r (w + 1) of the vertex array;
// tile (c, r) covers x in [2c, 2c + 2) and y in [2r, 2r + 2).  x grows with the
// column, y with the row, z is up.  Maps are 2 to 256 tiles a side.
//
// A terrain is made once (construct, then Create with its size) and deleted as
// a whole; while busy is set the host neither draws nor picks it.
#pragma once

#include "Q_Color.h"
#include "Q_File.h"
#include "Q_LightMgr.h"
#include "Q_List.h"
#include "Q_MaterialMgr.h"
#include "Q_Matrix4.h"
#include "Q_Segment.h"
#include "Q_String.h"
#include "Q_TerrainPatch.h"
#include "Q_TerrainVertex.h"
#include "Q_Texture.h"
#include "Q_TileSetEntry.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"
#include "Q_VertexBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Q_Material;

// A lake's water level.
struct Q_WaterBody {
    int32_t id = 0;
    float level = 0.0f;
};
static_assert(sizeof(Q_WaterBody) == 8, "water body: id and level");

// One of the terrain's three lights.
struct Q_TerrainLight {
    Q_Vec3 direction;
    Q_Color color;
};

// A node of the top quadtree over the 8 x 8 patch slots.
struct Q_TopTreeNode {
    Q_TerrainPatch* patch = nullptr;
    uint8_t valid = 0;
};

// The patches that draw a vertex, each with its copy of the vertex: at most
// four, where four patches meet.
struct Q_VertexPatchLinks {
    Q_TerrainVertex* vertex = nullptr;
    Q_TerrainPatch* patches[4] = {};
    Q_GroundVertex* copies[4] = {};
    uint32_t count = 0;
};

class Q_HeldTextures;
class Q_VertexBlockPack;
class Q_Terrain {
  public:
    static constexpr uint32_t kMinSize = 2;
    static constexpr uint32_t kMaxSize = 256;
    static constexpr uint32_t kPatchSize = 32; // tiles a side
    static constexpr uint32_t kBufferVertices = 1200;
    static constexpr uint32_t kIndexScratchSize = 3600;
    static constexpr uint32_t kGroundFVF = 0x2C2; // position, diffuse, specular, two coordinate pairs
    // The ground vertex and a third coordinate set of one float: the sway weight.
    static constexpr uint32_t kLakeBedFVF = 0x3003C2;
    // How far the lake bed sways (world units) along x, y and z.
    static constexpr float kSwayX = 1.0f / 24.0f, kSwayY = 1.0f / 24.0f, kSwayZ = 1.0f / 54.0f;
    static constexpr uint32_t kWaterFVF = 0x242; // position, diffuse, two coordinate pairs
    static constexpr uint32_t kTopTreeNodes = 84;
    static constexpr uint32_t kAnimationStep = 27; // milliseconds

    Q_Terrain();
    // For a level reader: the vertex buffers and the index scratch are made
    // with the grid (ReadSection makes it beside the unpacking of the vertex
    // block) instead of here.
    struct BuffersWithTheGrid {};
    explicit Q_Terrain(BuffersWithTheGrid);
    ~Q_Terrain();
    Q_Terrain(const Q_Terrain&) = delete;
    Q_Terrain& operator=(const Q_Terrain&) = delete;

    // --- construction and life cycle ---

    // The ground ("QUADTREE_VB") and water ("WATER_VB") vertex buffers and the
    // index scratch.  0 when the ground buffer could not be made (then nothing
    // else is done); else 1 when the water buffer exists.
    int32_t CreateBuffers();
    // Gives both vertex buffers back to the vertex-buffer manager (deletion).
    void ReleaseBuffers();
    // Builds a terrain of w x h tiles: vertices with their defaults, patches,
    // tile codes, materials, water texture (the given name, or the default
    // pattern when null), host light, top tree, translucencies and vertex links.
    // 0 for a size outside 2..256 (nothing changed) or when a step fails (busy
    // stays set; the caller deletes the terrain).
    int32_t Create(uint32_t w, uint32_t h, const Q_String* waterTextureName);
    // The 27-millisecond tick of the water phase and of the cloud-shadow drift.
    void UpdateAnimation(uint32_t now);
    // Zeroes and builds the top quadtree over the patch slots and its spheres; 1.
    int32_t BuildTopTree();
    void BuildWaterFrameTable();

    // --- point queries ---

    // Ground height at the point: the plane of the tile triangle under it;
    // 0.0 beyond the last column or row.
    float GetGroundHeight(float x, float y) const;
    // The vertex at the top-left corner of the point's tile; the caller keeps
    // the point inside the map.
    Q_TerrainVertex* GetVertexAt(const Q_Vec2& point) const;
    // 1 and the lake's level when the point is under water, else 0 and 0.0.
    // Leaves the water-body list's cursor on the lake found.
    int32_t GetWaterLevel(float x, float y, float* level);
    // 1 and level minus ground height when under water, else 0 and 0.0.
    int32_t GetWaterDepth(float x, float y, float* depth);
    // 1 when the nearest vertex belongs to a lake and, unless anyLakeVertex,
    // lies under its water.
    int32_t IsWaterAt(float x, float y, int32_t anyLakeVertex) const;
    int32_t IsWaterVertex(uint32_t column, uint32_t row, int32_t anyLakeVertex) const;
    // 1 and the lake id of the point's tile vertex when it has one; else 0, id untouched.
    int32_t GetWaterBodyAtPoint(const Q_Vec2& point, int32_t* id) const;
    int32_t GetWaterBodyAtXY(float x, float y, int32_t* id) const;
    int32_t GetWaterBodyAtVertex(uint32_t column, uint32_t row, int32_t* id) const;
    // Water code of the tile whose top-left corner the vertex is: 1 when its
    // first triangle is water, 0x10 for its second; pins shore water corners.
    uint32_t TestWaterTriangles(Q_TerrainVertex* vertex);
    // The four corner tile codes of the 2 x 2-tile block at the vertex.
    uint32_t GetBlockTileCodes(uint32_t column, uint32_t row) const;
    // Kind of the tile-set entry at the nearest block corner; 0xFFFFFFFF for none.
    uint32_t GetTileKindAt(float x, float y) const;
    uint32_t GetTileKindAtVertex(uint32_t column, uint32_t row) const;

    // --- vertex links and water translucency ---

    // Per-vertex block: the block whose first vertex each vertex is.
    void LinkPatchVertices();
    // The ground texture of the block whose top-left corner is vertex
    // (column, row), on the vertex and on its patch's block; nothing outside
    // the grid.
    void SetVertexTexture(int32_t column, int32_t row, Q_TextureHandle texture);
    // Per-vertex patch records: every patch that copies the vertex, with its copy.
    void BuildVertexPatchTable();
    // The per-vertex patch records, made when first asked for (only the
    // editor's tools follow them, and a level opens without them); null
    // without vertices.
    Q_VertexPatchLinks* GetVertexPatchLinks();
    // Random translucency in [0.3, 0.5] for every vertex.
    void ResetWaterTranslucency();
    // Moves the translucency's random sequence on as ResetWaterTranslucency
    // does, for vertices whose translucency a level file gives.
    void SkipWaterTranslucency();
    void RandomizeWaterTranslucency(float min, float max);

    // --- drawing ---
    // The per-frame calls of the host: CollectVisiblePatches after the view
    // moved, then Draw.  The water's own calls (AnimateWaterTexture,
    // DrawWater) belong to the water surface.

    // Rebuilds the visible-block and visible-water-patch lists from the current
    // view through the top tree and the patch trees; the blocks end sorted by
    // texture so that each texture is bound once per run.
    void CollectVisiblePatches();
    // DrawWithMatrix with the identity; the ground triangles drawn.
    uint32_t Draw();
    // Draws the visible blocks with the transform as world matrix, lighting
    // off and vertex colours on (both put back afterwards); the triangles drawn.
    uint32_t DrawWithMatrix(const Q_Matrix4& transform);
    // Draws the visible blocks, one draw for each run of blocks with the
    // same texture from each ground piece holding some of them (the map's
    // blocks laid out by texture in buffers of at most 65,536 vertices); the
    // lake bed, which sways with the water, from the patches' lake-bed buffers
    // with the device's vertex wave (streamed swayed into the ground vertex
    // buffer where the device has none).  The cloud shadows' drift is the
    // stage transform of their coordinates.
    void DrawGround();
    // The transform of the cloud shadows' coordinates on the ground: the
    // drift offset, which the vertices leave out.
    Q_Matrix4 GetCloudShadowTransform() const;
    // Where the block's ground vertices lie for the draws: the buffer of
    // its ground piece and its first vertex there; false while the ground
    // is not laid out (before its first draw).
    bool GetBlockGroundPlace(const Q_PatchBlock& block, Q_VertexBufferHandle* buffer, uint32_t* firstVertex) const;
    // Writes the drawn colour of a vertex into every patch's copy of it; the
    // patches whose copy changed fill their ground buffer again.
    void SetDrawnVertexDiffuse(uint32_t vertex, uint32_t diffuse);
    void SetDrawnVertexSpecular(uint32_t vertex, uint32_t specular);

    // --- the water surface ---

    // Rebuilds the water mesh of every patch (after a level was read).
    void RebuildWaterSurfaces();
    // With the water texture animation on: the current frame of the water
    // sheet and the cloud shadows' drift on the visible water.
    void AnimateWaterTexture();
    // Draws the visible water with the identity transform, lighting and Z
    // writes off (both put back); the caller has alpha blending on.  The
    // water vertices drawn.
    uint32_t DrawWater();
    // The transform of the cloud shadows' coordinates on the water: the drift
    // offset of the last animated frame.
    Q_Matrix4 GetWaterCloudShadowTransform() const;

    // The ground buffer's write position (vertices already used) and the lock
    // flags of its next lock; both persist from frame to frame, so frames
    // append to the buffer until it is full and then discard it.
    static uint32_t s_nGroundWritePosition;
    static uint32_t s_nGroundLockFlags;
    static constexpr uint32_t kLockDiscard = 0x2020;     // discard contents, wait
    static constexpr uint32_t kLockNoOverwrite = 0x1020; // no overwrite, wait
    static constexpr uint32_t kLockKeep = 0x20;          // contents kept, wait
    // Texture coordinates of a block's vertex (column j, row i): (j / 2, (2 - i) / 2).
    static const float s_blockTexCoords[9][2];

    // --- refresh after an edit ---

    // Refreshes every patch, row by row: planes and normals when rebuild is
    // set (after height changes), drawn colours relit when relight is set
    // (after colour, shade or light changes); then the visible lists.
    void RefreshAllPatches(int32_t rebuild, int32_t relight);
    // The same for the listed patches, in list order; the visible lists then
    // change for those patches only (once they have been collected whole).
    void RefreshPatches(Q_List<Q_TerrainPatch*>& patches, int32_t rebuild, int32_t relight);
    // The drawn colours of the listed patches relit from their vertices'
    // colours and shades, as RefreshPatches(patches, 0, 1) relights them,
    // for patches whose heights and water are as their last refresh left
    // them (a change of shades or lights alone); a patch whose refresh is
    // still to come is refreshed whole.
    void RelightPatches(Q_List<Q_TerrainPatch*>& patches);
    // Brings the vertex rows' source bytes in row order, telling `arrived`
    // how many whole rows have come so far (false from it: stop); false when
    // the bytes could not be brought.
    using RowProducer = std::function<bool(const std::function<bool(uint32_t)>& arrived)>;
    // Fills vertex rows [begin, end) from their source bytes.
    using RowDecoder = std::function<void(uint32_t begin, uint32_t end)>;
    // RefreshAllPatches(1, relight) of a grid that is made, and whose
    // vertices are filled, while it runs: `produce` runs on one thread while
    // this one runs `makeGrid` (not once `produce` failed) and then
    // `alongside` (which must not touch the terrain), and then all decode
    // the rows that have come and refresh what reads only rows that are
    // done.  0, and the patches left half refreshed, when `makeGrid` or
    // `produce` fails; what any of them throws comes out here, once no
    // thread works on the terrain.
    int32_t RefreshAllPatchesAsRowsArrive(int32_t relight, const std::function<bool()>& makeGrid,
                                          const RowProducer& produce, const RowDecoder& decode,
                                          const std::function<void()>& alongside = nullptr);

    // --- lighting ---

    // 0xFFRRGGBB: the vertex colour lit by lights 0 and 1 with its shades and
    // light factor.
    uint32_t ComputeLitColor(const Q_TerrainVertex& vertex) const;
    // Gives up every texture a vertex holds (each distinct one until the
    // manager destroys it) and clears the vertices' and blocks' textures.
    void ReleaseTextures();
    uint32_t GetLitVertexColor(uint32_t index) const;
    // Cloud shadows on the ground and on the water; the previous setting.
    int32_t ShowCloudShadows(int32_t on);

    // --- the clouds tool's settings ---

    // v clamped to [0, 1] (not a number gives 0), stored as per cent.
    void SetWindSpeed(float v);
    void SetMaxWindSpeed(uint32_t value);
    void SetInitialHumidity(uint32_t value);
    void SetMinHumidity(uint32_t value);
    void SetMaxHumidity(uint32_t value);

    // --- picking ---

    // IntersectSegment from origin to origin + 1000000 direction.
    int32_t PickRay(const Q_Vec3& origin, const Q_Vec3& direction, Q_Vec3* hit, Q_Vec3* normal);
    // 1 and the first ground point along the segment (and its triangle's
    // normal when asked for); 0 when it misses the ground inside the map.
    // A crossing within a thousandth of a unit of a triangle counts as on
    // it, so that no ray falls between two triangles.
    int32_t IntersectSegment(const Q_Segment& segment, Q_Vec3* hit, Q_Vec3* normal);

    // --- positions and accessors ---

    void ClampToMap(Q_Vec3& point) const;
    void GetVertexPos(Q_Vec3& out, uint32_t column, uint32_t row) const;
    void GetVertexPosByIndex(Q_Vec3& out, uint32_t index) const;
    static void GetTileWorldPos(uint32_t column, uint32_t row, float* x, float* y);
    static void WorldToTile(float x, float y, uint32_t* column, uint32_t* row);
    // Writes nothing for an index beyond the last row.
    void GetVertexNormal(Q_Vec3& out, uint32_t index) const;
    void GetVertexColorAt(Q_Color& out, float x, float y) const;
    Q_TextureHandle GetVertexTexture(uint32_t column, uint32_t row) const;
    static Q_TerrainVertex* GetListedVertex(Q_TerrainVertex* const* list, int32_t i);
    void GetListedVertexCoords(Q_TerrainVertex* const* list, int32_t i, uint32_t* column,
                               uint32_t* row) const;
    // Fills the list with the water bodies {id, level}, in the terrain's order.
    void GetWaterBodies(Q_List<Q_WaterBody>& out) const;
    // The vertices the last read found with a water body id or a lake or
    // shore bit, in index order (the read decodes every vertex anyway):
    // handed over once, to the first who asks; false, and `out` left as it
    // is, when no read of this terrain left them or they were taken.  Only
    // good while the ground is as read.
    bool TakeWaterVerticesOfRead(std::vector<uint32_t>& out);
    // 1 and the colour of the tile-set entry of the code; 0 without one.
    int32_t GetTileSetColor(uint8_t code, Q_Color& out) const;

    // --- tile-set archive and statistics ---

    // "_LOW", "_MEDIUM", "_HIGH" for levels 1, 2, 3; nothing for others.
    static void AppendDetailSuffix(Q_String& name, int32_t level);
    // Mounts "Terrain\" + tile set + detail suffix + ".ZPK" under the start
    // folder (its folder overriding its entries), unless it is mounted already;
    // nothing for a tile-set name that is not a plain file name.
    void MountTileSetArchive();
    // The path of the tile set's archive for its detail level (the start
    // folder, "Terrain", the name, the detail suffix and ".ZPK"; without the
    // extension it is the folder of loose tiles); empty when the terrain names
    // no usable tile set.
    Q_String GetTileSetArchivePath() const;
    // Textures of the tile set of `archivePath` held across a level's open
    // (Q_HeldTextures), so that a level of the same tile set shares them.
    // Textures are shared by name and every tile set names its tiles alike:
    // a terrain that mounts another tile set, or reads a level of another or
    // no tile set, drops these holds before it loads a texture.  Null ends
    // the registration (the holder drops what is left).  The set's mounted
    // archive (`archive`, when there is one) is kept with them
    // (Q_File::KeepArchive): unmounted with the old terrain, a terrain of the
    // same set mounts it again without reading its tables, and one of another
    // or no set gives it up before it reads its own tile set.
    static void SetHeldTileSetTextures(Q_HeldTextures* held, const Q_String& archivePath,
                                       Q_MountHandle archive = nullptr);
    // Whether a tile-set name is a plain file name, which cannot name a file
    // outside the "Terrain" folder: not empty, no "\", "/", ":" or "..".
    static bool IsPlainTileSetName(const Q_String& name);
    // The tile set's terrain class as an index into a table of `count`
    // entries; -1 when it is none of them (no tile set, or a class the table
    // does not hold).  Tables indexed by the class go through this.
    int32_t GetTerrainClassIndex(uint32_t count) const;
    // Recomputes and returns the bytes the terrain uses.
    uint32_t ComputeMemorySize();
    // The distinct textures among the blocks of the visible list.
    uint32_t CountVisibleTextures() const;

    // --- the level file's terrain section and the tile-set file ---

    // Writes the terrain's section of the level file; 1 (write errors show
    // when the level file is closed).  With `pack`, the vertex block is
    // packed through it (the bytes are the same).
    int32_t WriteSection(Q_File& file, Q_VertexBlockPack* pack = nullptr);
    // The section's vertex block before it is packed, as WriteSection
    // writes it: every vertex's record, its texture given as the index of
    // its name among the section's sorted texture names.
    void EncodeVertexBlock(std::vector<uint8_t>& records) const;
    // Reads a section stored by a level file of that version into a freshly
    // constructed terrain and creates it; 0 for a damaged section, after
    // which the terrain holds no texture and every texture the read loaded
    // (its water texture's too) has as many references as before it.
    // `alongside`, when given, runs on this thread once the section's bytes
    // are read (the file stands at its end) while the vertex block is being
    // unpacked and the patches refreshed on other threads: it must not touch
    // the terrain.  It runs once if the section is read whole.
    // `planes`, when given and the section is read, holds every vertex's two
    // planes as the read left them (plane1 and plane2 side by side, vertex
    // by vertex), written by the threads that make them, as they make them;
    // after a read that failed it holds nothing to go by.
    // `replaced`, when given, is the terrain this one replaces: it is deleted
    // on this thread just before this one's tile set and grid are made (its
    // release walks every vertex, while the vertex block is unpacked on
    // another thread), or on return when the read stops before that.
    int32_t ReadSection(Q_File& file, float version, const std::function<void()>& alongside = nullptr,
                        std::vector<Q_Plane>* planes = nullptr, std::unique_ptr<Q_Terrain> replaced = nullptr);
    // Reads "Terrain\" + tile-set name (+ ".tts") into the tile-set entries
    // and the code table; a missing file, or a name that is not a plain file
    // name, leaves them empty.
    void LoadTileSet();

    // --- the terrain's data, read and written by the engine's other parts ---

    // Triangle list of one 2 x 2-tile block whose nine vertices are numbered
    // 0..8 row by row.
    uint16_t m_blockIndexTemplate[24] = {};
    Q_TerrainPatch* m_pPatches = nullptr;   // patch columns x patch rows, row-major
    Q_TerrainVertex* m_pVertices = nullptr; // vertex columns x vertex rows, row-major
    uint8_t* m_pTileCodes = nullptr;        // one per vertex
    Q_MaterialHandle m_hGroundMaterial = nullptr;
    Q_MaterialHandle m_hWaterMaterial = nullptr;
    Q_TextureHandle m_hCloudShadowTexture = nullptr; // the host's, not owned
    Q_TextureHandle m_hWaterTexture = nullptr;
    bool m_bBuffersWithTheGrid = false; // made by CreateGrid, not yet made
    Q_VertexBufferHandle m_hGroundVB = nullptr;
    Q_VertexBufferHandle m_hWaterVB = nullptr;
    uint32_t m_nGroundFVF = kGroundFVF;
    uint32_t m_nWaterFVF = kWaterFVF;
    uint16_t* m_pIndexScratch = nullptr; // kIndexScratchSize entries
    uint32_t m_nMemorySize = 0;
    int32_t m_bCloudShadows = 1;
    int32_t m_bWaves = 1;
    int32_t m_bWaterTextureAnimation = 1;
    Q_MountHandle m_hTileSetArchive = nullptr;
    Q_List<Q_TileSetEntry*> m_tileSetEntries; // owned entries
    float m_fLowestHeight = 0.0f;
    float m_fHighestHeight = 0.0f;
    struct WaterFrame {
        float low;
        float high;
    } m_waterFrames[6] = {};
    Q_TileSetEntry* m_pTileSetByCode[256] = {};
    Q_String m_tileSetName;
    int32_t m_nDetailLevel = 0;   // 1, 2, 3: "_LOW", "_MEDIUM", "_HIGH"
    int32_t m_nTerrainClass = -1; // from the tile-set file
    Q_List<Q_WaterBody> m_waterBodies;
    uint32_t m_nWidth = 0; // tiles
    uint32_t m_nHeight = 0;
    uint32_t m_nPatchColumns = 0;
    uint32_t m_nPatchRows = 0;
    uint32_t m_nVertexColumns = 0;
    uint32_t m_nVertexRows = 0;
    uint32_t m_nWorldWidth = 0; // world units
    uint32_t m_nWorldHeight = 0;
    Q_Vec3 m_topCentres[kTopTreeNodes];
    float m_topRadii[kTopTreeNodes] = {};
    Q_TopTreeNode m_topNodes[kTopTreeNodes];
    Q_LightHandle m_hHostLight = nullptr;
    Q_TerrainLight m_lights[3];
    float m_fWindSpeed = 1.0f; // per cent of full speed
    float m_fMaxWindSpeed = 100.0f;
    float m_fInitialHumidity = 10.0f;
    float m_fMinHumidity = 0.0f;
    float m_fMaxHumidity = 100.0f;
    Q_Vec3 m_windDirection{1.0f, 1.0f, 0.0f}; // not normalised
    float m_fShadowBrightness = 0.5f;
    float m_fLightOffset = 0.9f;
    uint32_t m_nNextAnimationTime = 0;
    float m_fWaterPhase = 0.0f; // degrees, not wrapped
    uint32_t m_nWaterFrame = 0;
    Q_Vec3 m_cloudShadowOffset{32.0f, 32.0f, 0.0f};
    uint32_t m_nCloudShadowSize = 64; // texels of the cloud texture
    uint32_t m_nGroundTriangles = 0;
    int32_t m_bBusy = 1;
    Q_List<Q_PatchBlock*> m_visibleBlocks{100, 100};
    Q_List<Q_TerrainPatch*> m_visibleWaterPatches;
    uint32_t* m_pVertexWords = nullptr;             // the texture-painting tools' own
    Q_PatchBlock** m_ppVertexBlocks = nullptr;      // see LinkPatchVertices
    Q_VertexPatchLinks* m_pVertexPatches = nullptr; // see GetVertexPatchLinks

    // The ground draw list wants building again from the visible list (the
    // list, a block's texture or the lake bed changed).
    // (Set also by the water surfaces a whole-map refresh makes side by side.)
    std::atomic<bool> m_bGroundDrawsStale{true};

  private:
    // The section's texture names and each vertex texture's index in them.
    struct SectionTextures;
    void GatherSectionTextures(SectionTextures& textures) const;
    void EncodeVertexBlock(const SectionTextures& textures, std::vector<uint8_t>& records) const;
    // Drops the held tile-set textures (SetHeldTileSetTextures) unless they
    // belong to the tile set of `archivePath`.
    static void DropHeldTexturesOfOtherTileSets(const Q_String& archivePath);
    // ReleaseTextures' work; for a clear (`clearing`) the blocks, about to
    // be recycled or to go, are left alone, and so are the vertices'
    // handles, which no longer hold a reference.
    void ReleaseVertexTextures(bool clearing);

    // One draw of the static ground: a ground piece's blocks of one texture
    // run (`piece` its place in the layout's pieces; `patch` null), or a
    // lake-bed group's (`patch` the group's first patch to join it).
    struct GroundDraw {
        Q_TextureHandle texture;
        Q_TerrainPatch* patch;
        uint32_t piece;
        uint32_t firstIndex;
        uint32_t indexCount;
        bool runStart; // the first draw of its texture run
    };
    std::vector<GroundDraw> m_groundDraws;
    std::vector<GroundDraw> m_lakeBedDraws; // from the lake-bed groups' buffers, swayed by the device
    std::vector<uint16_t> m_groundIndices;
    // The device's generation of m_groundIndices, new at each build of the
    // draws (Rast_NewIndexGeneration; 0 without one): the device takes the
    // arrays drawn under it as unchanged without comparing them.
    uint64_t m_nGroundIndexGeneration = 0;
    std::vector<Q_PatchBlock*>
        m_swayingBlocks; // the lake bed in view, streamed where the device cannot sway it
    std::vector<Q_PatchBlock*> m_runScratch;
    std::vector<uint32_t> m_changedRuns;    // a fill's changed blocks, {first vertex, count} pairs
    int32_t m_nGroundDrawsWaves = -1;       // the waves flag the list was built with
    uint32_t m_nGroundBufferShadowSize = 0; // the cloud-shadow size the buffers hold
    uint32_t m_nDrawRunCounter = 0;
    uint32_t m_nFillFrame = 0; // counts the ground's draws, for the groups' fills once a frame
    Q_Vec3 m_waterShadowShift; // the water's drift offset (ox, oy)
    void BuildGroundDraws();
    // The map's ground blocks by texture: the texture runs in the layout's
    // order, the place each begins at (and one past the last) and the block
    // at each place ((its patch's place in m_groupOrder) << 16 | block),
    // each run in the patches' grouping order.  A block whose texture
    // changes is moved to its new run by a few exchanges of places, the rest
    // staying put.  The places are cut into pieces, each a vertex buffer of
    // at most 65,536 vertices (as many as 16-bit indices reach from its
    // start): a run that would not fit whole into the piece before it opens
    // a piece of its own, so that a texture's run is one draw for every
    // 7,281 blocks rather than one per piece.  With more than one piece,
    // each ends in a hole (a run of kHoleTexture, places of kNoOwner) that
    // fills it to 7,281 blocks: a block going to a run in another piece
    // leaves its own piece's run for that piece's hole and takes the first
    // place of the other's, so that the runs stay within their pieces
    // (where the other's hole is full, the block goes the whole way, and
    // runs it passes may then reach over a cut: drawn from both pieces
    // until the layout is made again).
    struct GroundPiece {
        Q_VertexBufferHandle buffer = nullptr;
        uint32_t first = 0;  // its first place
        uint32_t places = 0; // blocks
        bool stale = true;   // made (anew): every block in it to be written
        bool filled = false; // this frame's fill wrote what it had to
        uint32_t drawRun = 0, drawEntry = 0; // scratch of AddRunDraws
    };
    struct GroundLayout {
        std::vector<Q_TextureHandle> textures;
        std::vector<uint32_t> starts;
        std::vector<uint32_t> owners;
        std::vector<GroundPiece> pieces;
        size_t blocks = 0; // the places that hold a block
    };
    GroundLayout m_groundLayout;
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
    static Q_TextureHandle kHoleTexture() { return reinterpret_cast<Q_TextureHandle>(~uintptr_t(0)); }
    // The piece that holds the place.
    uint32_t PieceOf(uint32_t place) const;
    void PlaceGroundBlocks();
    void LayOutGround();
    // `place`: the block's patch's place in m_groupOrder.
    bool MoveGroundBlock(uint32_t place, uint32_t block, Q_TextureHandle texture);
    // Gives the pieces' buffers back and forgets the layout.
    void ReleaseGroundPieces();
    void SetDrawnVertexColour(uint32_t vertex, uint32_t Q_GroundVertex::*colour, uint32_t value);
    // A block's nine vertices as drawn: block and cloud-shadow coordinates
    // (also kept in the patch's copy), and the sway of the lake bed when asked.
    void FillBlockVertices(const Q_PatchBlock& block, Q_GroundVertex* out, bool sway);
    // The pieces' buffers made where they are not and the blocks that
    // changed (of the patches marked, the blocks moved, every block of a
    // piece made anew) written into them, once a frame (`m_nFillFrame`);
    // whether every piece could be written.  Each piece's `filled` says
    // whether it can be drawn.
    bool FillGround();
    uint32_t m_nGroundFilledFrame = 0;
    bool m_bGroundFilled = false;
    std::vector<uint32_t> m_groundWrites; // FillGround's scratch: the places to write
    // The patches in the top tree's cull order (the order of the layout's
    // runs, so that a texture's draw gives its blocks in the visible list's
    // order, the rasterizer's bins filled patch by patch as the tree lies),
    // worked out again, and the layout with it, when the patches are others
    // than those ordered.
    void OrderGroundPatches();
    const Q_TerrainPatch* m_pGroupedPatches = nullptr;
    uint32_t m_nGroupedPatchCount = 0;
    // The patches (their indices) in that order.
    std::vector<uint32_t> m_groupOrder;
    Q_TerrainPatch& GroupPatch(uint32_t place) { return m_pPatches[m_groupOrder[place]]; }
    // The device made a piece's buffer anew: its blocks are written again
    // (`terrain` this terrain).
    static void MarkGroundPieceStale(Q_VertexBufferHandle handle, uintptr_t terrain, uintptr_t unused);
    // The patch's lake-bed buffer (its group's) made and filled if it is
    // not up to date.
    bool FillPatchLakeBed(Q_TerrainPatch& patch);
    // The patches whose lake bed has been drawn, in groups sharing a
    // lake-bed buffer of as many vertices as 16-bit indices reach, each
    // patch's blocks after those of the patches that joined before it: a
    // texture's run of lake bed is one draw per group, not per patch.
    struct LakeBedGroup {
        std::vector<uint32_t> patches; // indices into m_pPatches
        uint32_t vertices = 0;
        uint32_t capacity = 0; // the vertices its buffer is made for
    };
    std::vector<LakeBedGroup> m_lakeBedGroups;
    // The patch joins the last group, or a new one when it does not fit;
    // the group's buffer, if made and too small, is given up to be made
    // again twice as large.
    void JoinLakeBedGroup(Q_TerrainPatch& patch);
    // The first patch of the patch's lake-bed group.
    Q_TerrainPatch& LakeBedLead(const Q_TerrainPatch& patch)
    {
        return m_pPatches[m_lakeBedGroups[patch.m_nLakeBedGroup].patches.front()];
    }
    // The device made a lake-bed group's buffer anew: its patches fill it
    // again (`terrain` this terrain, `group` the group's place).
    static void MarkLakeBedGroupStale(Q_VertexBufferHandle handle, uintptr_t terrain, uintptr_t group);
    // One draw per ground piece (or, with `lakeBed`, lake-bed group) of
    // `blocks` (one texture's run, list order) into `draws`, in the order
    // the pieces first come in it, their indices after the others.
    void AddRunDraws(Q_TextureHandle texture, const std::vector<Q_PatchBlock*>& blocks,
                     std::vector<GroundDraw>& draws, bool lakeBed);
    // Draws `draws` from the ground pieces' (or lake-bed groups') buffers.
    void DrawFromPatchBuffers(const std::vector<GroundDraw>& draws, bool lakeBed, Q_Material* material,
                              Q_TextureHandle& previous);
    void StreamSwayingBlocks(Q_Material* material, Q_VertexBuffer* buffer, Q_TextureHandle& previous);
    // The last block of each texture's run in the visible-block list, and
    // whether the list has been collected whole since the terrain was made.
    std::vector<std::pair<Q_TextureHandle, Q_ListNode<Q_PatchBlock*>*>> m_visibleRunEnds;
    bool m_bVisibleListCollected = false;
    // The patches the top tree's cull lets through, in its order, and how:
    // lying fully inside the view, and whether they show water.
    struct CulledPatch {
        Q_TerrainPatch* patch;
        int32_t inside;
        int32_t water;
    };
    std::vector<CulledPatch> m_culledPatches;
    // Each patch's place in m_culledPatches, kNotCulled for a patch the top
    // tree dropped.
    static constexpr uint32_t kNotCulled = 0xFFFFFFFFu;
    std::vector<uint32_t> m_cullSlots;
    // Each texture's blocks in the visible list (or a patch's of them) and
    // their next place in it, while CollectVisiblePatches makes the list.
    struct TextureRun {
        Q_TextureHandle texture;
        uint32_t count;
        uint32_t place;
    };
    std::vector<TextureRun> m_textureRuns;
    // Scratch of CollectVisiblePatches: each patch's blocks of each texture
    // and the run of each of its listed blocks, and the list's nodes in
    // their order.
    std::vector<std::vector<TextureRun>> m_patchTextureRuns;
    std::vector<std::vector<uint16_t>> m_blockRuns;
    std::vector<Q_ListNode<Q_PatchBlock*>*> m_listedNodes;
    // Whether m_listedNodes is still the list, node for node (no block was
    // listed or unlisted alone since).
    bool m_bListedNodesKept = false;
    static size_t FindRun(std::vector<TextureRun>& runs, Q_TextureHandle texture, size_t last);
    // A patch's part of the collect: its listed blocks (when the top tree
    // lets it through, with its fully-inside answer) counted by texture, the
    // others without a place in the list; whether it shows water.
    int32_t ListPatchBlocks(uint32_t p, bool culled, int32_t inside);
    // The collect that ends a whole-map refresh, begun by its pieces: each
    // dry patch, once refreshed, lists its blocks as the top tree's leaf
    // alone would place it (m_precull), against the view of the refresh's
    // start; the collect does again only the patches the tree places
    // otherwise.  Ready once every piece is done.
    enum : uint8_t { kPrecullNone, kPrecullDropped, kPrecullPartial, kPrecullInside };
    std::vector<uint8_t> m_precull;
    std::vector<uint32_t> m_patchesToList; // the patches the collect lists again
    Q_Plane m_precullView[6];
    bool m_bPrecullReady = false;
    // Whether the listed blocks' places (visibleNode, visibleTexture) are
    // still to be written: the collect ending a whole-map refresh leaves
    // them to WriteBlockPlaces, which an edit's mending of the list calls
    // first (a whole collect writes them itself).
    bool m_bBlockPlacesPending = false;
    void WriteBlockPlaces();
    void BeginPrecull();
    void PrecullPatch(uint32_t p);
    // The visible-block list of the last terrain deleted on this thread,
    // nodes and all (with its lined-up nodes while they are kept), goes to
    // the next terrain's first collect, which gives every node a block of
    // its own before anything reads the list.
    static void GiveSpareVisibleList(Q_List<Q_PatchBlock*>& list,
                                     std::vector<Q_ListNode<Q_PatchBlock*>*>& nodes, bool kept);
    static void TakeSpareVisibleList(Q_List<Q_PatchBlock*>& list,
                                     std::vector<Q_ListNode<Q_PatchBlock*>*>& nodes, bool& kept);
    // Releases everything Create built; the destructor's first step.
    void Clear();
    void ResetLights();
    void BuildTopNode(uint32_t node, uint32_t x0, uint32_t y0, uint32_t size);
    void CullTopNode(uint32_t node, int32_t fullyInside, const Q_SphereClassifier& view);
    // Create, or (forReading) Create for a caller that fills every vertex,
    // flags included, and then refreshes every patch: the patches are not
    // refreshed on the fresh vertices, nor their water translucency drawn
    // (its random sequence moves on all the same).
    int32_t CreateGrid(uint32_t w, uint32_t h, const Q_String* waterTextureName, int32_t forReading);
    // Dirty patches' drawing data and water surface, and the height range.
    void RefreshPatch(Q_TerrainPatch& patch, int32_t rebuild);
    // What the patches' ComputePlanesAndNormals give, for the vertex rows
    // [begin, end).  The planes of the row above, which the normals read,
    // are made again beside them from the heights instead of read, so that
    // bands of rows may be done in any order and side by side.
    void ComputePlanesAndNormalsOfRows(uint32_t begin, uint32_t end);
    // Where a read copies each row's planes once made (ReadSection's
    // `planes`), null when it copies them nowhere.
    Q_Plane* m_pPlanesOfRead = nullptr;
    // See TakeWaterVerticesOfRead.
    std::vector<uint32_t> m_waterVerticesOfRead;
    bool m_bWaterVerticesOfRead = false;
    // The planes of the vertex rows [begin, end) copied there.
    void CopyPlanesOfRead(uint32_t begin, uint32_t end) const;
    // The pieces of one whole-map refresh and their hand-out (Q_TerrainRefresh.cpp).
    class MapRefresh;
    // The serial end of a whole-map refresh: the shore pins, the water
    // surfaces its pieces did not make and the height range.
    void FinishMapRefresh(const std::vector<std::vector<uint32_t>>& wetTiles,
                          const std::vector<uint8_t>& waterBuilt);
    // Whether a refreshed patch has never had water (no water bits, no pieces).
    static bool IsDryPatch(const Q_TerrainPatch& patch);
    void WidenHeightRange(const Q_TerrainPatch& patch);
    // The visible lists mended for one patch after its refresh: its blocks
    // leave the list and its visible ones join their texture's run again.
    void RecollectPatch(Q_TerrainPatch& patch);
    // Whether the top tree's cull reaches the leaf node, and whether it gets
    // there as lying fully inside the view.
    bool IsTopLeafVisible(uint32_t node, int32_t& inside) const;
    void NumberCullOrder(uint32_t node, uint32_t& order);
    void ListVisibleBlock(Q_PatchBlock& block);
    void UnlistVisibleBlock(Q_PatchBlock& block);
    void ComputeTopSphere(uint32_t node);
    uint32_t VertexCount() const { return m_nVertexColumns * m_nVertexRows; }
};
