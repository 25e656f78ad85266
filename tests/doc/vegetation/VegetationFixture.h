// A document with a flat terrain of its own of any size (odd ones too), tile
// codes the test paints, a sun straight overhead and a two-kind forest type.
#pragma once

#include "CForest.h"
#include "CRiceField.h"
#include "WedDoc.h"

#include "NewLevelFixture.h"

#include "Q_Terrain.h"
#include "Q_TileSetEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class VegetationFixture : public DocViewFixture {
  protected:
    static constexpr uint8_t kForestCode = 'G'; // tile kind 1
    static constexpr uint8_t kOpenCode = 'D';   // tile kind 2

    void SetUp() override
    {
        DocViewFixture::SetUp();
        if (!Ready())
            return;
        m_type.strName = "Test Forest";
        m_type.AddTree(20, 1, "Pine", "STATIC_TREE_PINE");
        m_type.AddTree(21, 2, "Oak", "STATIC_TREE_OAK");
    }

    // A new flat terrain of w x h tiles replaces the document's; every
    // vertex gets the code, forest and rice start empty on it.
    void MakeTerrain(uint32_t w, uint32_t h, uint8_t code = kForestCode)
    {
        CWedDoc& doc = *m_doc;
        delete doc.m_World.m_pTerrain;
        auto* terrain = new Q_Terrain;
        ASSERT_TRUE(terrain->Create(w, h, nullptr));
        doc.m_World.m_pTerrain = terrain;
        delete[] doc.m_pVertexValues;
        doc.m_pVertexValues = new int32_t[(w + 1) * (h + 1)]();
        for (auto [c, kind] : {std::pair<uint8_t, uint32_t>{kForestCode, 1}, {kOpenCode, 2}, {'R', 3}}) {
            auto* entry = new Q_TileSetEntry;
            entry->code = c;
            entry->kind = kind;
            terrain->m_tileSetEntries.AddTail(entry);
        }
        Paint([code](uint32_t, uint32_t) { return code; });
        terrain->m_lights[0].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
        doc.m_Forest.Clear();
        doc.m_Forest.Init(&doc, &doc.m_ModelCatalog, CForest::CellCountOf(w, h));
        doc.m_Forest.SetForestType(&m_type);
        doc.m_Rice.Init(&doc, &doc.m_ModelCatalog, w * h, nullptr);
        CObjectType rice;
        rice.m_strTypeName = "OBJECT_STATIC_RICEWILD";
        rice.m_strObjectName = "Wild Rice";
        rice.m_nTypeValue = 56;
        doc.m_Rice.SetRiceType(rice);
    }
    // Every vertex's tile code from (column, row).
    void Paint(const std::function<uint8_t(uint32_t, uint32_t)>& code)
    {
        Q_Terrain& t = Terrain();
        for (uint32_t r = 0; r < t.m_nVertexRows; ++r)
            for (uint32_t c = 0; c < t.m_nVertexColumns; ++c)
                t.m_pTileCodes[c + r * t.m_nVertexColumns] = code(c, r);
    }
    Q_Terrain& Terrain() { return *m_doc->GetTerrain(); }
    CForest& Forest() { return m_doc->m_Forest; }
    CRiceField& Rice() { return m_doc->m_Rice; }
    uint8_t Shade(uint32_t column, uint32_t row)
    {
        return Terrain().m_pVertices[column + row * Terrain().m_nVertexColumns].shade[0];
    }

    CForestType m_type;
};
