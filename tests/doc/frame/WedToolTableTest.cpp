/*
 * Pins the tables behind the frame's tools, show toggles and toolbar to literal expected values. A
 * tool is looked up by command or by mode bit, and its button number and tip id tie it to the
 * toolbar table and the string table. The tests also check that tool and toggle commands are
 * unique, and how the fill mode flips.
 */
#include "WedToolTable.h"

#include "WedStrings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The expected values for one tool; a button of 0 means the tool has no toolbar button.
struct ToolCase {
    int32_t command;
    const char* key;
    int32_t button;
    const char* form;
    uint32_t bit;
};

// The rows follow the button numbers 1 to 17, with the tool that has no button last. Each bit is a
// single one that no other row uses, which the lookup by mode depends on.
const ToolCase kToolCases[] = {
    {1024, "F1", 1, "CVertSelectView", 0x1},        {1025, "F2", 2, "CVertMoveView", 0x2},
    {32793, "F3", 3, "CPaintHeightView", 0x20},     {32792, "F4", 4, "CSmoothTerrainView", 0x40},
    {1057, "F5", 5, "CFlattenView", 0x2000},        {1056, "F6", 6, "CRoughenView", 0x400},
    {1041, "F7", 7, "CPaintTextureView", 0x80},     {1048, "F8", 8, "CEditLakeView", 0x200},
    {1055, "F9", 9, "CVertPaintView", 0x8},         {1049, "F10", 10, "CForestView", 0x1000},
    {1044, "F11", 11, "CRiceView", 0x80000},        {1042, "F12", 12, "CObjectsView", 0x100},
    {1058, "Shift+F2", 13, "CPlaceTagsView", 0x800}, {1060, "Shift+F3", 14, "CPathDataView", 0x4000},
    {1061, "Shift+F4", 15, "CCloudsView", 0x8000},  {32830, "Shift+F5", 16, "CSoundView", 0x10000},
    {32831, "Shift+F6", 17, "CLightView", 0x20000}, {32832, "Shift+F7", 0, "CCameraView", 0x40000},
};

TEST(WedToolTable, EveryToolHasItsKeyButtonFormAndModeBit)
{
    // The equal size catches a tool added to the table without a row here, which the lookups below
    // would miss.
    ASSERT_EQ(Wed_GetTools().size(), std::size(kToolCases));
    for (const ToolCase& expected : kToolCases) {
        SCOPED_TRACE(expected.command);
        const WedTool* tool = Wed_FindTool(expected.command);
        ASSERT_NE(tool, nullptr);
        EXPECT_STREQ(tool->keyText, expected.key);
        EXPECT_EQ(tool->button, expected.button);
        EXPECT_STREQ(tool->formClass, expected.form);
        EXPECT_EQ(tool->modeBit, expected.bit);
        // Comparing the pointers shows that both lookups lead to the same table entry, not just to
        // one with equal values.
        EXPECT_EQ(Wed_FindToolByMode(expected.bit), tool);
    }
}

TEST(WedToolTable, CinematicsHasNeitherMenuItemNorButtonNorTip)
{
    const WedTool* cinematics = Wed_FindTool(ID_TOOL_CINEMATICS);
    ASSERT_NE(cinematics, nullptr);
    EXPECT_EQ(cinematics->menuText, nullptr);
    EXPECT_EQ(cinematics->button, 0);
    EXPECT_EQ(cinematics->tipId, 0u);
}

TEST(WedToolTable, MenuTextsKeepTheProgramsSpelling)
{
    // The misspelling is expected as it stands, so correcting it in the table fails here. The tab
    // separates the label from the key text, which is written "Shift-F2" in menus but "Shift+F2"
    // in keyText.
    EXPECT_STREQ(Wed_FindTool(ID_TOOL_PUSH_PULL_HEIGHT)->menuText, "&Push\\Pull Hegiht\tF2");
    EXPECT_STREQ(Wed_FindTool(ID_TOOL_PLACE_TAG_POINTS)->menuText, "Place Ta&g Points\tShift-F2");
    EXPECT_STREQ(Wed_FindShowToggle(ID_SHOW_TAG_POINTS)->menuText, "Show &Tag Points \tT");
}

TEST(WedToolTable, TheToolbarShowsTheSeventeenButtonToolsInOrderThenAnimateWorld)
{
    const auto buttons = Wed_GetToolbarButtons();
    ASSERT_EQ(buttons.size(), 18u);
    // Position i holds button i + 1, so index 13 is button 14, the path data tool on Shift+F3. The
    // last entry, index 17, is left out because ID_ANIMATE_WORLD is checked on its own below.
    for (size_t i = 0; i < 17; ++i) {
        const WedTool* tool = Wed_FindTool(buttons[i].command);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->button, int32_t(i + 1));
        EXPECT_EQ(buttons[i].tipId, tool->tipId);
        EXPECT_FALSE(Wed_GetString(tool->tipId).empty());
    }
    EXPECT_EQ(buttons[17].command, ID_ANIMATE_WORLD);
    EXPECT_STREQ(kWedAnimateTip, "Animate the World (A)");
    EXPECT_EQ(Wed_GetString(buttons[0].tipId), "Select Vertices (F1)");
    EXPECT_EQ(Wed_GetString(buttons[13].tipId), "Define Path Data (Shift-F3)");
}

TEST(WedToolTable, ShowTogglesSendTheirHints)
{
    struct ToggleCase {
        int32_t command;
        WedHint hint;
    };
    // Only eight of the 13 toggles are listed, so a changed hint on one of the others goes
    // unnoticed here.
    const ToggleCase cases[] = {
        {ID_SHOW_CLOUDS, WedHint::kCloudDisplay},   {ID_SHOW_SOUND_RANGES, WedHint::kRedraw},
        {ID_SHOW_NORMALS, WedHint::kRedraw},        {ID_SHOW_GRID, WedHint::kRedraw},
        {ID_SHOW_OBJECTS, WedHint::kShowFlags},     {ID_SHOW_WATER, WedHint::kShowFlags},
        {ID_FREEZE_VISIBILITY, WedHint::kShowFlags}, {ID_SHOW_EMITTERS, WedHint::kShowFlags},
    };
    EXPECT_EQ(Wed_GetShowToggles().size(), 13u);
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_NE(Wed_FindShowToggle(c.command), nullptr);
        EXPECT_EQ(Wed_FindShowToggle(c.command)->hint, c.hint);
    }
    EXPECT_EQ(Wed_FindShowToggle(ID_FREEZE_VISIBILITY)->menuText, nullptr);
}

TEST(WedToolTable, EveryCommandIsOutsideTheToolkitsReservedRangeAndUnique)
{
    // One set serves both tables, so a command used by a tool and a toggle fails as well as a
    // repeat within one table.
    std::set<int32_t> seen;
    for (const WedTool& tool : Wed_GetTools())
        EXPECT_TRUE(seen.insert(tool.command).second) << tool.command;
    for (const WedShowToggle& toggle : Wed_GetShowToggles())
        EXPECT_TRUE(seen.insert(toggle.command).second) << toggle.command;
    // This tests the raw command ids, before any mapping to window ids; 4999 and 5999 themselves
    // count as reserved.
    for (int32_t command : seen)
        EXPECT_TRUE(command < 4999 || command > 5999) << command;
}

TEST(WedToolTable, WireframeFlipsBetweenSolidAndWireframe)
{
    EXPECT_EQ(Wed_NextFillMode(kWedFillSolid), kWedFillWireframe);
    EXPECT_EQ(Wed_NextFillMode(kWedFillWireframe), kWedFillSolid);
    // Mode 1 leads to solid too, so the flip goes to wireframe only from solid among the modes
    // tried here.
    EXPECT_EQ(Wed_NextFillMode(1), kWedFillSolid);
}

} // namespace
