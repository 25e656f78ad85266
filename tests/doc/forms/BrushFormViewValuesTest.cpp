/*
 * Checks how a tool form places its brush palette and which brush file it works with. The form's
 * class name selects one of the document's file name members; SetUpPalette loads that file into
 * the palette, and SavePalette writes the palette to its own file name and stores that name in the
 * document. The document's file name must therefore be set before SetUpPalette runs. The file
 * tests work in the fixture's folder, where brush files end up under Levels.
 */
#include "BrushFormViewValues.h"

#include "WedDoc.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ToolFormPalette : public DocFixture {
  protected:
    std::filesystem::path Levels() const { return Folder() / "Levels"; }
};

} // namespace

TEST(ToolForms, CentresThePaletteInTheToolPaneAndPlacesControlsBelowIt)
{
    CBrushPalette palette;
    palette.LayoutForWidth(192);
    const WedFormRect rect = ToolForms::PlacePalette(palette, 192, 7);
    EXPECT_EQ(rect, (WedFormRect{3, 7, 188, 96}));
    // The next control starts below the palette and the gap: 7 + 96 + 4 = 107.
    EXPECT_EQ(ToolForms::Below(rect, 4, rect.x, rect.width, 30), (WedFormRect{3, 107, 188, 30}));
    // The margin right of the grid is no cell: it never picks the next row.
    EXPECT_EQ(palette.CellIndexAt(185, 5), CBrushPalette::kBrushCount);
    // Two rows of 46 end at 92, so y 93 is already in the margin, and the brush count is returned
    // as the "no cell" index.
    EXPECT_EQ(palette.CellIndexAt(5, 93), CBrushPalette::kBrushCount);
}

TEST_F(ToolFormPalette, EachBrushFormKeepsItsOwnBrushFile)
{
    CWedDoc& doc = Doc();
    struct Case {
        const char* formClass;
        const char* key;
        Q_String* name;
    };
    const Case cases[] = {
        {"CPaintHeightView", "Height", &doc.m_strHeightBrushFile},
        {"CSmoothTerrainView", "Smooth", &doc.m_strSmoothBrushFile},
        {"CFlattenView", "Flatten", &doc.m_strFlattenBrushFile},
        {"CRoughenView", "Roughen", &doc.m_strRoughenBrushFile},
        {"CVertMoveView", "Move", &doc.m_strMoveBrushFile},
        {"CVertSelectView", "Select", &doc.m_strSelectBrushFile},
        {"CVertPaintView", "Paint", &doc.m_strPaintBrushFile},
        {"CPathDataView", "PathData", &doc.m_strPathDataBrushFile},
        {"CEditLakeView", "Lake", &doc.m_strLakeBrushFile},
        {"CPaintTextureView", "Texture", &doc.m_strTextureBrushFile},
        // The two vegetation tools share one file.
        {"CForestView", "Veggie", &doc.m_strVeggieBrushFile},
        {"CRiceView", "Veggie", &doc.m_strVeggieBrushFile},
    };
    for (const Case& c : cases) {
        // This compares addresses, not texts: the form must get the document's own member, so that
        // a write through the pointer changes the document.
        EXPECT_EQ(ToolForms::BrushFileOf(doc, c.formClass), c.name) << c.formClass;
        EXPECT_STREQ(ToolForms::BrushFileKeyOf(c.formClass), c.key);
    }
    // A form without a brush palette gets a null pointer, which callers must expect.
    EXPECT_EQ(ToolForms::BrushFileOf(doc, "CObjectsView"), nullptr);
}

TEST_F(ToolFormPalette, TheRiceFormLoadsAndSavesTheVegetationBrushFile)
{
    CWedDoc& doc = Doc();
    CBrushPalette source;
    // The named file is not there, yet the palette must hold brushes afterwards, because
    // BrushAt(0) is dereferenced next.
    source.LoadBrushes(Q_String("nothing-here.wbr"), 0, nullptr);
    // The brush is copied, renamed and put back, so the name in the saved file shows later that
    // the palette was loaded from it and not filled with defaults.
    CTerrainBrush named = *source.BrushAt(0);
    named.m_strName = Q_String("Paddy");
    source.ReplaceBrushAt(0, named);
    ASSERT_TRUE(source.SaveBrushes(Q_String("veggie.wbr")));
    doc.m_strVeggieBrushFile = Q_String("veggie.wbr");

    CBrushPalette palette;
    ToolForms::SetUpPalette(palette, &doc, "CRiceView", 192);
    EXPECT_STREQ(palette.m_strFileName.GetAnsi(), "veggie.wbr");
    EXPECT_STREQ(palette.BrushAt(0)->m_strName.GetAnsi(), "Paddy");
    EXPECT_TRUE(ToolForms::SavePalette(palette, &doc, "CRiceView"));
    EXPECT_STREQ(doc.m_strVeggieBrushFile.GetAnsi(), "veggie.wbr");
}

TEST_F(ToolFormPalette, LoadsTheToolsFileWithTheCurrentBrushAndStoresTheFileItSavesTo)
{
    CWedDoc& doc = Doc();
    CBrushPalette source;
    source.LoadBrushes(Q_String("nothing-here.wbr"), 0, nullptr);
    ASSERT_TRUE(source.SaveBrushes(Q_String("mine.wbr")));

    doc.m_strHeightBrushFile = Q_String("mine.wbr");
    doc.m_CurrentBrush.m_nId = 0;
    CBrushPalette palette;
    ToolForms::SetUpPalette(palette, &doc, "CPaintHeightView", 192);
    EXPECT_EQ(palette.GetCellSize(), 46u);
    EXPECT_EQ(palette.m_nSelectedId, 0);
    EXPECT_EQ(palette.GetBrushCount(), 8u);

    // Another name in case only: the document's stays, and comparisons
    // keep the rule they had.
    const int32_t previous = Q_String::SetCaseSensitive(1);
    palette.m_strFileName = Q_String("MINE.wbr");
    ASSERT_TRUE(ToolForms::SavePalette(palette, &doc, "CPaintHeightView"));
    EXPECT_EQ(Q_String::SetCaseSensitive(previous), 1);
    // Comparing as std::string keeps the check exact in case, whatever the Q_String setting is.
    EXPECT_EQ(std::string(doc.m_strHeightBrushFile.GetAnsi()), "mine.wbr");

    // A file loaded through the palette becomes the tool's.
    palette.m_strFileName = Q_String("other.wbr");
    ASSERT_TRUE(ToolForms::SavePalette(palette, &doc, "CPaintHeightView"));
    EXPECT_TRUE(doc.m_strHeightBrushFile == Q_String("other.wbr"));
    EXPECT_TRUE(std::filesystem::exists(Levels() / "other.wbr"));

    // Without a document there is no file name to store, and the save reports failure.
    EXPECT_FALSE(ToolForms::SavePalette(palette, nullptr, "CPaintHeightView"));
}
