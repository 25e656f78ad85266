// A new level (64 x 64 tiles, flat at height 0) with a fake 3D view that does
// the view's lake work for real, and helpers to lay out footprints and
// inspect the lakes.
#pragma once

#include "CLakeList.h"
#include "ViewLakes.h"
#include "WedDoc.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The fake view with the real lake reflow behind it.
class LakeViewServices : public FakeViewServices {
  public:
    explicit LakeViewServices(CWedDoc& doc) : FakeViewServices(doc) {}
    Q_List<int32_t>* GetAffectedLakes() override { return &lakes.m_AffectedLakes; }
    Q_List<int32_t>* GetAffectedLakes2() override { return &lakes.m_AffectedLakes2; }
    void ReflowLakes(CWedDoc& doc, bool selectionMode, const CBrushVertex* footprint, int32_t count,
                     CLakeUndo* undo) override
    {
        lakes.ReflowLakes(doc, selectionMode, footprint, count, undo);
    }
    CViewLakes lakes;
};

class LakeFixture : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeNewLevel();
        if (HasFatalFailure())
            return;
        m_view = std::make_unique<LakeViewServices>(*m_doc);
        CWedDoc& doc = *m_doc;
        doc.m_fMaxLakeDepth = 3.0f;
        doc.m_fColorRangeStart = 1.0f;
        doc.m_fColorRangeEnd = 3.0f;
        doc.m_LakeColorStart = Q_Color(0xFF0000FFu);
        doc.m_LakeColorEnd = Q_Color(0xFF000040u);
        SetBrush(4, 4, 1.0f);
    }
    void TearDown() override
    {
        m_view.reset();
        DocEngineFixture::TearDown();
    }

    void SetBrush(uint32_t w, uint32_t h, float strength)
    {
        CTerrainBrush& brush = m_doc->m_CurrentBrush;
        brush.m_nWidth = w;
        brush.m_nHeight = h;
        brush.m_fStrength = strength;
        brush.BuildFalloffMap();
    }

    Q_Terrain& Terrain() { return *m_doc->GetTerrain(); }
    int32_t Columns() { return int32_t(Terrain().m_nVertexColumns); }
    int32_t Index(int32_t x, int32_t y) { return x + y * Columns(); }
    Q_TerrainVertex& Vertex(int32_t x, int32_t y) { return Terrain().m_pVertices[Index(x, y)]; }
    CLakeList& Lakes() { return m_doc->m_Lakes; }

    // An n x n square of footprint entries from (x0, y0), weight 1, the rim
    // flagged as border.
    std::vector<CBrushVertex> Square(int32_t x0, int32_t y0, int32_t n)
    {
        std::vector<CBrushVertex> out;
        for (int32_t y = y0; y < y0 + n; ++y)
            for (int32_t x = x0; x < x0 + n; ++x) {
                CBrushVertex entry;
                entry.weight = 1.0f;
                entry.x = x;
                entry.y = y;
                entry.index = Index(x, y);
                entry.border = (x == x0 || y == y0 || x == x0 + n - 1 || y == y0 + n - 1) ? 1 : 0;
                out.push_back(entry);
            }
        return out;
    }
    // Makes the entries the document's footprint.
    void SetFootprint(const std::vector<CBrushVertex>& entries)
    {
        std::copy(entries.begin(), entries.end(), m_doc->m_Footprint);
        m_doc->m_nFootprintCount = int32_t(entries.size());
    }
    // A lake built from an n x n square, its level 0.5 below its lowest rim.
    CLake* BuildLake(int32_t x0, int32_t y0, int32_t n)
    {
        CLake* lake = Lakes().NewLake(*m_doc, 0, 0.0f);
        if (!lake)
            return nullptr;
        const std::vector<CBrushVertex> entries = Square(x0, y0, n);
        lake->Build(*m_doc, nullptr, entries.data(), int32_t(entries.size()));
        Lakes().RebuildSummary();
        return lake;
    }

    // Whether every member of every lake carries the lake's id and its bit,
    // and no vertex carries an id that names no lake.
    ::testing::AssertionResult LakesAreConsistent()
    {
        const uint32_t count = Terrain().m_nVertexColumns * Terrain().m_nVertexRows;
        for (uint32_t k = 0; k < count; ++k) {
            const Q_TerrainVertex& vertex = Terrain().m_pVertices[k];
            if (!vertex.waterBody)
                continue;
            const CLake* lake = Lakes().FindLake(vertex.waterBody);
            if (!lake)
                return ::testing::AssertionFailure() << "vertex " << k << " names lake " << vertex.waterBody;
            const bool under = lake->m_UnderWater.Contains(&vertex), shore = lake->m_Shore.Contains(&vertex);
            if (under == shore)
                return ::testing::AssertionFailure() << "vertex " << k << " is on " << (under ? "both" : "neither")
                                                     << " lists of lake " << vertex.waterBody;
            if (under && !(vertex.flags & Q_TerrainVertexFlags::kLake))
                return ::testing::AssertionFailure() << "vertex " << k << " is under water without the bit";
            if (shore && !(vertex.flags & Q_TerrainVertexFlags::kShore))
                return ::testing::AssertionFailure() << "vertex " << k << " is shore without the bit";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<LakeViewServices> m_view;
};
