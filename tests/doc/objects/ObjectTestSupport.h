// A new 64-tile map on the demo folder with the model and effect catalogues
// loaded, for the tests of placed objects; objects are placed as the object
// tool places them.
#pragma once

#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CObjectType.h"
#include "WedDoc.h"

#include "DemoDatabase.h"
#include "DocFixture.h"
#include "NewLevelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ObjectDocFixture : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        m_doc->LoadCatalogues();
    }

    // The index of the registered type of that enum name (a test failure
    // when there is none).
    int32_t TypeIndex(const char* typeName)
    {
        const int32_t index = m_doc->FindObjectType(typeName);
        EXPECT_GE(index, 0) << typeName;
        return index;
    }
    // Places an object of the type as the tool does once its preview has made
    // the type ready; null when nothing was placed.
    CMapObject* Place(const char* typeName, const Q_Vec3& position)
    {
        const int32_t index = TypeIndex(typeName);
        if (index < 0)
            return nullptr;
        m_doc->m_ObjectTypes[uint32_t(index)].m_bPlacementReady = 1;
        return Wed_PlaceObject(*m_doc, position, index);
    }
    uint32_t ActiveEffects() const { return m_doc->m_EffectCatalog.GetEffectPool().GetActiveCount(); }
};

// The engine running on the demo folder, and a game database of the demo's
// tables changed by the test, read into m_tables, for the catalogues' tests.
class CatalogueTablesFixture : public DocEngineFixture {
  protected:
    void LoadTables(const std::function<void(gamedb::Database&)>& change)
    {
        gamedb::Database db = demo::DemoDatabase();
        change(db);
        m_tables.Free();
        ASSERT_TRUE(gamedb::WriteFile(db, Folder() / "Catalogue.dat"));
        ASSERT_TRUE(m_tables.Load(EnginePath(Folder() / "Catalogue.dat")));
    }
    // The demo database with the row count of one table declared as given.
    void LoadTablesDeclaringRows(const char* table, uint32_t rows)
    {
        const gamedb::Database db = demo::DemoDatabase();
        gamedb::Layout layout;
        std::vector<uint8_t> bytes = gamedb::Build(db, &layout);
        for (size_t t = 0; t < db.tables.size(); ++t)
            if (db.tables[t].name == table)
                gamedb::PutU32(bytes, layout.rowBlockOffsets[t], rows);
        m_tables.Free();
        ASSERT_TRUE(gamedb::WriteBytes(bytes, Folder() / "Catalogue.dat"));
        ASSERT_TRUE(m_tables.Load(EnginePath(Folder() / "Catalogue.dat")));
    }

    CDataTables m_tables;
};
