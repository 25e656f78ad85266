// The editor's command ids: the menu items, toolbar buttons and keys of the main
// frame.  They are the program's own numbers (the recent-file entries, Exit and
// About keep the framework's), the ones settings and files store.  Many are
// above the highest id the windows toolkit takes for a menu item (0x7FFE), so
// the menus, the toolbar and the keys carry a window id of their own for each
// command (Wed_WindowIdOf); what the windows report goes back through
// Wed_CommandOfWindowId.
#pragma once

#include <cstdint>

enum WedCommand : int32_t {
    // File
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616, // the recent-file list: 57616 .. 57624
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,

    // Edit
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_SHOW_HISTORY = 32840,
    ID_SHOW_INFO = 32841,
    ID_PROGRAM_OPTIONS = 65535,
    ID_LEVEL_SETTINGS = 32843,
    ID_PLAYER_SETTINGS = 32802,

    // Tools
    ID_TOOL_SELECT_VERTICES = 1024,
    ID_TOOL_PUSH_PULL_HEIGHT = 1025,
    ID_TOOL_PAINT_HEIGHT = 32793,
    ID_TOOL_SMOOTH_HEIGHT = 32792,
    ID_TOOL_FLATTEN_HEIGHT = 1057,
    ID_TOOL_ROUGHEN_HEIGHT = 1056,
    ID_TOOL_PAINT_TEXTURES = 1041,
    ID_TOOL_PAINT_LAKES = 1048,
    ID_TOOL_PAINT_COLOR = 1055,
    ID_TOOL_PAINT_FOREST = 1049,
    ID_TOOL_PAINT_RICE = 1044,
    ID_TOOL_PLACE_OBJECTS = 1042,
    ID_TOOL_PLACE_TAG_POINTS = 1058,
    ID_TOOL_DEFINE_PATHS = 1060,
    ID_TOOL_CLOUDS = 1061,
    ID_TOOL_PLACE_SOUNDS = 32830,
    ID_TOOL_PLACE_LIGHTS = 32831,
    ID_TOOL_CINEMATICS = 32832,

    // View: show toggles
    ID_SHOW_OBJECTS = 32845,
    ID_SHOW_CLOUDS = 32821,
    ID_SHOW_EFFECTS = 32825,
    ID_SHOW_FOREST = 32811,
    ID_SHOW_RICE = 32817,
    ID_SHOW_SOUND_POINTS = 32836,
    ID_SHOW_TAG_POINTS = 32822,
    ID_SHOW_WATER = 32818,
    ID_SHOW_EMITTERS = 32826,
    ID_SHOW_SOUND_RANGES = 32837,
    ID_SHOW_NORMALS = 32800,
    ID_SHOW_GRID = 32804,
    ID_FREEZE_VISIBILITY = 32805,

    // View: other commands
    ID_ANIMATE_WORLD = 32810,
    ID_GAME_CAMERA = 32803,
    ID_LIGHT_TERRAIN = 32824,
    ID_SHOW_STATS = 32828,
    ID_WIREFRAME = 32773,
    ID_GOTO_MAP_CENTER = 32829,
    ID_SHADE_FLAT = 32776,
    ID_SHADE_GOURAUD = 32777,
    ID_PICK_EYE_DROPPER = 1012,
    ID_PICK_MAGIC_WAND = 1015,
    ID_RANDOM_TERRAIN = 32798,
    ID_BATCH_MAP_CHECKER = 32835,
    ID_IMPORT_HEIGHTMAP = 32842,

    // Help
    ID_HELP_ZOLMARK = 32846,
};

// The number of entries of the recent-file list.
constexpr int32_t kWedRecentFileCount = 9;

// The window id of a command (or of any id the program gives a menu item, such
// as a popup menu's): ids below 0x6000 stay as they are, the program's ranges
// from 0x8000 are moved below 0x7FFF.  -1 for an id that has no window id: one
// in the toolkit's reserved range 4999..5999, one of 0x6000..0x7FFF, or one
// outside every range.
int32_t Wed_WindowIdOf(int32_t command);
// The command of a window id; -1 for a window id no command has.
int32_t Wed_CommandOfWindowId(int32_t windowId);
