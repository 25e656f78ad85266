/*
 * Carries out the fill, clear and shadow commands of the forest and rice forms on the document.
 * Each command gives up with false when there is no terrain, asks or checks first where it has to,
 * changes m_Forest or m_Rice, then bumps the version and has the views redraw.
 * Wed_TerrainForestType supplies the type that the forest fill needs.
 */
#include "VegetationFormsValues.h"

#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <string>

int32_t Wed_TerrainForestType(const CWedDoc& doc, const std::vector<CForestTypeItem>& types)
{
    const Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return -1;
    // Two lookups in a row: the terrain's number picks an entry of types, and that entry's
    // nTypeIndex picks the document's forest type. Number 2 with nTypeIndex 7 returns 7 if the
    // document has at least 8 types, and -1 if it has only 7.
    const int32_t number = terrain->GetTerrainClassIndex(uint32_t(types.size()));
    if (number < 0 || types[size_t(number)].nTypeIndex >= doc.m_ForestTypes.GetCount())
        return -1;
    return int32_t(types[size_t(number)].nTypeIndex);
}

bool Wed_FillForest(CWedDoc& doc, const std::vector<CForestTypeItem>& types)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return false;
    // A tile set naming a forest type the database does not have is as good
    // as naming none.
    const int32_t type = Wed_TerrainForestType(doc, types);
    if (type < 0) {
        doc.ShowMessage(IDS_NO_FOREST_TYPE);
        return false;
    }
    // Fill is not passed a type or a catalogue, so both have to be set on m_Forest before it runs.
    doc.m_Forest.SetForestType(&doc.m_ForestTypes[uint32_t(type)]);
    doc.m_Forest.SetCatalog(&doc.m_ModelCatalog);
    doc.m_Forest.Fill(terrain, 100, 0);
    doc.BumpVersion();
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kRedraw);
    return true;
}

bool Wed_ClearAllTrees(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return false;
    // Only an OK answer goes on; any other leaves the trees and the version as they are.
    if (doc.ShowMessageText("Are you sure you want to remove all trees?", WedButtons::kOKCancel,
                            WedIcon::kNone, 0, "Remove Trees") != WedAnswer::kOK)
        return false;
    doc.m_Forest.ClearTrees(terrain);
    doc.BumpVersion();
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kRedraw);
    return true;
}

bool Wed_UpdateTreeShadows(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return false;
    doc.m_Forest.UpdateShadows(terrain);
    doc.BumpVersion();
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kRedraw);
    return true;
}

bool Wed_FillRice(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return false;
    doc.m_Rice.Fill(terrain, 100, 0);
    doc.BumpVersion();
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kRedraw);
    return true;
}

bool Wed_ClearAllRice(CWedDoc& doc)
{
    if (!doc.GetTerrain())
        return false;
    if (doc.ShowMessageText("Are you sure you want to remove all Rice?", WedButtons::kOKCancel,
                            WedIcon::kNone, 0, "Remove Rice") != WedAnswer::kOK)
        return false;
    doc.m_Rice.RemoveAll();
    doc.BumpVersion();
    doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kRedraw);
    return true;
}
