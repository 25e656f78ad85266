/*
 * Checks the two-way mapping between the frame's command ids and the window ids the toolkit
 * accepts. EveryCommand gathers ids from a fixed list and from the tool, toggle, toolbar and key
 * tables, and the first two tests run them through Wed_WindowIdOf, the first also back through
 * Wed_CommandOfWindowId. The later tests pin exact values at chosen points of the ranges, and the
 * -1 that both directions return for an id they refuse.
 */
#include "WedCommandIds.h"
#include "WedToolTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The toolkit takes menu ids below 0x7FFF only, and keeps 4999..5999 for its own.
bool IsUsableWindowId(int32_t id)
{
    return id > 0 && id < 0x7FFF && (id < 4999 || id > 5999);
}

// Every command the frame offers, through its menus, toolbar, keys and the
// brush palette's popup menu (Options, Load Brushes, Save Brushes).
std::vector<int32_t> EveryCommand()
{
    // The result holds duplicates: ID_FREEZE_VISIBILITY is also a show toggle and ID_ANIMATE_WORLD
    // also a toolbar button, so a check for uniqueness has to drop repeats first.
    std::vector<int32_t> commands = {
        ID_FILE_NEW,          ID_FILE_OPEN,         ID_FILE_CLOSE,        ID_FILE_SAVE,       ID_FILE_SAVE_AS,
        ID_APP_ABOUT,         ID_APP_EXIT,          ID_EDIT_UNDO,         ID_EDIT_REDO,       ID_SHOW_HISTORY,
        ID_SHOW_INFO,         ID_PROGRAM_OPTIONS,   ID_LEVEL_SETTINGS,    ID_PLAYER_SETTINGS, ID_FREEZE_VISIBILITY,
        ID_ANIMATE_WORLD,     ID_GAME_CAMERA,       ID_LIGHT_TERRAIN,     ID_SHOW_STATS,      ID_WIREFRAME,
        ID_GOTO_MAP_CENTER,   ID_SHADE_FLAT,        ID_SHADE_GOURAUD,     ID_PICK_EYE_DROPPER, ID_PICK_MAGIC_WAND,
        ID_RANDOM_TERRAIN,    ID_BATCH_MAP_CHECKER, ID_IMPORT_HEIGHTMAP,  ID_HELP_ZOLMARK,    32789,
        32790,                32791,
    };
    for (int32_t i = 0; i < kWedRecentFileCount; ++i)
        commands.push_back(ID_FILE_MRU_FILE1 + i);
    for (const WedTool& tool : Wed_GetTools())
        commands.push_back(tool.command);
    for (const WedShowToggle& toggle : Wed_GetShowToggles())
        commands.push_back(toggle.command);
    for (const WedToolbarButton& button : Wed_GetToolbarButtons())
        commands.push_back(button.command);
    for (const WedCommandKey& key : Wed_GetKeysWithoutMenu())
        commands.push_back(key.command);
    return commands;
}

TEST(WedCommandIds, EveryCommandHasAWindowIdTheToolkitTakesAndComesBackFromIt)
{
    for (int32_t command : EveryCommand()) {
        const int32_t id = Wed_WindowIdOf(command);
        EXPECT_TRUE(IsUsableWindowId(id)) << command << " -> " << id;
        EXPECT_EQ(Wed_CommandOfWindowId(id), command) << command;
    }
}

TEST(WedCommandIds, NoTwoCommandsShareAWindowId)
{
    std::set<int32_t> commands, ids;
    for (int32_t command : EveryCommand()) {
        // Only a command's first appearance is tested, since a repeat maps to the same window id
        // and would fail the insert into ids.
        if (commands.insert(command).second) {
            EXPECT_TRUE(ids.insert(Wed_WindowIdOf(command)).second) << command;
        }
    }
}

TEST(WedCommandIds, TheRecentFilesKeepConsecutiveWindowIds)
{
    const int32_t first = Wed_WindowIdOf(ID_FILE_MRU_FILE1);
    for (int32_t i = 1; i < kWedRecentFileCount; ++i)
        EXPECT_EQ(Wed_WindowIdOf(ID_FILE_MRU_FILE1 + i), first + i);
}

TEST(WedCommandIds, MapsEachRangeAsDocumented)
{
    struct Case {
        const char* name;
        int32_t command;
        int32_t windowId;
    };
    // A moved range shifts by a fixed offset: 32773 is 0x8005 and lands on 0x6005, 57600 is 0xE100
    // and lands on 0x6900, and 65535 is 0xFFFF and lands on 0x77FF.
    const Case cases[] = {
        {"a tool below the limit stays", ID_TOOL_SELECT_VERTICES, 1024},
        {"the eye dropper stays", ID_PICK_EYE_DROPPER, 1012},
        {"the program's commands move down from 0x8000", ID_WIREFRAME, 32773 - 0x8000 + 0x6000},
        {"the framework's commands move down from 0xE000", ID_FILE_NEW, 57600 - 0xE000 + 0x6800},
        {"Exit", ID_APP_EXIT, 57665 - 0xE000 + 0x6800},
        {"Program Options", ID_PROGRAM_OPTIONS, 65535 - 0xF800 + 0x7000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wed_WindowIdOf(c.command), c.windowId) << c.name;
        EXPECT_EQ(Wed_CommandOfWindowId(c.windowId), c.command) << c.name;
    }
}

TEST(WedCommandIds, IdsWithoutAWindowIdAreRefused)
{
    struct Case {
        const char* name;
        int32_t command;
    };
    // 0x6000 is refused as a command because moved commands land from there up; left unchanged,
    // such an id could collide with one of them.
    const Case cases[] = {
        {"none", 0},
        {"negative", -5},
        {"the toolkit's first own id", 4999},
        {"the toolkit's last own id", 5999},
        {"where moved ids land", 0x6000},
        {"just under the limit", 0x7FFE},
        {"between the ranges", 0x9000},
        {"beyond 16 bits", 0x10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wed_WindowIdOf(c.command), -1) << c.name;
    // 57600 is the command ID_FILE_NEW, whose window id is 26880, so a command passed where a
    // window id belongs is refused. 0x7800 is one past 0x77FF, the window id of
    // ID_PROGRAM_OPTIONS.
    for (int32_t windowId : {0, 4999, 5999, 0x7800, 0x7FFF, 0x8000, 57600})
        EXPECT_EQ(Wed_CommandOfWindowId(windowId), -1) << windowId;
}

} // namespace
