/*
 * Plants rice on the tiles of the map, two clumps of one shared model to a plant. The plant list
 * owns the plants, a row-major table with one entry a tile points to list nodes, and the visible
 * list only borrows pointers. Init has to size the table before anything can be planted; after
 * that new, reinserted and loaded plants all enter through Link. Every removal must keep the list,
 * the table and the visible list in step. Drawing uses whatever the last CollectVisible gathered,
 * and the level records carry the plants out and back in.
 */
#include "CRiceField.h"

#include "CModelCatalog.h"
#include "WedDoc.h"
#include "WedLevelNames.h"
#include "WedVegetation.h"

#include "Q_Matrix4.h"
#include "Q_Model.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_World.h"
#include "Q_WorldRecords.h"

#include <algorithm>
#include <cmath>

CRiceField::~CRiceField()
{
    Clear();
}

// The visible list goes first because it holds bare pointers to the plants deleted below. The
// table keeps its size, with the entries back at null.
void CRiceField::DeletePlants()
{
    m_Visible.Clear();
    // A cell names a plant of the list whose cell it is, or none: emptying
    // the plants' own cells empties them all.
    for (PlantNode* node = m_Plants.head; node; node = node->next) {
        const int32_t cell = node->item->nCell;
        if (cell >= 0 && size_t(cell) < m_Cells.size())
            m_Cells[size_t(cell)] = nullptr;
        delete node->item;
    }
    m_Plants.Clear();
}

void CRiceField::Clear()
{
    DeletePlants();
    // The table is all null by now, so it is kept for Init to reuse when the size matches. The
    // test matters when Clear runs twice in a row: swapping an empty table in would throw the kept
    // one away.
    if (!m_Cells.empty())
        m_SpareCells.swap(m_Cells);
    m_Cells.clear();
    m_pCatalog = nullptr;
    m_RiceType.m_nModelType = -1;
    m_pModel = nullptr;
    m_pDoc = nullptr;
}

// A null riceType leaves the field without a model. The table always ends up with exactly the
// given number of null cells, whether taken from the spare or newly assigned.
void CRiceField::Init(CWedDoc* doc, CModelCatalog* catalog, uint32_t cells, const CObjectType* riceType)
{
    // The type may be our own; copy it before Clear forgets it.
    const CObjectType type = riceType ? *riceType : CObjectType();
    Clear();
    m_pDoc = doc;
    m_pCatalog = catalog;
    if (m_SpareCells.size() == cells)
        m_Cells.swap(m_SpareCells);
    else
        m_Cells.assign(cells, nullptr);
    if (riceType) {
        m_RiceType = type;
        if (m_RiceType.m_nModelType != -1 && m_pCatalog)
            m_pModel = m_pCatalog->GetModel(m_RiceType.m_nModelType);
    }
}

// Ignored until Init has supplied a catalogue, since the model is looked up there.
void CRiceField::SetRiceType(const CObjectType& type)
{
    if (!m_pCatalog)
        return;
    m_RiceType = type;
    if (m_RiceType.m_nModelType != -1)
        m_pModel = m_pCatalog->GetModel(m_RiceType.m_nModelType);
}

void CRiceField::RemoveAll()
{
    const CObjectType type = m_RiceType;
    Init(m_pDoc, m_pCatalog, uint32_t(m_Cells.size()), &type);
}

// Tests one tile of a 2 x 2 block whose first tile is (row, column). Corners 0 and 1 are the tiles
// of the block's second row, 2 and 3 those of its first. A first-row tile counts only if the
// second row holds rice too: with rice in the lowest byte alone, corner 3 gives false.
bool CRiceField::IsRiceCell(const Q_Terrain& terrain, int32_t row, int32_t column, int32_t corner)
{
    if (row < 0 || column < 0)
        return false;
    // The block's codes: (b, a+2) in the top byte, then (b+2, a+2), (b, a), (b+2, a).
    const uint32_t codes = terrain.GetBlockTileCodes(uint32_t(column), uint32_t(row));
    const auto rice = [codes](uint32_t shift) { return (codes >> shift & 0xFF) == kRiceCode; };
    const bool top = rice(24) || rice(16);
    switch (corner) {
    case 0:
        return rice(24);
    case 1:
        return rice(16);
    case 2:
        return rice(8) && top;
    case 3:
        return rice(0) && top;
    default:
        return false;
    }
}

// Turns the upright model so that its up axis follows the normal of the vertex at the tile's own
// column and row.
Q_Quaternion CRiceField::LeanOf(const Q_Terrain& terrain, uint32_t column, uint32_t row)
{
    Q_Vec3 n(0.0f, 0.0f, 1.0f);
    terrain.GetVertexNormal(n, column + row * terrain.m_nVertexColumns);
    Q_Vec3 a, b;
    // The cross product with straight up is horizontal and shrinks with the tilt: a normal of
    // (0.6, 0, 0.8) gives length 0.6, a level one gives 0, which is caught before Normalize.
    a.Cross(Q_Vec3(0.0f, 0.0f, 1.0f), n);
    Q_Quaternion lean;
    // Level ground gives no axis to lean about: the plant stands upright
    // (a rotation built from zero axes would not be one).
    if (a.LengthSquared() < 1e-12f)
        return lean;
    a.Normalize();
    b.Cross(a, n);
    b.Normalize();
    Q_Matrix4 axes;
    axes.SetAxes(a, b, n);
    axes.ToQuaternion(lean);
    return lean;
}

// Callers must have checked that the cell is free and inside the table. The new plant belongs to
// the list once Link has taken it.
void CRiceField::NewPlant(Q_Terrain& terrain, uint32_t column, uint32_t row, int32_t health, int32_t spare)
{
    auto* plant = new CRicePlant;
    plant->nId = m_pDoc ? m_pDoc->TakeNextId() : 0;
    // A tile is 2 units wide, so its middle is at 2 * index + 1. For column 3 and row 3 the first
    // clump lands within 6.5 to 7.5 on both axes, the second within 7.5 to 8.5 in y, which may
    // reach into the next row.
    const float bx = float(2 * column + 1), by = float(2 * row + 1);
    const float top = float(terrain.m_nWorldHeight) - 0.5f;
    plant->vFirst.x = bx + m_Random.NextFloat(-0.5f, 0.5f);
    plant->vFirst.y = by + m_Random.NextFloat(-0.5f, 0.5f);
    plant->vSecond.x = bx + m_Random.NextFloat(-0.5f, 0.5f);
    plant->vSecond.y = by + 1.0f + m_Random.NextFloat(-0.5f, 0.5f);
    for (Q_Vec3* clump : {&plant->vFirst, &plant->vSecond}) {
        // In the last row the second clump could fall beyond the map edge, so y is clamped before
        // the height is read there. x needs no clamp because callers leave out the first and last
        // columns.
        clump->y = std::clamp(clump->y, 0.5f, top);
        clump->z = terrain.GetGroundHeight(clump->x, clump->y);
    }
    plant->orientation = LeanOf(terrain, column, row);
    // The same formula finds the cell everywhere here, and SnapToGround takes it apart again: on a
    // map 64 wide, column 5 of row 2 is cell 133, and 133 % 64 = 5, 133 / 64 = 2.
    plant->nCell = int32_t(column + row * terrain.m_nWidth);
    plant->strObjectName = m_RiceType.m_strObjectName;
    plant->strTypeName = m_RiceType.m_strTypeName;
    plant->nSpare = spare;
    plant->nHealth = health;
    Link(plant);
}

// The plant always joins the list, but a cell already taken keeps its first plant. Two plants may
// thus share a tile while the table names only one.
void CRiceField::Link(CRicePlant* plant)
{
    PlantNode* node = m_Plants.AddTail(plant);
    if (plant->nCell >= 0 && size_t(plant->nCell) < m_Cells.size() && !m_Cells[size_t(plant->nCell)])
        m_Cells[size_t(plant->nCell)] = node;
}

// Existing plants stay and their tiles do not count towards the gaps, which run on across row
// ends.
void CRiceField::Fill(Q_Terrain* terrain, int32_t health, int32_t spare)
{
    if (!terrain || m_Cells.empty())
        return;
    int32_t skip = m_Random.NextInt(5, 8);
    int32_t counter = 0;
    const uint32_t columns = terrain->m_nWidth;
    for (uint32_t r = 0; r < terrain->m_nHeight; ++r) {
        for (uint32_t c = 1; c + 1 < columns; ++c) {
            const int32_t odd = int32_t(c % 2);
            const int32_t blockColumn = int32_t(c) - odd;
            // Even rows are the first row of their block, odd rows the second. Tile column 5, row
            // 4 asks block (4, 4) for corner 3; column 5, row 5 asks the same block for corner 1.
            const bool rice = r % 2 == 0 ? IsRiceCell(*terrain, int32_t(r), blockColumn, 2 + odd)
                                         : IsRiceCell(*terrain, int32_t(r) - 1, blockColumn, odd);
            const size_t cell = c + size_t(r) * columns;
            if (!rice || cell >= m_Cells.size() || m_Cells[cell])
                continue;
            // With skip at 5, four rice tiles are planted and the fifth stays bare; then a new gap
            // is drawn, so the bare spots do not line up.
            if (++counter < skip) {
                NewPlant(*terrain, c, r, health, spare);
            } else {
                counter = 0;
                skip = m_Random.NextInt(5, 8);
            }
        }
    }
}

// Unlike Fill this also refuses the last row, and RemovePlant keeps to the same bounds.
bool CRiceField::AddPlant(Q_Terrain* terrain, int32_t row, int32_t column, int32_t health, int32_t spare)
{
    if (!terrain || m_Cells.empty() || row < 0 || column <= 0 || uint32_t(column) + 1 >= terrain->m_nWidth ||
        uint32_t(row) + 1 >= terrain->m_nHeight)
        return false;
    const size_t cell = size_t(column) + size_t(row) * terrain->m_nWidth;
    if (cell >= m_Cells.size() || m_Cells[cell])
        return false;
    NewPlant(*terrain, uint32_t(column), uint32_t(row), health, spare);
    return true;
}

// Stores its own copy with id, clumps and lean unchanged; the caller keeps the plant passed in.
bool CRiceField::InsertPlant(const CRicePlant& plant)
{
    if (plant.nCell < 0 || size_t(plant.nCell) >= m_Cells.size() || m_Cells[size_t(plant.nCell)])
        return false;
    Link(new CRicePlant(plant));
    return true;
}

// Accepts the border tiles as well, which AddPlant and RemovePlant refuse.
const CRicePlant* CRiceField::PlantAt(const Q_Terrain& terrain, int32_t row, int32_t column) const
{
    if (row < 0 || column < 0 || uint32_t(column) >= terrain.m_nWidth || uint32_t(row) >= terrain.m_nHeight)
        return nullptr;
    return GetPlantInCell(uint32_t(column) + uint32_t(row) * terrain.m_nWidth);
}

bool CRiceField::RemovePlant(Q_Terrain* terrain, int32_t row, int32_t column)
{
    if (!terrain || m_Cells.empty() || row < 0 || column <= 0 || uint32_t(column) + 1 >= terrain->m_nWidth ||
        uint32_t(row) + 1 >= terrain->m_nHeight)
        return false;
    const size_t cell = size_t(column) + size_t(row) * terrain->m_nWidth;
    if (cell >= m_Cells.size() || !m_Cells[cell])
        return false;
    PlantNode* node = m_Cells[cell];
    CRicePlant* plant = node->item;
    // Every pointer to the plant has to be gone before the delete at the end, or Draw would follow
    // a dead one.
    m_Visible.RemoveValue(plant);
    m_Plants.Remove(node);
    m_Cells[cell] = nullptr;
    // A second plant of a damaged file in that tile takes it over.
    for (PlantNode* other = m_Plants.head; other; other = other->next)
        if (size_t(other->item->nCell) == cell) {
            m_Cells[cell] = other;
            break;
        }
    delete plant;
    return true;
}

// Clumps keep their x and y; only the heights and the lean follow the changed terrain. The width
// test also guards the division below.
void CRiceField::SnapToGround(Q_Terrain* terrain)
{
    if (!terrain || !terrain->m_nWidth)
        return;
    for (PlantNode* node = m_Plants.head; node; node = node->next) {
        CRicePlant& plant = *node->item;
        for (Q_Vec3* clump : {&plant.vFirst, &plant.vSecond})
            clump->z = terrain->GetGroundHeight(clump->x, clump->y);
        const uint32_t cell = uint32_t(plant.nCell);
        const uint32_t column = cell % terrain->m_nWidth, row = cell / terrain->m_nWidth;
        if (row < terrain->m_nHeight)
            plant.orientation = LeanOf(*terrain, column, row);
    }
}

// Only the first clump is tested. The second, planted up to 2 units further in y and 1 aside in x,
// is drawn or left out with it.
void CRiceField::CollectVisible()
{
    m_Visible.Clear();
    for (PlantNode* node = m_Plants.head; node; node = node->next)
        if (Rasterizer_SphereInFrustum(node->item->vFirst, kVisibleRadius, nullptr))
            m_Visible.AddTail(node->item);
}

// Refreshes the visible list as a side effect, so a later Draw uses this result.
uint32_t CRiceField::CountVisible()
{
    CollectVisible();
    return m_Visible.count;
}

void CRiceField::Draw(CWedDoc* doc)
{
    if (!m_pModel || !m_Visible.count)
        return;
    // Rice is lit as the trees are, by the lights that light everything.
    if (doc)
        doc->EnableSceneLightGroups();
    for (PlantNode* node = m_Visible.head; node; node = node->next) {
        const CRicePlant& plant = *node->item;
        // Both clumps share one rotation, so only the translation changes between the two draws.
        Q_Matrix4 world;
        world.SetRotation(plant.orientation);
        for (const Q_Vec3* clump : {&plant.vFirst, &plant.vSecond}) {
            world.SetTranslation(*clump);
            m_pModel->Draw(world);
        }
    }
}

void CRiceField::CollectNames(Q_Array<Q_String>& names) const
{
    for (const PlantNode* node = m_Plants.head; node; node = node->next)
        Wed_AddItemNames(names, *node->item);
}

void CRiceField::BakeToWorld(Q_World& world, const Q_StringArray& names) const
{
    world.ReleaseRiceRecords();
    world.m_nRicePlantCount = m_Plants.count;
    world.m_pRicePlants = m_Plants.count ? new Q_WorldRicePlant[m_Plants.count]() : nullptr;
    uint32_t i = 0;
    for (const PlantNode* node = m_Plants.head; node; node = node->next) {
        const CRicePlant& plant = *node->item;
        Q_WorldRicePlant& record = world.m_pRicePlants[i++];
        record.orientation = plant.orientation;
        record.position = plant.vFirst;
        record.typeId = uint32_t(m_RiceType.m_nTypeValue);
        Wed_BakeItemNames(record, plant, names);
        // The record has no field for a second position, so the scale field carries the second
        // clump and value the cell. LoadFromWorld reads them back the same way.
        record.scale = plant.vSecond;
        record.value = uint32_t(plant.nCell);
    }
}

uint32_t CRiceField::LoadFromWorld(CWedDoc* doc)
{
    Q_World& world = doc->m_World;
    const Q_Terrain* terrain = world.m_pTerrain;
    // Init's Clear resets the model type, so the current type is handed back in and stays in force
    // if no record is accepted.
    const CObjectType type = m_RiceType;
    Init(doc, &doc->m_ModelCatalog, terrain ? terrain->m_nWidth * terrain->m_nHeight : 0, &type);
    uint32_t dropped = 0;
    bool first = true;
    for (uint32_t i = 0; i < world.m_nRicePlantCount && world.m_pRicePlants; ++i) {
        const Q_WorldRicePlant& record = world.m_pRicePlants[i];
        const Q_String typeName = Wed_NameAt(world.m_names, record.typeName);
        const int32_t found = typeName.IsEmpty() ? -1 : Wed_FindObjectType(*doc, typeName);
        // A plant must know its kind and stand on a tile of this map.
        if (found < 0 || record.value >= m_Cells.size()) {
            ++dropped;
            continue;
        }
        // The field has one type for all its plants, taken from the first accepted record; later
        // plants of other known types are drawn with that model too.
        if (first) {
            SetRiceType(doc->m_ObjectTypes[uint32_t(found)]);
            first = false;
        }
        auto* plant = new CRicePlant;
        plant->nId = doc->TakeNextId();
        plant->orientation = record.orientation;
        plant->vFirst = record.position;
        plant->vSecond = record.scale;
        plant->nCell = int32_t(record.value);
        Wed_LoadItemNames(*plant, record, world.m_names);
        Link(plant);
    }
    world.ReleaseRiceRecords();
    return dropped;
}

// The lean is not part of the snapshot, only the id and both clumps.
void CRiceField::SavePositions(Q_List<CPositionSnapshot>& out) const
{
    for (const PlantNode* node = m_Plants.head; node; node = node->next)
        out.AddTail({node->item->nId, node->item->vFirst, node->item->vSecond});
}

// Matches by id and uses up each record it applies, leaving the others in the caller's list.
// Plants without a record stay where they are.
void CRiceField::RestorePositions(Q_List<CPositionSnapshot>& records)
{
    for (PlantNode* node = m_Plants.head; node; node = node->next) {
        for (Q_ListNode<CPositionSnapshot>* r = records.head; r; r = r->next) {
            if (r->item.nId != node->item->nId)
                continue;
            node->item->vFirst = r->item.vPosition;
            node->item->vSecond = r->item.vExtra;
            records.Remove(r);
            // The record just removed must not be used to step on, so the search ends here.
            break;
        }
    }
}
