// The editor's string table: message, tool-tip and status texts by id, and the
// data-exchange messages of the dialogs.  Texts are UTF-8 and stand exactly as
// the program shows them (typing mistakes included: stored habits and users'
// eyes rely on them).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum WedStringId : uint32_t {
    IDS_ABOUT_CLOSE = 61204,
    IDS_STATUS_MODE = 61207,
    IDS_STATUS_COORDS = 61208,
    IDS_TIP_PAINT_TEXTURES = 61215,
    IDS_TIP_SELECT_VERTICES = 61216,
    IDS_TIP_PUSH_PULL_HEIGHT = 61217,
    IDS_TIP_PAINT_COLOR = 61218,
    IDS_TIP_PAINT_HEIGHT = 61219,
    IDS_TIP_SMOOTH_HEIGHT = 61220,
    IDS_WARN_DELETE_TERRAIN = 61221,
    IDS_TIP_PLACE_OBJECTS = 61222,
    IDS_TIP_PAINT_LAKES = 61225,
    IDS_TIP_PAINT_FOREST = 61226,
    IDS_TIP_ROUGHEN_HEIGHT = 61227,
    IDS_TIP_PLACE_TAG_POINTS = 61228,
    IDS_TIP_FLATTEN_HEIGHT = 61229,
    IDS_TIP_DEFINE_PATH_DATA = 61230,
    IDS_TIP_ADJUST_CLOUDS = 61231,
    IDS_TIP_PLACE_LIGHTS = 61233,
    IDS_TIP_PLACE_SOUNDS = 61234,
    IDS_TIP_PAINT_RICE = 61235,
    IDS_CANT_SAVE_DEFAULT_BRUSH = 61236,
    IDS_NAME_IN_USE = 61237,
    IDS_MODEL_NO_TEXTURES = 61238,
    IDS_CUSTOM_NOT_DIVISIBLE = 61239,
    IDS_NO_FOREST_TYPE = 61240,
    IDS_LIGHT_NOT_CREATABLE = 61241,
    IDS_LIGHT_NOT_CREATED = 61242,
    IDS_NO_DOCUMENT = 61243,
    IDS_SESSION_NOT_SAVED = 61244,
    IDS_NO_FILES_TO_UPDATE = 61245,
    IDS_DOCUMENT_INVALID = 61246,
    IDS_NO_VALID_FILE = 61247,
    IDS_MODEL_NOT_LOADED = 61248,
    IDS_TILESET_NOT_LOADED = 61249,
    IDS_SOUND_NO_FILE = 61251,
    IDS_TOO_MANY_START_POINTS = 61252,
    IDS_LAKE_BRUSH_TOO_SMALL = 61253,
    IDS_LAKE_NEEDS_TERRAIN = 61254,
    IDS_SOUND_NO_FILE_NAME = 61255,
    IDS_SOUND_NOT_LOADED = 61256,
    IDS_SOUND_CANT_PLAY = 61257,
    IDS_CUSTOM_TOO_SMALL = 61261,
    IDS_CHECK_START_POINTS = 61262,
    IDS_CHECK_BUILDINGS_IMPASSABLE = 61263,
    IDS_CREATE_MAP_FIRST = 61265,
    IDS_CHECK_NO_RICE = 61266,
    IDS_CHECK_NO_WATER_POINTS = 61267,
    IDS_CHECK_NO_HORSE_SPAWNS = 61268,
    IDS_CHECK_TOO_MANY_OBJECTS = 61269,
    IDS_HELP_NOT_OPENED = 61270,
    IDS_RESTORE_TRANSLUCENCIES = 61271,
    IDS_TOO_MANY_LIGHTS = 61272,
    IDS_CHECK_START_POINTS_UNDERWATER = 61273,
    IDS_LIGHT_AMBIENT = 61274,
    IDS_LIGHT_POINT = 61275,
    IDS_LIGHT_SPOT = 61276,
    IDS_LIGHT_DIRECTIONAL = 61277,
    IDS_CHECK_START_POINTS_IMPASSABLE = 61278,
    IDS_CHECK_START_POINTS_UNREACHABLE = 61279,

    // Our own messages (the range above 61300 is free in the table).
    IDS_MAP_SIZE_REFUSED = 61301,
    IDS_SAVE_FAILED = 61302,
    // The causes a failed write names.
    IDS_CAUSE_NO_SPACE = 61310,
    IDS_CAUSE_NO_PERMISSION = 61311,
    IDS_CAUSE_OTHER = 61312,
    IDS_OPEN_FAILED = 61320,
    IDS_OPEN_MISSING = 61321,
    IDS_OPEN_UNREADABLE = 61322,
    IDS_OPEN_NOT_A_LEVEL = 61323,
    IDS_OPEN_DAMAGED = 61324,
    IDS_OPEN_LAKES = 61325,

    // The dialogs' data exchange.
    IDS_DDX_INT = 61712,
    IDS_DDX_REAL = 61713,
    IDS_DDX_INT_RANGE = 61714,
    IDS_DDX_REAL_RANGE = 61715,
    IDS_DDX_STRING_SIZE = 61716,
    IDS_DDX_RADIO_BUTTON = 61717,
    IDS_DDX_BYTE = 61718,
    IDS_DDX_UINT = 61719,
};

// The text of the id; empty for an id the table does not hold.
std::string_view Wed_GetString(uint32_t id);
bool Wed_HasString(uint32_t id);

// Replaces "%1" .. "%9" in the text by the arguments in order (a "%" followed
// by anything else stays as it is).
std::string Wed_FormatString(std::string_view text, std::initializer_list<std::string_view> args);
// Wed_FormatString of the id's text.
std::string Wed_FormatStringId(uint32_t id, std::initializer_list<std::string_view> args);

// Every entry, in id order (for tools and tests).
struct WedStringEntry {
    uint32_t id;
    const char* text;
};
const WedStringEntry* Wed_StringTable(uint32_t* count);
