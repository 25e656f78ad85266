/*
 * Holds the constant tables behind the tools, toolbar buttons, show toggles, menu texts and extra
 * keys, with the lookups over them. The command id joins the tables: a button or key names a
 * command, and the finders lead from it to the full entry. The row order of the tool table matters
 * too, since Wed_ToolIndex turns it into the index of CWedToolSwitcher's check flags. Spans and
 * pointers handed out refer to the tables themselves, so they stay valid while the program runs
 * and callers must not free them.
 */
#include "WedToolTable.h"

#include "WedStrings.h"

#include <algorithm>
#include <iterator>

namespace {

// A tool's row is its index, and CWedToolSwitcher has 18 check flags for these 18 rows, so a new
// row needs a larger array there. Each mode is a single bit used by one row only, which lets
// Wed_FindToolByMode give one answer. The key is written twice, after the tab in the menu text and
// in the field behind it, and both must change together. Cinematics has no menu text (null), and
// its number and tip id are 0.
constexpr WedTool kTools[] = {
    {ID_TOOL_SELECT_VERTICES, "Select &Vertices\tF1", "F1", 1, "CVertSelectView", 0x1, IDS_TIP_SELECT_VERTICES,
     "Select Vertices"},
    {ID_TOOL_PUSH_PULL_HEIGHT, "&Push\\Pull Hegiht\tF2", "F2", 2, "CVertMoveView", 0x2, IDS_TIP_PUSH_PULL_HEIGHT,
     "Push/Pull Height"},
    {ID_TOOL_PAINT_HEIGHT, "Paint &Height\tF3", "F3", 3, "CPaintHeightView", 0x20, IDS_TIP_PAINT_HEIGHT,
     "Paint Height"},
    {ID_TOOL_SMOOTH_HEIGHT, "&Smooth Height\tF4", "F4", 4, "CSmoothTerrainView", 0x40, IDS_TIP_SMOOTH_HEIGHT,
     "Smooth Height"},
    {ID_TOOL_FLATTEN_HEIGHT, "&Flatten Height\tF5", "F5", 5, "CFlattenView", 0x2000, IDS_TIP_FLATTEN_HEIGHT,
     "Flatten Height"},
    {ID_TOOL_ROUGHEN_HEIGHT, "&Roughen Height\tF6", "F6", 6, "CRoughenView", 0x400, IDS_TIP_ROUGHEN_HEIGHT,
     "Roughen Height"},
    {ID_TOOL_PAINT_TEXTURES, "Paint &Textures\tF7", "F7", 7, "CPaintTextureView", 0x80, IDS_TIP_PAINT_TEXTURES,
     "Paint Textures"},
    {ID_TOOL_PAINT_LAKES, "Paint &Lakes\tF8", "F8", 8, "CEditLakeView", 0x200, IDS_TIP_PAINT_LAKES, "Paint Lakes"},
    {ID_TOOL_PAINT_COLOR, "Paint &Color\tF9", "F9", 9, "CVertPaintView", 0x8, IDS_TIP_PAINT_COLOR, "Paint Color"},
    {ID_TOOL_PAINT_FOREST, "Pai&nt Forest\tF10", "F10", 10, "CForestView", 0x1000, IDS_TIP_PAINT_FOREST,
     "Paint Forest"},
    {ID_TOOL_PAINT_RICE, "Paint R&ice\tF11", "F11", 11, "CRiceView", 0x80000, IDS_TIP_PAINT_RICE, "Paint Rice"},
    {ID_TOOL_PLACE_OBJECTS, "Place &Objects\tF12", "F12", 12, "CObjectsView", 0x100, IDS_TIP_PLACE_OBJECTS,
     "Place Objects"},
    {ID_TOOL_PLACE_TAG_POINTS, "Place Ta&g Points\tShift-F2", "Shift+F2", 13, "CPlaceTagsView", 0x800,
     IDS_TIP_PLACE_TAG_POINTS, "Place Tag Points"},
    {ID_TOOL_DEFINE_PATHS, "D&efine Paths\tShift-F3", "Shift+F3", 14, "CPathDataView", 0x4000,
     IDS_TIP_DEFINE_PATH_DATA, "Define Path Data"},
    {ID_TOOL_CLOUDS, "Clo&uds\tShift-F4", "Shift+F4", 15, "CCloudsView", 0x8000, IDS_TIP_ADJUST_CLOUDS,
     "Adjust Clouds"},
    {ID_TOOL_PLACE_SOUNDS, "Place Sounds\tShift-F5", "Shift+F5", 16, "CSoundView", 0x10000, IDS_TIP_PLACE_SOUNDS,
     "Place Sounds"},
    {ID_TOOL_PLACE_LIGHTS, "Place Lights\tShift-F6", "Shift+F6", 17, "CLightView", 0x20000, IDS_TIP_PLACE_LIGHTS,
     "Place Lights"},
    {ID_TOOL_CINEMATICS, nullptr, "Shift+F7", 0, "CCameraView", 0x40000, 0, "Cinematics"},
};

// The first 17 buttons follow the order of kTools and use the same tip ids, so a change of order
// or tip there belongs here too. Cinematics has no button; the last place goes to Animate World,
// whose command id serves as its tip id as well.
constexpr WedToolbarButton kButtons[] = {
    {ID_TOOL_SELECT_VERTICES, IDS_TIP_SELECT_VERTICES},
    {ID_TOOL_PUSH_PULL_HEIGHT, IDS_TIP_PUSH_PULL_HEIGHT},
    {ID_TOOL_PAINT_HEIGHT, IDS_TIP_PAINT_HEIGHT},
    {ID_TOOL_SMOOTH_HEIGHT, IDS_TIP_SMOOTH_HEIGHT},
    {ID_TOOL_FLATTEN_HEIGHT, IDS_TIP_FLATTEN_HEIGHT},
    {ID_TOOL_ROUGHEN_HEIGHT, IDS_TIP_ROUGHEN_HEIGHT},
    {ID_TOOL_PAINT_TEXTURES, IDS_TIP_PAINT_TEXTURES},
    {ID_TOOL_PAINT_LAKES, IDS_TIP_PAINT_LAKES},
    {ID_TOOL_PAINT_COLOR, IDS_TIP_PAINT_COLOR},
    {ID_TOOL_PAINT_FOREST, IDS_TIP_PAINT_FOREST},
    {ID_TOOL_PAINT_RICE, IDS_TIP_PAINT_RICE},
    {ID_TOOL_PLACE_OBJECTS, IDS_TIP_PLACE_OBJECTS},
    {ID_TOOL_PLACE_TAG_POINTS, IDS_TIP_PLACE_TAG_POINTS},
    {ID_TOOL_DEFINE_PATHS, IDS_TIP_DEFINE_PATH_DATA},
    {ID_TOOL_CLOUDS, IDS_TIP_ADJUST_CLOUDS},
    {ID_TOOL_PLACE_SOUNDS, IDS_TIP_PLACE_SOUNDS},
    {ID_TOOL_PLACE_LIGHTS, IDS_TIP_PLACE_LIGHTS},
    {ID_ANIMATE_WORLD, ID_ANIMATE_WORLD},
};

// The last field is the hint that goes with the flag: clouds have one of their own, sound ranges,
// normals and grid use kRedraw, and the rest use kShowFlags. Freeze Visibility has null for its
// menu text, so code that builds a menu from this table must test for it.
constexpr WedShowToggle kToggles[] = {
    {ID_SHOW_OBJECTS, "Show &Objects\tO", "O", WedShowFlag::kObjects, WedHint::kShowFlags},
    {ID_SHOW_CLOUDS, "Show &Clouds\tC", "C", WedShowFlag::kClouds, WedHint::kCloudDisplay},
    {ID_SHOW_EFFECTS, "Show &Effects\tE", "E", WedShowFlag::kEffects, WedHint::kShowFlags},
    {ID_SHOW_FOREST, "Show &Forest\tF", "F", WedShowFlag::kForest, WedHint::kShowFlags},
    {ID_SHOW_RICE, "Show &Rice\tR", "R", WedShowFlag::kRice, WedHint::kShowFlags},
    {ID_SHOW_SOUND_POINTS, "Show Sound Pts\tS", "S", WedShowFlag::kSoundPoints, WedHint::kShowFlags},
    {ID_SHOW_TAG_POINTS, "Show &Tag Points \tT", "T", WedShowFlag::kTagPoints, WedHint::kShowFlags},
    {ID_SHOW_WATER, "Show &Water\tW", "W", WedShowFlag::kWater, WedHint::kShowFlags},
    {ID_SHOW_EMITTERS, "Show &Particle Emitters\tP", "P", WedShowFlag::kEmitters, WedHint::kShowFlags},
    {ID_SHOW_SOUND_RANGES, "Show SoundPt Ranges\tShift-S", "Shift+S", WedShowFlag::kSoundRanges,
     WedHint::kRedraw},
    {ID_SHOW_NORMALS, "Show &Normals\tN", "N", WedShowFlag::kNormals, WedHint::kRedraw},
    {ID_SHOW_GRID, "Show Grid\tCtrl-G", "Ctrl+G", WedShowFlag::kGrid, WedHint::kRedraw},
    {ID_FREEZE_VISIBILITY, nullptr, "Ctrl+D", WedShowFlag::kFreezeVisibility, WedHint::kShowFlags},
};

// Menu text for a command that is neither a tool nor a show toggle; those carry their text in
// their own tables.
struct CommandText {
    int32_t command;
    const char* text;
};

// In a menu text "&" marks the access letter and the tab sets off the key shown at the right.
constexpr CommandText kCommandTexts[] = {
    {ID_FILE_NEW, "&New\tCtrl+N"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {ID_FILE_SAVE, "&Save\tCtrl+S"},
    {ID_FILE_SAVE_AS, "Save &As..."},
    {ID_BATCH_MAP_CHECKER, "&Batch Map Checker"},
    {ID_APP_EXIT, "E&xit"},
    {ID_EDIT_UNDO, "&Undo\tCtrl-Z"},
    {ID_EDIT_REDO, "&Redo\tCtrl-Y"},
    {ID_SHOW_HISTORY, "Show &History\tH"},
    {ID_PROGRAM_OPTIONS, "&Program Options\tAlt-P"},
    {ID_LEVEL_SETTINGS, "Level Settings..."},
    {ID_ANIMATE_WORLD, "&Animate World\tA"},
    {ID_GAME_CAMERA, "Game &Camera\tG"},
    {ID_LIGHT_TERRAIN, "Light Terrain\tL"},
    {ID_SHOW_STATS, "Show Stats\tAlt-S"},
    {ID_WIREFRAME, "&Wireframe\tCtrl+W"},
    {ID_GOTO_MAP_CENTER, "Goto &Map Center\tX"},
    {ID_HELP_ZOLMARK, "Zolmark &Help"},
    {ID_APP_ABOUT, "&About Zolmark..."},
};

// Cinematics and Freeze Visibility repeat the keys of their own tables, where their menu text is
// null, so a changed key must be changed in both places. Undo is here for its second key, as its
// menu text already shows Ctrl-Z.
constexpr WedCommandKey kKeysWithoutMenu[] = {
    {ID_TOOL_CINEMATICS, "Shift+F7"},  {ID_FREEZE_VISIBILITY, "Ctrl+D"}, {ID_PICK_EYE_DROPPER, "I"},
    {ID_SHOW_INFO, "Ctrl+H"},          {ID_EDIT_UNDO, "Alt+Back"},
};

// The entry of the table that matches, or null.
template <class Entry, size_t N, class Match> const Entry* FindEntry(const Entry (&table)[N], Match match)
{
    // Searches from the top and stops at the first match, so of two rows with the same command
    // only the upper would be found. The array size is deduced, so a new row needs no count
    // changed here.
    const Entry* it = std::find_if(std::begin(table), std::end(table), match);
    return it == std::end(table) ? nullptr : it;
}

} // namespace

std::span<const WedTool> Wed_GetTools()
{
    return kTools;
}

const WedTool* Wed_FindTool(int32_t command)
{
    // Null means that the command is no tool; CWedToolSwitcher relies on this to refuse other
    // commands.
    return FindEntry(kTools, [command](const WedTool& tool) { return tool.command == command; });
}

const WedTool* Wed_FindToolByMode(uint32_t modeBit)
{
    // The whole value must match: 0x8 finds Paint Color, while a combination such as 0x3 finds
    // nothing.
    return FindEntry(kTools, [modeBit](const WedTool& tool) { return tool.modeBit == modeBit; });
}

int32_t Wed_ToolIndex(int32_t command)
{
    const WedTool* tool = Wed_FindTool(command);
    // The entry points into kTools, so the difference is its row: ID_TOOL_PAINT_HEIGHT gives 2.
    // Callers must test for -1 before using it as an index.
    return tool ? int32_t(tool - kTools) : -1;
}

std::span<const WedToolbarButton> Wed_GetToolbarButtons()
{
    return kButtons;
}

std::span<const WedShowToggle> Wed_GetShowToggles()
{
    return kToggles;
}

const WedShowToggle* Wed_FindShowToggle(int32_t command)
{
    // Null for a command that is no show toggle, tools included.
    return FindEntry(kToggles, [command](const WedShowToggle& toggle) { return toggle.command == command; });
}

const char* Wed_CommandMenuText(int32_t command)
{
    const CommandText* entry =
        FindEntry(kCommandTexts, [command](const CommandText& text) { return text.command == command; });
    // Null for tools and toggles too: ID_TOOL_CLOUDS isn't found here, its text is in its WedTool
    // entry.
    return entry ? entry->text : nullptr;
}

std::span<const WedCommandKey> Wed_GetKeysWithoutMenu()
{
    return kKeysWithoutMenu;
}
