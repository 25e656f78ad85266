// Q_TerrainPatch: a piece of at most 32 x 32 tiles of the terrain, the unit the
// ground is culled and drawn by.  Each patch keeps its own copy of its vertices
// in the ground vertex format and a level-of-detail quadtree of 340 nodes over
// a 32 x 32-tile square at its origin: nodes 0..3 are the quadrants (16 x 16
// tiles), the children of node i are 4i + 4 .. 4i + 7 (lower x lower y, higher x
// lower y, lower x higher y, higher x higher y), and the leaves 84..339 are one
// Q_PatchBlock of 2 x 2 tiles each.  Water pieces hang at the depth-2 nodes.
#pragma once

#include "Q_List.h"
#include "Q_Texture.h"
#include "Q_TerrainVertex.h"
#include "Q_Vec3.h"
#include "Q_VertexBuffer.h"
#include "Q_WaterPiece.h"

#include <cstdint>
#include <vector>

class Q_Terrain;
class Q_TerrainPatch;
class Q_SphereClassifier;
class Q_TerrainLitColor;

// The ground vertex format 0x2C2 as the device takes it.
struct Q_GroundVertex {
    float x, y, z;
    uint32_t diffuse;  // 0xAARRGGBB
    uint32_t specular; // 0xAARRGGBB
    float u0, v0;      // block texture
    float u1, v1;      // cloud shadow
};
static_assert(sizeof(Q_GroundVertex) == 36, "ground vertex: position, two colours, two coordinate pairs");

// A lake-bed vertex: the ground vertex and how much of the water's sway it takes.
struct Q_LakeBedVertex {
    Q_GroundVertex ground;
    float weight;
};
static_assert(sizeof(Q_LakeBedVertex) == 40, "lake-bed vertex: a ground vertex and its sway weight");

// One entry of a level-of-detail tree.
struct Q_LODNode {
    uint32_t flags = 0;
    Q_WaterPiece* waterPiece = nullptr;
};

namespace Q_LODNodeFlags {
constexpr uint32_t kBlockMask = 0x000000FFu; // leaf: its block's number
constexpr uint32_t kInternal = 0x00000100u;  // nodes 0..83
constexpr uint32_t kEmpty = 0x00000200u;     // leaf outside the patch's extent
constexpr uint32_t kWaterShift = 12;
constexpr uint32_t kWaterMask = 0x000FF000u; // non-zero once water has been there
} // namespace Q_LODNodeFlags

// The patch tree's shape.
namespace Q_PatchTree {
constexpr uint32_t kNodeCount = 340;
constexpr uint32_t kFirstLeaf = 84;
constexpr uint32_t kFirstDepth2 = 20;
constexpr uint32_t kMaxBlocks = 256;
constexpr uint32_t kMaxExtent = 32; // tiles a side
} // namespace Q_PatchTree

// One 2 x 2-tile block of a patch: its nine terrain vertices and their places
// in the patch's vertex copy, row by row.
struct Q_PatchBlock {
    Q_TerrainVertex* vertices[9] = {};
    uint16_t indices[9] = {};
    // The top-left vertex's texture: the draw's sort key.
    Q_TextureHandle texture = nullptr;
    Q_TerrainPatch* patch = nullptr;
    Q_LODNode* parent = nullptr;
    int32_t setUp = 0;
    // Its node in the terrain's visible-block list (null when not listed) and
    // the texture whose run it was listed in.
    Q_ListNode<Q_PatchBlock*>* visibleNode = nullptr;
    Q_TextureHandle visibleTexture = nullptr;
};

class Q_TerrainPatch {
  public:
    Q_TerrainPatch();
    ~Q_TerrainPatch();
    Q_TerrainPatch(const Q_TerrainPatch&) = delete;
    Q_TerrainPatch& operator=(const Q_TerrainPatch&) = delete;

    // Frees every array and forgets the extent.
    void Release();
    // Makes the vertex copy of a patch of width x height tiles whose top-left
    // corner lies at world (originX, originY), numbers its tree and (unless
    // told not to: a refresh of the whole terrain follows) refreshes it.  0
    // when that cannot be done.
    int32_t Setup(uint32_t width, uint32_t height, uint32_t originX, uint32_t originY, int32_t refresh = 1);
    // Numbers the tree's leaves (blocks in depth-first order); 0 without nodes.
    int32_t SetupLOD();
    // Keeps what the set-up made from the patch's extent and origin alone
    // (the numbered tree, the blocks with their places and links, the vertex
    // copy's array) and gives back everything of the map it drew: the patch
    // is then as a fresh one that Setup has numbered, but not yet refreshed,
    // and a next terrain of the same size takes it with Renew.  False (and
    // nothing changed) for a patch that was never set up.  What the map left
    // in the tree and the blocks is cleared (ClearMapFromLayout) by the
    // first refresh, which writes there anyway.
    bool Recycle();
    // Whether the patch was set up (Recycle has something to keep).
    bool CanRecycle() const;
    // Recycle's part that touches only what it keeps (the tree's water bits,
    // pieces and spheres, the blocks' textures and places in the visible
    // list), so that the patches of a map can do it side by side.
    void ClearMapFromLayout();
    // Setup for a recycled patch of the same extent and origin on the vertex
    // array `vertices` of a grid of the same size: the vertex copy laid out
    // again (when told not to refresh, by the first refresh, on the thread
    // that fills the copy), the blocks linked to those vertices, and (unless
    // told not to) the refresh.  0 when the patch was not recycled.
    int32_t Renew(Q_TerrainVertex* vertices, int32_t refresh = 1);
    // When dirty: copies heights (and, while relighting, colours) into the
    // vertex copy, sums the water codes and recomputes the node spheres and the
    // patch sphere.  Always 1.
    int32_t RefreshLOD();
    // RefreshLOD for the whole terrain's refresh, whose patches refresh side
    // by side: the water codes are read without pinning the shore water, and
    // the tiles with water are added to wetTiles for the caller to pin
    // (TestWaterTriangles) once every patch is done.
    int32_t RefreshLODDeferringPins(std::vector<uint32_t>& wetTiles);
    // The drawn colours of the vertex copy relit, as a refresh while
    // relighting gives them, and nothing else; false (nothing done) when
    // the patch is dirty or its copy is not laid out, which only a refresh
    // can mend.
    bool RelightVertexCopy();
    // RelightVertexCopy for the vertices [from, to] of terrain row `row`
    // alone (those of them the copy holds), with `lit` made for the
    // patch's terrain: their drawn colours as RelightVertexCopy gives them.
    // False (nothing done) where RelightVertexCopy does nothing.
    bool RelightVertexCopyRun(uint32_t row, uint32_t from, uint32_t to, Q_TerrainLitColor& lit);
    // The same, the patch's ground left unmarked: `changed` tells whether a
    // drawn colour changed (runs of other rows may be relit on other threads
    // at once; MarkGroundChanged after them).
    bool RelightVertexCopyRun(uint32_t row, uint32_t from, uint32_t to, Q_TerrainLitColor& lit, bool& changed);
    // Triangle planes and vertex normals of the terrain vertices this patch
    // covers, its last column and row included.
    void ComputePlanesAndNormals();
    void ClearBlockTextures();
    // Appends the patch's visible blocks to the list (all of them without a
    // sphere test when the patch lies fully inside the view) and fills the
    // visible-water-piece list; 1 when that list is not empty.  The water
    // surface (BuildWaterSurface, AnimateWater) joins the patch here.
    int32_t Collect(std::vector<Q_PatchBlock*>& blocks, int32_t fullyInside);

    // --- the water surface ---

    // Rebuilds the water pieces and vertices from the water triangles of the
    // patch's tiles (after refreshing the tree when dirty); built = 1 when the
    // patch has water.  1, or 0 when the refresh fails.
    int32_t BuildWaterSurface(int32_t* built);
    // Draws the visible water pieces from the patch's own water buffer
    // (filled again first when the water changed); the vertices drawn.
    uint32_t DrawWater();
    // Maps the texture coordinates of the water pieces onto frame (column,
    // row) of the water sheet, given as indices of the frame table's floats
    // (twice the column and row), and onto the cloud texture at the drift
    // offset zero (the water draw's stage transform adds the drift).  Nothing
    // is rewritten while the mapping stays what it was.
    void AnimateWater(uint32_t columnIndex, uint32_t rowIndex);

    // --- the patch's vertex buffers ---
    // The ground's nine vertices of every block (in the terrain's ground
    // pieces, which the patches share), the lake bed's and the water
    // vertices, kept in device buffers and written again only after the
    // patch changed: a refresh, a change of a drawn vertex colour, a new
    // water mapping, or a device that made its buffers anew.

    // The drawn ground vertices changed (the next draw writes them again).
    void MarkGroundChanged() { m_bGroundBufferStale = 1; }
    // Gives the lake-bed and water buffers back.
    void ReleaseBuffers();
    // The water buffer as the water vertices are now; false when there is no
    // water or the buffer cannot be filled.
    bool FillWaterBuffer();

    // Set by the patch refreshes: while it is set, RefreshLOD recomputes the
    // drawn vertex colours from the terrain's lights.
    static int32_t s_bRelight;

    // Bounding sphere of the patch's ground (0 until the first refresh).
    Q_Vec3 m_centre;
    float m_fRadius = 0.0f;
    Q_Terrain* m_pTerrain = nullptr;
    // Its leaf in the terrain's top tree and its place in that tree's cull
    // order (both set when the top tree is built).
    uint32_t m_nTopNode = 0;
    uint32_t m_nCullOrder = 0;
    Q_TerrainVertex* m_pVertices = nullptr;
    uint32_t m_nVertexColumns = 0;
    uint32_t m_nVertexRows = 0;
    // Triangle list of one block in this patch's vertex copy.
    uint16_t m_indexTemplate[24] = {};
    int32_t m_bTemplateBuilt = 0;
    uint32_t m_nOriginX = 0; // world units, a multiple of 64
    uint32_t m_nOriginY = 0;
    uint32_t m_nWidth = 0; // tiles
    uint32_t m_nHeight = 0;
    int32_t m_bDirty = 1;
    uint32_t m_nBlockCount = 0;
    uint32_t m_nWaterVertexCount = 0;
    float m_fLowestHeight = 0.0f;
    float m_fHighestHeight = 0.0f;
    Q_LODNode* m_pNodes = nullptr;
    Q_PatchBlock* m_pBlocks = nullptr;
    Q_GroundVertex* m_pPatchVertices = nullptr; // (width + 1)(height + 1), row-major
    // Set by a Renew without a refresh: the refresh lays the vertex copy out first.
    int32_t m_bVertexCopyToLayOut = 0;
    // Set by Recycle: the tree and the blocks still hold what the last map
    // left there, which the first refresh clears before anything reads it.
    int32_t m_bMapToClear = 0;
    Q_Vec3* m_pNodeCentres = nullptr;
    float* m_pNodeRadii = nullptr; // 0: nothing to draw below the node
    uint32_t m_nWaterPieceCounter = 0;
    // The water surface's pieces, vertices and spheres join the patch with
    // the water mesh; the cull fills this list and the water draw reads it.
    Q_List<Q_WaterPiece> m_waterPieces;
    Q_WaterVertex* m_pWaterVertices = nullptr; // the pieces' vertices, piece after piece
    Q_Vec3* m_pWaterPieceCentres = nullptr;    // by piece index
    float* m_pWaterPieceRadii = nullptr;
    Q_List<Q_WaterPiece*> m_visibleWaterPieces;
    // The blocks again with each vertex's sway weight (1 on the lake bed
    // the shore does not pin), for patches with lake bed: the device sways
    // them.  Patches with lake bed share a buffer as the ground's pieces do
    // (the terrain's lake-bed group m_nLakeBedGroup, kNoLakeBedGroup until
    // the patch's lake bed is first drawn), this one's blocks side by side
    // from vertex m_nLakeBedBase on.
    Q_VertexBufferHandle m_hLakeBedVB = nullptr;
    static constexpr uint32_t kNoLakeBedGroup = 0xFFFFFFFFu;
    uint32_t m_nLakeBedGroup = kNoLakeBedGroup;
    uint32_t m_nLakeBedBase = 0;
    Q_VertexBufferHandle m_hWaterVB = nullptr;
    uint32_t m_nWaterBufferCapacity = 0; // vertices
    int32_t m_bGroundBufferStale = 1;
    // Each block's place in the terrain's ground layout (in blocks, the
    // map's blocks by texture; see Q_Terrain::LayOutGround), and the
    // texture each block had when placed.
    std::vector<uint16_t> m_groundSlots;
    std::vector<Q_TextureHandle> m_groundSlotTextures;
    // Blocks given another place since the buffer was filled (to be written
    // there at the next fill when nothing else of the patch changed).
    std::vector<uint16_t> m_groundMovedBlocks;
    int32_t m_bLakeBedBufferStale = 1;
    int32_t m_bWaterBufferStale = 1;
    // What AnimateWater mapped the water onto last (kNoWaterMapping after a rebuild).
    static constexpr uint32_t kNoWaterMapping = 0xFFFFFFFFu;
    uint32_t m_nWaterMapping = kNoWaterMapping;
    // The last water piece the cull added (neighbouring nodes may lead to
    // the same piece, which is drawn once), and the blocks the terrain's
    // collect found here; patches are culled side by side.
    const Q_WaterPiece* m_pLastWaterPiece = nullptr;
    std::vector<Q_PatchBlock*> m_culledBlocks;
    // Scratch of the terrain's lake-bed draw list: the run it was last
    // listed in and its place there.
    uint32_t m_nLakeBedDrawRun = 0;
    uint32_t m_nLakeBedDrawEntry = 0;
    // On a lake-bed group's first patch: the terrain's frame its patches
    // were last filled in for its draws, and whether all of them could be.
    uint32_t m_nLakeBedFilledFrame = 0;
    bool m_bLakeBedGroupFilled = false;

  private:
    // What Recycle keeps: the arrays of a set-up patch that depend only on
    // its extent and origin.
    struct Layout {
        Q_LODNode* nodes = nullptr;
        Q_Vec3* nodeCentres = nullptr;
        float* nodeRadii = nullptr;
        Q_PatchBlock* blocks = nullptr;
        uint32_t blockCount = 0;
        Q_GroundVertex* patchVertices = nullptr;
        uint16_t indexTemplate[24] = {};
        int32_t templateBuilt = 0;
        uint32_t originX = 0, originY = 0, width = 0, height = 0;
        Q_TerrainVertex* vertices = nullptr;
        uint32_t vertexColumns = 0, vertexRows = 0;
        std::vector<Q_PatchBlock*> culledBlocks; // kept for its capacity
    };
    explicit Q_TerrainPatch(Layout&& layout);
    // The vertex copy as Setup lays it out: positions, white colours, the
    // second coordinate pair across the patch.
    void LayOutVertexCopy();
    uint32_t NumberNode(uint32_t node, uint32_t x, uint32_t y, uint32_t size, uint32_t& blockCounter);
    // RefreshLOD; without wetTiles the water codes pin as they are tested.
    int32_t Refresh(std::vector<uint32_t>* wetTiles);
    // The heights of the vertex copy, row by row (width + 1 a row), for the
    // blocks' spheres; the lanes that read a row's blocks four at a time may
    // read a few floats past the last row.
    using CopiedHeights = float[(Q_PatchTree::kMaxExtent + 1) * (Q_PatchTree::kMaxExtent + 1) + 4];
    // Every node's water bits and sphere, the leaves' from their blocks;
    // `wet`: there may be water codes (RefreshVertexCopy's answer).
    void RefreshTree(bool wet, std::vector<uint32_t>* wetTiles, const CopiedHeights& heights);
    void SetupBlock(Q_PatchBlock& block, uint32_t x, uint32_t y, uint32_t node);
    // A block's terrain vertices' water codes (their sum) and its texture.
    uint32_t RefreshBlock(uint32_t node, Q_PatchBlock& block, bool wet, std::vector<uint32_t>* wetTiles);
    // Every block's sphere (its leaf's), from the copied heights.
    void RefreshBlockSpheres(const CopiedHeights& heights);
    bool RefreshVertexCopy(CopiedHeights& heights);
    // Where the vertex copy lies, shared by RefreshVertexCopy and
    // RelightVertexCopy: the copy's row length, its last column and row
    // (the whole blocks' extent), the map vertex of its first column and
    // row, the map's last row, and whether the copy's first or last column
    // is the map's edge, drawn black.
    struct CopyPlaces {
        uint32_t stride, lastColumn, lastRow, firstColumn, firstRow, mapLastRow;
        bool blackFirst, blackLast;
    };
    CopyPlaces VertexCopyPlaces() const;
    // Whether the copy's drawn colours can be relit in place (it is laid out
    // and no refresh is to come).
    bool CanRelightVertexCopy() const;
    // The block's nine terrain vertices, from its places in the vertex copy.
    void LinkBlockVertices(Q_PatchBlock& block);
    void BuildIndexTemplate();
    void CullNode(uint32_t node, std::vector<Q_PatchBlock*>& blocks, int32_t inside, int32_t waterOnly,
                  const Q_SphereClassifier& view);
    void CullLeaves(uint32_t first, std::vector<Q_PatchBlock*>& blocks, const Q_SphereClassifier& view);
    void CollectSubtree(uint32_t node, std::vector<Q_PatchBlock*>& blocks);
    // The water surface's passes over a node's square of tiles [x0, x1) x [y0, y1).
    uint32_t CountWater(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
    uint32_t CountWaterTriangles(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
    void FillWater(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
    void FillWaterPiece(uint32_t node, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
    // The levels a piece's corners took: their sum and count give the
    // piece's mean level; the last lake looked up serves corners without one.
    struct WaterLevels {
        float sum = 0.0f;
        uint32_t count = 0;
        int32_t lastId = 0;
        float lastLevel = 0.0f;
    };
    // The water quad of tile (column, row) of the square: corners (c, r),
    // (c + 1, r), (c + 1, r + 1), (c, r + 1); the tile's water code.
    uint32_t BuildTileWater(uint32_t column, uint32_t row, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1,
                            Q_WaterVertex quad[4], WaterLevels& levels);
    void FreeWater();
};
