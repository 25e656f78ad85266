/*
 * Tests the new level dialog's rules without a window: the choice between listed and custom sizes,
 * the checks on OK, and the lists filled on opening. OnOK and ExchangeCustomFields return an empty
 * optional when the input is accepted, or else an error with the string id, text and control to go
 * back to. GetTileSize then turns the choice into tile counts.
 */
#include "CNewLevelDlg.h"

#include "DocFixture.h"
#include "WedStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CNewLevelDlgOnDoc = DocFixture;

} // namespace

TEST(CNewLevelDlg, CustomSizesAreCheckedOnOK)
{
    struct Case {
        const char* name;
        int32_t width, height;
        // The field range of 4 to 600 is checked before the other rules: 3 is also not divisible
        // by 4 and too small, yet gets the range message. 600 passes range, divisibility and
        // minimum, and only the terrain limit refuses it.
        uint32_t message; // 0: accepted
    } cases[] = {
        {"not divisible by 4", 102, 100, IDS_CUSTOM_NOT_DIVISIBLE},
        {"too small", 96, 200, IDS_CUSTOM_TOO_SMALL},
        {"smallest", 100, 100, 0},
        {"largest the terrain takes", 512, 512, 0},
        {"beyond the terrain", 600, 600, IDS_MAP_SIZE_REFUSED},
        {"below the field's range", 3, 100, IDS_DDX_INT_RANGE},
        {"above the field's range", 100, 604, IDS_DDX_INT_RANGE},
    };
    for (const Case& c : cases) {
        CNewLevelDlg dlg;
        dlg.ToggleCustom();
        dlg.m_nCustomWidth = c.width;
        dlg.m_nCustomHeight = c.height;
        std::optional<WedFieldError> error = dlg.OnOK();
        EXPECT_EQ(error ? error->stringId : 0u, c.message) << c.name;
        EXPECT_EQ(dlg.m_nSizeChoice, CNewLevelDlg::kCustomChoice) << c.name;
    }
}

TEST(CNewLevelDlg, MessagesUseTheStringTableTexts)
{
    CNewLevelDlg dlg;
    dlg.ToggleCustom();
    // The height keeps its default of 100, so the width alone causes each error below.
    dlg.m_nCustomWidth = 96;
    EXPECT_EQ(dlg.OnOK()->text, "Custom values must be at least 100 in each dimension.");
    dlg.m_nCustomWidth = 102;
    EXPECT_EQ(dlg.OnOK()->text, "Custom values must be divisble by 4.");
    dlg.m_nCustomWidth = 3;
    EXPECT_EQ(dlg.OnOK()->text, "Please enter an integer between 4 and 600.");
    EXPECT_EQ(dlg.OnOK()->control, CNewLevelDlg::IDC_CUSTOM_WIDTH);
}

TEST(CNewLevelDlg, FieldsMustHoldIntegers)
{
    CNewLevelDlg dlg;
    EXPECT_EQ(dlg.ExchangeCustomFields("abc", "100")->text, "Please enter an integer.");
    // 200 passes, so the error names the height field for 601.
    EXPECT_EQ(dlg.ExchangeCustomFields("200", "601")->control, CNewLevelDlg::IDC_CUSTOM_HEIGHT);
    // Blanks around a number are ignored.
    EXPECT_FALSE(dlg.ExchangeCustomFields(" 200 ", "300").has_value());
    EXPECT_EQ(dlg.m_nCustomWidth, 200);
    EXPECT_EQ(dlg.m_nCustomHeight, 300);
}

TEST(CNewLevelDlg, TheCustomCheckSwitchesBetweenTheComboAndTheFields)
{
    CNewLevelDlg dlg;
    EXPECT_TRUE(dlg.IsSizeComboEnabled());
    EXPECT_FALSE(dlg.AreCustomFieldsEnabled());
    dlg.ToggleCustom();
    EXPECT_FALSE(dlg.IsSizeComboEnabled());
    EXPECT_TRUE(dlg.AreCustomFieldsEnabled());
    EXPECT_EQ(dlg.m_nSizeChoice, CNewLevelDlg::kCustomChoice);
    dlg.ToggleCustom();
    // The custom check has to be off again first, so that OnOK goes by the combo and leaves the
    // choice at 2.
    dlg.SelectSize(2);
    EXPECT_FALSE(dlg.OnOK().has_value());
    EXPECT_EQ(dlg.m_nSizeChoice, 2);
    EXPECT_EQ(dlg.GetTileSize(), (std::pair<int32_t, int32_t>{196, 196}));
}

TEST(CNewLevelDlg, SizeChoicesGiveTheirTileCounts)
{
    struct Case {
        int32_t choice;
        std::optional<std::pair<int32_t, int32_t>> tiles;
    } cases[] = {{0, {{64, 64}}}, {1, {{128, 128}}}, {2, {{196, 196}}}, {3, {{256, 256}}},
                 {4, {{150, 100}}}, {-1, std::nullopt}, {5, std::nullopt}};
    for (const Case& c : cases) {
        CNewLevelDlg dlg;
        dlg.m_nSizeChoice = c.choice;
        // Custom values are halved into tiles: 300 x 200 gives 150 x 100 for choice 4. Choices 0
        // to 3 must ignore them, and choices outside 0 to 4 give no size.
        dlg.m_nCustomWidth = 300;
        dlg.m_nCustomHeight = 200;
        EXPECT_EQ(dlg.GetTileSize(), c.tiles) << c.choice;
    }
}

TEST_F(CNewLevelDlgOnDoc, OpeningListsTheTileSetsAndResetsTheCustomSize)
{
    CNewLevelDlg& dlg = Doc().m_NewLevelDlg;
    dlg.m_pDoc = &Doc();
    // A leftover from an earlier opening, which OnInitDialog has to replace with 100.
    dlg.m_nCustomWidth = 400;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetTileSetItems(), std::vector<std::string>{"Meadow"});
    // The list shows the name without its extension, while the member keeps the file name.
    EXPECT_STREQ(dlg.m_strTileSet.GetAnsi(), "Meadow.tts");
    EXPECT_EQ(dlg.m_nCustomWidth, 100);
    EXPECT_EQ(dlg.m_nCustomHeight, 100);
    dlg.SetTerrainTypes({{"Grass", 'G'}, {"Dirt", 'D'}});
    // Setting the types selects the first one, so a default tile exists before the user picks any.
    EXPECT_EQ(dlg.m_nDefaultTileCode, 'G');
    dlg.SelectDefaultTile(1);
    EXPECT_EQ(dlg.m_nDefaultTileCode, 'D');
}
