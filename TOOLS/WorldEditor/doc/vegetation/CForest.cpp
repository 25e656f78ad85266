/*
 * Plants, draws and stores the trees on the terrain's forest tiles and darkens the ground they
 * shade. m_Trees owns the trees; m_Cells points from a cell to a node of that list, and m_Visible
 * holds the trees to draw, so both must let go of a tree that is deleted. Init sizes the cell
 * table and has to come before filling or adding. CollectVisible picks what Draw shows. m_Shades
 * sums each vertex's shade over the trees, and each tree lists the vertices it shaded, so that a
 * single shadow can be taken back.
 */
#include "CForest.h"

#include "CModelCatalog.h"
#include "WedDoc.h"
#include "WedLevelNames.h"
#include "WedVegetation.h"

#include "Q_Material.h"
#include "Q_Matrix4.h"
#include "Q_Model.h"
#include "Q_Random.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_World.h"
#include "Q_WorldRecords.h"

#include <algorithm>
#include <cmath>

namespace {

// Tile kind 1 marks forest.
constexpr uint32_t kForestKind = 1;
constexpr float kVisibleRadius = 5.0f;
constexpr float kShadeFloor = 0.3f;

// The sun as the forest sees it: towards the light, z up.
struct Sun {
    Q_Vec3 towards;
    float shade = 0.0f; // what one tree takes off a vertex
    float trail = 0.0f; // how far the shadow reaches
    bool shines = false;
};

// A low sun shades less but further: with towards.z = 0.3 the shade of 0.18 is raised to 0.24 and
// the trail is 10 * 0.7 = 7, while a sun straight overhead gives 0.6 and 0. With z = 0 no shadow
// is cast.
Sun SunOf(const Q_Terrain& terrain)
{
    Sun sun;
    const Q_Vec3& d = terrain.m_lights[0].direction;
    sun.towards.Set(-d.x, -d.y, std::fabs(d.z));
    sun.towards.Normalize();
    sun.shines = sun.towards.z != 0.0f;
    sun.shade = std::clamp(0.6f * sun.towards.z, 0.24f, 0.6f);
    sun.trail = 10.0f * (1.0f - sun.towards.z);
    return sun;
}

uint32_t ShadeByte(float level)
{
    return uint32_t(int32_t(255.0f * std::clamp(level, kShadeFloor, 1.0f)));
}

} // namespace

// --- CForestType ---

void CForestType::AddTree(int32_t modelType, int32_t treeType, const Q_String& objectName,
                          const Q_String& typeName)
{
    // The four arrays run in parallel: index k describes one kind of tree in all of them, and
    // PlaceTree reads them by that index.
    const uint32_t k = uint32_t(m_nTreeCount);
    *m_ModelTypes.ElementAt(k) = modelType;
    *m_TreeTypes.ElementAt(k) = treeType;
    *m_ObjectNames.ElementAt(k) = objectName;
    *m_TypeNames.ElementAt(k) = typeName;
    ++m_nTreeCount;
}

// --- CForest ---

CForest::~CForest()
{
    Clear();
}

// The visible list and the cell table point at what is freed here, so they are reset with it. The
// shade sums and the terrain's shade bytes stay as they are; callers have to see to those.
void CForest::DeleteTrees()
{
    m_Visible.Clear();
    for (TreeNode* node = m_Trees.head; node; node = node->next)
        delete node->item;
    m_Trees.Clear();
    std::fill(m_Cells.begin(), m_Cells.end(), nullptr);
}

void CForest::Clear()
{
    SetForestType(nullptr);
    m_pCatalog = nullptr;
    m_pTerrain = nullptr;
    m_pDoc = nullptr;
    m_ModelTypes.clear();
    m_Models.clear();
    DeleteTrees();
    m_Cells.clear();
    m_Shades.clear();
}

void CForest::Init(CWedDoc* doc, CModelCatalog* catalog, uint32_t cells)
{
    // Trees and shade records belong to the table they were entered in.
    DeleteTrees();
    m_Shades.clear();
    m_pCatalog = catalog;
    m_pDoc = doc;
    m_Cells.assign(cells, nullptr);
}

// Decides whether a tree may stand at (c, r) and how far it may stray. Four forest corners leave
// the ranges at their defaults. Each side needs both its corners, so a cell with a single forest
// corner or a diagonal pair is refused.
bool CForest::CellQualifies(const Q_Terrain& t, uint32_t c, uint32_t r, Ranges& ranges) const
{
    const auto forest = [&t](uint32_t col, uint32_t row) {
        return t.GetTileKindAtVertex(col, row) == kForestKind;
    };
    const bool k00 = forest(c, r), k01 = forest(c, r + 2), k11 = forest(c + 2, r + 2), k10 = forest(c + 2, r);
    ranges = Ranges();
    if (k00 && k01 && k11 && k10)
        return true;
    if (!k00 && !k01 && !k11 && !k10)
        return false;
    const bool west = c > 2 && k00 && k01 && forest(c - 2, r) && forest(c - 2, r + 2);
    const bool east = c + 2 < t.m_nWidth && k10 && k11 && forest(c + 2, r) && forest(c + 2, r + 2);
    const bool north = r + 2 < t.m_nHeight && k01 && k11 && forest(c, r + 2) && forest(c + 2, r + 2);
    const bool south = r > 2 && k00 && k10 && forest(c, r - 2) && forest(c + 2, r - 2);
    if (!west && !east && !north && !south)
        return false;
    // The cut is 1.05. With forest to the west only, xMax becomes -1.05, which holds the tree
    // towards the forest's side.
    constexpr float kCut = 0.7f * 1.5f;
    if (west && !east)
        ranges.xMax = -kCut;
    if (east && !west)
        ranges.xMin = kCut;
    if (south && !north)
        ranges.yMax = -kCut;
    if (north && !south)
        ranges.yMin = kCut;
    return true;
}

// Row comes first here, while CellOf takes the column first. On a map 5 tiles wide, column 4 gives
// 4 / 2 = 2, which is not below 5 / 2 = 2, so the result is -1. The last test covers a cell table
// smaller than the terrain calls for.
int32_t CForest::CellIndexOf(const Q_Terrain& terrain, int32_t row, int32_t column) const
{
    // A tile of the last column or row of an odd-sized map has no cell.
    if (row < 0 || column < 0 || uint32_t(column) / 2 >= terrain.m_nWidth / 2 ||
        uint32_t(row) / 2 >= terrain.m_nHeight / 2)
        return -1;
    const uint32_t cell = CellOf(uint32_t(column), uint32_t(row), terrain.m_nWidth);
    return cell < m_Cells.size() ? int32_t(cell) : -1;
}

// The index is a position in both m_ModelTypes and m_Models, which only grow until Clear, so trees
// can keep it. A null model is stored too: it is not looked up again, and Draw skips its trees.
int32_t CForest::ModelIndexOf(int32_t modelType)
{
    const auto it = std::find(m_ModelTypes.begin(), m_ModelTypes.end(), modelType);
    if (it != m_ModelTypes.end())
        return int32_t(it - m_ModelTypes.begin());
    m_ModelTypes.push_back(modelType);
    m_Models.push_back(m_pCatalog ? m_pCatalog->GetModel(modelType) : nullptr);
    return int32_t(m_ModelTypes.size() - 1);
}

void CForest::PlaceTree(CForestTree* tree, const Q_Terrain& terrain, uint32_t c, uint32_t r, float xOffset,
                        float yOffset, uint32_t kind)
{
    const float tw = float(terrain.m_nWorldWidth) / float(terrain.m_nVertexColumns - 1);
    const float th = float(terrain.m_nWorldHeight) / float(terrain.m_nVertexRows - 1);
    const float width = float(terrain.m_nWorldWidth), height = float(terrain.m_nWorldHeight);
    float x = xOffset + float(c) * tw + tw / 2.0f;
    float y = yOffset + float(r) * th + th / 2.0f;
    x = x < 4.0f ? 4.0f : std::min(x, width - 3.0f);
    y = y < 4.0f ? 4.0f : std::min(y, height - 3.0f);
    tree->vPosition.Set(x, y, terrain.GetGroundHeight(x, y));
    tree->nModelType = m_ForestType.m_ModelTypes[kind];
    tree->nTreeType = m_ForestType.m_TreeTypes[kind];
    tree->strObjectName = m_ForestType.m_ObjectNames[kind];
    tree->strTypeName = m_ForestType.m_TypeNames[kind];
    tree->strSecondName.Clear();
    tree->nModelIndex = ModelIndexOf(tree->nModelType);
}

// The first tree of a cell holds the table entry. A later one for the same cell is still drawn and
// saved through m_Trees, but the table does not point to it.
void CForest::Link(CForestTree* tree)
{
    TreeNode* node = m_Trees.AddTail(tree);
    if (tree->nCell >= 0 && uint32_t(tree->nCell) < m_Cells.size() && !m_Cells[size_t(tree->nCell)])
        m_Cells[size_t(tree->nCell)] = node;
}

void CForest::Fill(Q_Terrain* terrain, int32_t health, int32_t spare)
{
    if (!terrain || !terrain->m_pVertices || !m_bHasType || m_ForestType.m_nTreeCount <= 0 || !m_pCatalog ||
        m_Cells.empty() || !m_pDoc)
        return;
    m_pTerrain = terrain;
    // A generator of its own from the same seed: the same map fills the same.
    Q_Random random;
    Ranges ranges;
    // Steps of 4 tiles over cells of 2 x 2 tiles try every second cell in each direction.
    for (uint32_t r = 0; r < terrain->m_nHeight; r += 4) {
        for (uint32_t c = 0; c < terrain->m_nWidth; c += 4) {
            const int32_t cell = CellIndexOf(*terrain, int32_t(r), int32_t(c));
            if (cell < 0 || m_Cells[size_t(cell)] || !CellQualifies(*terrain, c, r, ranges))
                continue;
            auto* tree = new CForestTree;
            tree->nId = m_pDoc->TakeNextId();
            // The order of these draws decides the forest: moving, adding or dropping one shifts
            // the numbers of the trees after it. Fill casts no shadows; UpdateShadows does that
            // for the whole list.
            const float xOffset = random.NextFloat(ranges.xMin, ranges.xMax);
            const float yOffset = random.NextFloat(ranges.yMin, ranges.yMax);
            tree->vScale.x = random.NextFloat(0.93f, 1.2f);
            tree->vScale.y = random.NextFloat(0.93f, 1.2f);
            tree->vScale.z = random.NextFloat(0.9f, 1.3f);
            const float blue = random.NextFloat(0.6f, 1.0f);
            const float green = random.NextFloat(0.6f, 1.0f);
            const float red = random.NextFloat(0.6f, 1.0f);
            tree->color.Set(red, green, blue, 1.0f);
            tree->orientation.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), random.NextFloat(0.0f, 359.9f));
            tree->nHealth = health;
            tree->nSpare = spare;
            tree->nCell = cell;
            PlaceTree(tree, *terrain, c, r, xOffset, yOffset,
                      random.NextBelow(uint32_t(m_ForestType.m_nTreeCount)));
            Link(tree);
        }
    }
}

// Plants one tree at a tile, whatever the tile's kind, with numbers from the document's generator
// instead of a fresh one. False when the cell is taken or off the map, or when the type, catalog
// or cell table is not set up.
bool CForest::AddTree(CWedDoc* doc, int32_t row, int32_t column, int32_t health, int32_t spare)
{
    Q_Terrain* terrain = doc ? doc->GetTerrain() : nullptr;
    if (!terrain || !terrain->m_pVertices || m_Cells.empty() || !m_bHasType ||
        m_ForestType.m_nTreeCount <= 0 || !m_pCatalog)
        return false;
    const int32_t cell = CellIndexOf(*terrain, row, column);
    if (cell < 0 || m_Cells[size_t(cell)])
        return false;
    m_pDoc = doc;
    m_pTerrain = terrain;
    Q_Random& random = doc->m_Random;
    auto* tree = new CForestTree;
    tree->nId = doc->TakeNextId();
    tree->vScale.x = random.NextFloat(0.93f, 1.2f);
    tree->vScale.y = random.NextFloat(0.93f, 1.2f);
    tree->vScale.z = random.NextFloat(0.9f, 1.3f);
    const float blue = random.NextFloat(0.6f, 1.0f);
    const float green = random.NextFloat(0.6f, 1.0f);
    const float red = random.NextFloat(0.6f, 1.0f);
    tree->color.Set(red, green, blue, 1.0f);
    tree->orientation.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), random.NextFloat(0.0f, 359.9f));
    const float xOffset = random.NextFloat(-1.5f, 1.5f);
    const float yOffset = random.NextFloat(-1.5f, 1.5f);
    tree->nHealth = health;
    tree->nSpare = spare;
    tree->nCell = cell;
    PlaceTree(tree, *terrain, uint32_t(column), uint32_t(row), xOffset, yOffset,
              random.NextBelow(uint32_t(m_ForestType.m_nTreeCount)));
    Link(tree);
    CastTreeShadow(terrain, *tree);
    return true;
}

// Puts in a copy; the caller keeps its own tree. Id, position and cell come from the original, but
// the model index is looked up anew because it belongs to this forest's tables.
bool CForest::InsertTree(CWedDoc* doc, const CForestTree& tree)
{
    Q_Terrain* terrain = doc ? doc->GetTerrain() : nullptr;
    if (!terrain || tree.nCell < 0 || size_t(tree.nCell) >= m_Cells.size() || m_Cells[size_t(tree.nCell)])
        return false;
    m_pDoc = doc;
    m_pTerrain = terrain;
    auto* copy = new CForestTree(tree);
    // ShadeVertex passes over vertices already on the tree's list, so a copied list would leave
    // those vertices without the new tree's shade.
    copy->shadedVertices.clear();
    copy->nModelIndex = ModelIndexOf(copy->nModelType);
    Link(copy);
    CastTreeShadow(terrain, *copy);
    return true;
}

bool CForest::RemoveTree(CWedDoc* doc, int32_t row, int32_t column)
{
    Q_Terrain* terrain = doc ? doc->GetTerrain() : nullptr;
    if (!terrain || m_Cells.empty())
        return false;
    const int32_t cell = CellIndexOf(*terrain, row, column);
    if (cell < 0 || !m_Cells[size_t(cell)])
        return false;
    TreeNode* node = m_Cells[size_t(cell)];
    CForestTree* tree = node->item;
    // The shadow goes first, as it needs the tree's vertex list, and the visible list must drop
    // the pointer before the tree is deleted.
    RemoveTreeShadow(terrain, *tree);
    m_Visible.RemoveValue(tree);
    m_Trees.Remove(node);
    m_Cells[size_t(cell)] = nullptr;
    // A second tree of a damaged file in that cell takes it over, so that
    // painting can still reach it.
    for (TreeNode* other = m_Trees.head; other; other = other->next)
        if (other->item->nCell == cell) {
            m_Cells[size_t(cell)] = other;
            break;
        }
    delete tree;
    return true;
}

void CForest::ClearTrees(Q_Terrain* terrain)
{
    // Has to precede Clear, which drops the shade sums that name the darkened vertices; their
    // bytes would otherwise stay dark.
    if (terrain)
        ClearShadows(terrain);
    // Clear forgets the type, catalog, document and cell count, so copies carry them across it and
    // the forest can be filled again.
    const CForestType type = m_ForestType;
    const bool hasType = m_bHasType;
    CModelCatalog* catalog = m_pCatalog;
    CWedDoc* doc = m_pDoc;
    const size_t cells = m_Cells.size();
    Clear();
    m_ForestType = type;
    m_bHasType = hasType;
    m_pCatalog = catalog;
    m_pDoc = doc;
    m_Cells.assign(cells, nullptr);
}

// Only z changes. Shadows are traced from x and y, so they still hold.
void CForest::SnapToGround(Q_Terrain* terrain)
{
    if (!terrain)
        return;
    for (TreeNode* node = m_Trees.head; node; node = node->next) {
        Q_Vec3& p = node->item->vPosition;
        p.z = terrain->GetGroundHeight(p.x, p.y);
    }
}

// Draw uses this list as it stands, so it has to be collected again after the view changes or
// trees are added.
void CForest::CollectVisible()
{
    m_Visible.Clear();
    for (TreeNode* node = m_Trees.head; node; node = node->next)
        if (Rasterizer_SphereInFrustum(node->item->vPosition, kVisibleRadius, nullptr))
            m_Visible.AddTail(node->item);
}

void CForest::Draw(CWedDoc* doc)
{
    if (!m_Trees.count || !m_pCatalog)
        return;
    if (Rast_ResetTriangleCount)
        Rast_ResetTriangleCount();
    // Trees are lit by the lights that light everything, never by the
    // lights of one kind of placed object.
    if (doc)
        doc->EnableSceneLightGroups();
    // Each model's material takes the colour of the tree being drawn; its own
    // colour and colour source are put back after the frame.
    struct Saved {
        Q_Material* material;
        Q_Color diffuse;
        uint32_t source;
    };
    std::vector<Saved> saved(m_Models.size(), Saved{nullptr, Q_Color(), 0});
    for (size_t i = 0; i < m_Models.size(); ++i) {
        Q_Material* material = m_Models[i] ? m_Models[i]->GetMaterial() : nullptr;
        if (!material)
            continue;
        saved[i] = {material, material->diffuse, material->diffuseSource};
        material->diffuseSource = 0;
        material->changed = 1;
    }
    for (TreeNode* node = m_Visible.head; node; node = node->next) {
        const CForestTree& tree = *node->item;
        if (tree.nModelIndex < 0 || size_t(tree.nModelIndex) >= m_Models.size() ||
            !m_Models[size_t(tree.nModelIndex)])
            continue;
        Q_Matrix4 world;
        world.SetRotation(tree.orientation);
        world.Scale(tree.vScale);
        world.SetTranslation(tree.vPosition);
        // Trees of one model share its material, so the colour is set anew before each draw.
        if (Q_Material* material = saved[size_t(tree.nModelIndex)].material) {
            material->diffuse = tree.color;
            material->changed = 1;
        }
        m_Models[size_t(tree.nModelIndex)]->Draw(world);
    }
    for (const Saved& s : saved) {
        if (!s.material)
            continue;
        s.material->diffuse = s.diffuse;
        s.material->diffuseSource = 1;
        s.material->changed = 1;
    }
    m_nTriangles = Rast_GetTriangleCount ? Rast_GetTriangleCount() : 0;
}

// --- shadows ---

void CForest::RefreshVertex(Q_Terrain& terrain, uint32_t vertex) const
{
    // Has to follow each change of a shade byte, as the drawn colour is computed from the vertex.
    terrain.SetDrawnVertexDiffuse(vertex, terrain.ComputeLitColor(terrain.m_pVertices[vertex]));
}

// Books one tree's shade on a vertex, at most once per tree. The sum in m_Shades is zero or
// negative and may go past what the byte can show. With `darken` false only the sum and the tree's
// list are updated.
void CForest::ShadeVertex(Q_Terrain& terrain, CForestTree& tree, uint32_t vertex, float amount, bool darken)
{
    amount = std::clamp(amount, 0.0f, 1.0f);
    float& shade = m_Shades.try_emplace(vertex, 0.0f).first->second;
    if (std::find(tree.shadedVertices.begin(), tree.shadedVertices.end(), vertex) !=
        tree.shadedVertices.end())
        return;
    tree.shadedVertices.push_back(vertex);
    shade -= amount;
    if (!darken)
        return;
    Q_TerrainVertex& v = terrain.m_pVertices[vertex];
    // Two trees of shade 0.36 take the byte from 255 to 163 and then to the floor of 76, while the
    // sum reaches -0.72.
    v.shade[0] = uint8_t(ShadeByte(float(v.shade[0]) / 255.0f - amount));
    RefreshVertex(terrain, vertex);
}

void CForest::CastTreeShadow(Q_Terrain* terrain, CForestTree& tree)
{
    TraceTreeShadow(terrain, tree, true);
}

void CForest::AdoptTreeShadow(Q_Terrain* terrain, CForestTree& tree)
{
    TraceTreeShadow(terrain, tree, false);
}

void CForest::TraceTreeShadow(Q_Terrain* terrain, CForestTree& tree, bool darken)
{
    if (!terrain || !terrain->m_pVertices)
        return;
    const Sun sun = SunOf(*terrain);
    if (!sun.shines)
        return;
    const uint32_t vc = terrain->m_nVertexColumns;
    const uint32_t count = vc * terrain->m_nVertexRows;
    const float width = float(terrain->m_nWorldWidth), height = float(terrain->m_nWorldHeight);
    // The vertex at the point and its neighbours east and north; none past
    // the grid's last column or row.
    const auto shadeAround = [&](float x, float y) {
        const uint32_t column = uint32_t(int32_t(0.5f * x)), row = uint32_t(int32_t(0.5f * y));
        const uint32_t v = row * vc + column;
        const bool east = column + 1 < vc;
        // `count` stands for no vertex. Without it, v + 1 in the last column would name the first
        // vertex of the next row.
        for (uint32_t index : {v, east ? v + 1 : count, v + vc, east ? v + vc + 1 : count})
            if (index < count)
                ShadeVertex(*terrain, tree, index, sun.shade, darken);
        return v;
    };
    const float x = std::clamp(tree.vPosition.x, 0.0f, width);
    const float y = std::clamp(tree.vPosition.y, 0.0f, height);
    uint32_t last = shadeAround(x, y);
    // Samples the trail every 2 units along `towards`: a trail of 7 gives t = 2, 4 and 6. A sample
    // that falls on the same vertex as the last is skipped, and the first one off the map ends the
    // trail.
    for (float t = 2.0f; t < sun.trail; t += 2.0f) {
        const float px = x + t * sun.towards.x, py = y + t * sun.towards.y;
        if (px < 0.0f || px > width || py < 0.0f || py > height)
            break;
        const uint32_t v = uint32_t(int32_t(0.5f * py)) * vc + uint32_t(int32_t(0.5f * px));
        if (v != last)
            last = shadeAround(px, py);
    }
}

void CForest::RemoveTreeShadow(Q_Terrain* terrain, CForestTree& tree)
{
    if (!terrain || !terrain->m_pVertices) {
        tree.shadedVertices.clear();
        return;
    }
    const Sun sun = SunOf(*terrain);
    const uint32_t count = terrain->m_nVertexColumns * terrain->m_nVertexRows;
    for (uint32_t vertex : tree.shadedVertices) {
        float& shade = m_Shades[vertex];
        // Taking one of two shades of 0.36 off gives -0.72 + 0.36 = -0.36, so the byte becomes 255
        // * 0.64 = 163; the byte alone, held at 76, could not tell that. The cap at 0 matters when
        // the sun has changed since the shadow was cast.
        shade = std::min(shade + sun.shade, 0.0f);
        if (vertex >= count)
            continue;
        terrain->m_pVertices[vertex].shade[0] = uint8_t(ShadeByte(1.0f + shade));
        RefreshVertex(*terrain, vertex);
    }
    tree.shadedVertices.clear();
}

// Resets only the vertices on record in m_Shades. The trees' lists are emptied as well, or
// ShadeVertex would pass over those vertices at the next cast.
void CForest::ClearShadows(Q_Terrain* terrain)
{
    if (!terrain || !terrain->m_pVertices)
        return;
    const uint32_t count = terrain->m_nVertexColumns * terrain->m_nVertexRows;
    for (auto& [vertex, shade] : m_Shades) {
        shade = 0.0f;
        if (vertex >= count)
            continue;
        terrain->m_pVertices[vertex].shade[0] = 255;
        RefreshVertex(*terrain, vertex);
    }
    for (TreeNode* node = m_Trees.head; node; node = node->next)
        node->item->shadedVertices.clear();
}

// Starts from cleared ground because the shade and its reach depend on the sun, which may differ
// from that of the last cast.
void CForest::UpdateShadows(Q_Terrain* terrain)
{
    ClearShadows(terrain);
    for (TreeNode* node = m_Trees.head; node; node = node->next)
        CastTreeShadow(terrain, *node->item);
}

// --- the level file ---

void CForest::CollectNames(Q_Array<Q_String>& names) const
{
    for (const TreeNode* node = m_Trees.head; node; node = node->next)
        Wed_AddItemNames(names, *node->item);
}

// Replaces the world's records with one per tree, in list order. Health, spare value, id and model
// type are not among the fields set here; LoadFromWorld takes a new id and finds the model type
// through the type name.
void CForest::BakeToWorld(Q_World& world, const Q_StringArray& names) const
{
    world.ReleaseTreeRecords();
    world.m_nTreeCount = m_Trees.count;
    world.m_pTrees = m_Trees.count ? new Q_WorldTree[m_Trees.count]() : nullptr;
    uint32_t i = 0;
    for (const TreeNode* node = m_Trees.head; node; node = node->next) {
        const CForestTree& tree = *node->item;
        Q_WorldTree& record = world.m_pTrees[i++];
        record.orientation = tree.orientation;
        record.position = tree.vPosition;
        record.typeId = uint32_t(tree.nTreeType);
        Wed_BakeItemNames(record, tree, names);
        record.scale = tree.vScale;
        record.color = tree.color.packed;
        record.cell = uint32_t(tree.nCell);
    }
}

// Rebuilds the forest from the world's records, then releases them. Without a terrain the table
// has no cells, so every record is dropped. Returns the number dropped.
uint32_t CForest::LoadFromWorld(CWedDoc* doc)
{
    Q_World& world = doc->m_World;
    Q_Terrain* terrain = world.m_pTerrain;
    Init(doc, &doc->m_ModelCatalog, terrain ? CellCountOf(terrain->m_nWidth, terrain->m_nHeight) : 0);
    m_pTerrain = terrain;
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < world.m_nTreeCount && world.m_pTrees; ++i) {
        const Q_WorldTree& record = world.m_pTrees[i];
        const Q_String typeName = Wed_NameAt(world.m_names, record.typeName);
        const int32_t type = typeName.IsEmpty() ? -1 : Wed_FindObjectType(*doc, typeName);
        // A tree must know its kind and stand in a cell of this map.
        if (type < 0 || record.cell >= m_Cells.size()) {
            ++dropped;
            continue;
        }
        const CObjectType& objectType = doc->m_ObjectTypes[uint32_t(type)];
        auto* tree = new CForestTree;
        tree->nId = doc->TakeNextId();
        tree->orientation = record.orientation;
        tree->vPosition = record.position;
        tree->vScale = record.scale;
        tree->color.SetARGB(record.color);
        tree->nCell = int32_t(record.cell);
        Wed_LoadItemNames(*tree, record, world.m_names);
        tree->nTreeType = objectType.m_nTypeValue;
        tree->nModelType = objectType.m_nModelType;
        tree->nModelIndex = ModelIndexOf(tree->nModelType);
        Link(tree);
        // The stored shade bytes hold the tree's shadow already.
        AdoptTreeShadow(terrain, *tree);
    }
    world.ReleaseTreeRecords();
    return dropped;
}

// --- keeping the trees where a height edit found them ---

void CForest::SavePositions(Q_List<CPositionSnapshot>& out) const
{
    for (const TreeNode* node = m_Trees.head; node; node = node->next) {
        CPositionSnapshot record;
        record.nId = node->item->nId;
        record.vPosition = node->item->vPosition;
        out.AddTail(record);
    }
}

// Pairs trees and records by id and removes each record it used; records of trees that are gone
// stay in the list. While both lists have the same order, each match is found at the head, which
// keeps the nested loops short.
void CForest::RestorePositions(Q_List<CPositionSnapshot>& records)
{
    for (TreeNode* node = m_Trees.head; node; node = node->next) {
        for (Q_ListNode<CPositionSnapshot>* r = records.head; r; r = r->next) {
            if (r->item.nId != node->item->nId)
                continue;
            node->item->vPosition = r->item.vPosition;
            records.Remove(r);
            break;
        }
    }
}
