// What a designer made of a map, as plain values a test can compare: every
// list of placed things, the lakes, the pathing categories' masks and grids,
// the passability display and the history.  Two snapshots are equal when the
// document holds the same map in the same state.
#pragma once

#include "WedDoc.h"

#include "Q_PathGrid.h"
#include "Q_PathingCategory.h"
#include "Q_Terrain.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct DocSnapshot {
    std::vector<std::string> things;                 // one line per placed thing or lake
    std::vector<std::vector<uint32_t>> masks;        // per category, the bits that are clear
    std::vector<std::vector<uint32_t>> grids;        // per category, the tiles that are blocked
    std::vector<uint32_t> shownBlocked, shownMasked; // the display's clear bits
    int32_t category = -1, show = 0;
    const void* currentStep = nullptr;
    uint32_t steps = 0;
    bool modified = false;

    bool operator==(const DocSnapshot&) const = default;

    static std::vector<uint32_t> ClearBits(const Q_BitSet& bits)
    {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < bits.bitCount; ++i)
            if (!bits.TestBit(i))
                out.push_back(i);
        out.push_back(bits.bitCount);
        return out;
    }

    // `asStored`: without the ids, which an open hands out afresh, and with
    // the water gather points' names (made of their ids) alike.
    static DocSnapshot Of(const CWedDoc& doc, bool asStored = false)
    {
        DocSnapshot s;
        const auto line = [&](const char* kind, int32_t id, const Q_String& name, const Q_Vec3& p) {
            std::ostringstream out;
            std::string text = name.IsEmpty() ? "" : name.GetAnsi();
            if (asStored && text.rfind("WaterGather_", 0) == 0)
                text = "WaterGather_#";
            out << kind << ' ' << (asStored ? 0 : id) << " '" << text << "' " << p.x << ',' << p.y << ','
                << p.z;
            s.things.push_back(out.str());
        };
        for (const Q_ListNode<CMapObject*>* n = doc.m_Objects.head; n; n = n->next)
            line("object", n->item->m_nId, n->item->m_strName, n->item->m_vPosition);
        const std::pair<const char*, const Q_List<CMapMarker*>*> markers[] = {
            {"waypoint", &doc.m_Waypoints}, {"defence", &doc.m_DefensivePoints},
            {"spawn", &doc.m_SpawnPoints},  {"start", &doc.m_StartPoints},
            {"water", &doc.m_WaterGathers}, {"camera", &doc.m_CameraPoints},
            {"sound", &doc.m_Sounds}};
        for (const auto& [kind, list] : markers)
            for (const Q_ListNode<CMapMarker*>* n = list->head; n; n = n->next)
                line(kind, n->item->m_nId, n->item->m_strName, n->item->m_vPosition);
        for (const Q_ListNode<CEditorLight*>* n = doc.m_Lights.head; n; n = n->next)
            line("light", n->item->m_nId, Q_String(), n->item->m_vPosition);
        for (const Q_ListNode<CForestTree*>* n = doc.m_Forest.GetTrees().head; n; n = n->next)
            line("tree", n->item->nId, n->item->strObjectName, n->item->vPosition);
        for (const Q_ListNode<CRicePlant*>* n = doc.m_Rice.GetPlants().head; n; n = n->next)
            line("rice", n->item->nId, n->item->strObjectName, n->item->vFirst);
        for (const Q_ListNode<Q_WaterLevel>* n = doc.m_Lakes.GetWaterLevels().head; n; n = n->next)
            line("lake", n->item.id, Q_String(), Q_Vec3(n->item.level, 0.0f, 0.0f));
        for (uint32_t i = 0; i < CWedDoc::kPathingCategoryCount; ++i) {
            const Q_PathingCategory* category = doc.m_World.GetPathingCategory(int32_t(i));
            s.masks.push_back(category && category->mask ? ClearBits(*category->mask)
                                                         : std::vector<uint32_t>{});
            s.grids.push_back(category && category->grid ? ClearBits(category->grid->GetCells())
                                                         : std::vector<uint32_t>{});
        }
        s.shownBlocked = ClearBits(doc.m_PassableBits);
        s.shownMasked = ClearBits(doc.m_MaskBits);
        s.category = doc.m_nPassabilityCategory;
        s.show = doc.m_bShowPassability;
        s.currentStep = doc.GetCurrentStep();
        s.steps = doc.m_History.count;
        s.modified = doc.IsModified();
        return s;
    }
};
