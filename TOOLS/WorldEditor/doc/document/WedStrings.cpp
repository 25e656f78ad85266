/*
 * Holds the editor's message texts in one constant table and turns ids into text. The lookups go
 * through a private binary search, so the table has to stay in id order, which is checked at
 * compile time. Formatting is a separate step that works on whatever text it is given; the variant
 * taking an id merely looks the text up first. Nothing here changes after start-up: lookups hand
 * out views into the constant table, while formatting builds a new string.
 */
#include "WedStrings.h"

#include <algorithm>
#include <iterator>

namespace {

// Sorted by id.
constexpr WedStringEntry kStrings[] = {
    {IDS_ABOUT_CLOSE, "Close the About Box"},
    {IDS_STATUS_MODE, "\tMODE: SELECT VERTS"},
    {IDS_STATUS_COORDS, "\tmmmmmmmmmm"},
    {IDS_TIP_PAINT_TEXTURES, "Paint Textures (F7)"},
    {IDS_TIP_SELECT_VERTICES, "Select Vertices (F1)"},
    {IDS_TIP_PUSH_PULL_HEIGHT, "Push/Pull Height (F2)"},
    {IDS_TIP_PAINT_COLOR, "Paint Color (F9)"},
    {IDS_TIP_PAINT_HEIGHT, "Paint Height (F3)"},
    {IDS_TIP_SMOOTH_HEIGHT, "Smooth Height (F4)"},
    {IDS_WARN_DELETE_TERRAIN, "Warning:  Pressing OK will delete your current Terrain!!!"},
    {IDS_TIP_PLACE_OBJECTS, "Place Objects (F12)"},
    {IDS_TIP_PAINT_LAKES, "Paint Lakes (F8)"},
    {IDS_TIP_PAINT_FOREST, "Paint Forest (F10)"},
    {IDS_TIP_ROUGHEN_HEIGHT, "Roughen Height (F6)"},
    {IDS_TIP_PLACE_TAG_POINTS, "Place Tag Points (Shift-F2)"},
    {IDS_TIP_FLATTEN_HEIGHT, "Flatten Height (F5)"},
    {IDS_TIP_DEFINE_PATH_DATA, "Define Path Data (Shift-F3)"},
    {IDS_TIP_ADJUST_CLOUDS, "Adjust Clouds (Shift-F4)"},
    {IDS_TIP_PLACE_LIGHTS, "Place Lights (Shift-F6)"},
    {IDS_TIP_PLACE_SOUNDS, "Place Sounds (Shift-F5)"},
    {IDS_TIP_PAINT_RICE, "Paint Rice (F11)"},
    {IDS_CANT_SAVE_DEFAULT_BRUSH, "Can't save over defBrush.wbr, please save as a different name."},
    {IDS_NAME_IN_USE, " is already being used, please enter another."},
    {IDS_MODEL_NO_TEXTURES, "Sorry, the model has no TexturesResources, not loading it.\n"},
    {IDS_CUSTOM_NOT_DIVISIBLE, "Custom values must be divisble by 4."},
    {IDS_NO_FOREST_TYPE, "No Forest Type is selected. Please select a Forest Type."},
    {IDS_LIGHT_NOT_CREATABLE, "Sorry, these lights don't support creation by the user."},
    {IDS_LIGHT_NOT_CREATED, "Sorry, could not create light."},
    {IDS_NO_DOCUMENT, "Failure: No Document!"},
    {IDS_SESSION_NOT_SAVED, "Warning: Your current session has not been saved.\nDo you wish to SAVE the current Map?"},
    {IDS_NO_FILES_TO_UPDATE, "Couldn't find any files to update."},
    {IDS_DOCUMENT_INVALID, "Document Ptr is invalid.  Try restarting and trying again."},
    {IDS_NO_VALID_FILE, "No valid file or directory specified. Please try again."},
    {IDS_MODEL_NOT_LOADED, "Sorry, the model did not load."},
    {IDS_TILESET_NOT_LOADED, "Failed to load TileSet "},
    {IDS_SOUND_NO_FILE, "Can't place sound, no valid file to play."},
    {IDS_TOO_MANY_START_POINTS,
     "Sorry, you have exceeded the maximum number of start points.\nThe maximum number of start points is "},
    {IDS_LAKE_BRUSH_TOO_SMALL, "Your brush needs to be at least 4x4 to make a lake"},
    {IDS_LAKE_NEEDS_TERRAIN, "Terrain must be present to make a lake"},
    {IDS_SOUND_NO_FILE_NAME, "Sorry. No valid file name to play."},
    {IDS_SOUND_NOT_LOADED, "Sorry, the sound did not load."},
    {IDS_SOUND_CANT_PLAY, "Sorry, this sound is unable to play at this time."},
    {IDS_CUSTOM_TOO_SMALL, "Custom values must be at least 100 in each dimension."},
    {IDS_CHECK_START_POINTS, "Warning! There are not enough start points on the map."},
    {IDS_CHECK_BUILDINGS_IMPASSABLE, "Warning! There are one or more buildings placed on impassable terrain."},
    {IDS_CREATE_MAP_FIRST, "Please create a new map first."},
    {IDS_CHECK_NO_RICE, "Warning! There is no rice on the map."},
    {IDS_CHECK_NO_WATER_POINTS, "Warning! There are no water points on the map."},
    {IDS_CHECK_NO_HORSE_SPAWNS, "Warning! There are no horse spawn points on the map."},
    {IDS_CHECK_TOO_MANY_OBJECTS,
     "Warning! There are too many objects on the map. This includes static objects and rice."},
    {IDS_HELP_NOT_OPENED, "Error opening the Zolmark Help file"},
    {IDS_RESTORE_TRANSLUCENCIES,
     "Are you sure you want to restore all water translucencies to their default settings?"},
    {IDS_TOO_MANY_LIGHTS, "Sorry, you have placed the maximum number of lights."},
    {IDS_CHECK_START_POINTS_UNDERWATER, "Warning! There are one or more start points underwater!"},
    {IDS_LIGHT_AMBIENT, "Ambient Light"},
    {IDS_LIGHT_POINT, "Point Light"},
    {IDS_LIGHT_SPOT, "Spot Light"},
    {IDS_LIGHT_DIRECTIONAL, "Directional Light"},
    {IDS_CHECK_START_POINTS_IMPASSABLE, "Warning!  There are one or more start points on impassable terrain!"},
    {IDS_CHECK_START_POINTS_UNREACHABLE, "Warning!  Two are more start points are unreachable from each other!"},
    {IDS_MAP_SIZE_REFUSED, "A map can be %1 to %2 tiles on each side; %3 x %4 tiles cannot be made."},
    {IDS_SAVE_FAILED, "The level could not be written to %1: %2 The file on disk was not changed."},
    {IDS_CAUSE_NO_SPACE, "there is not enough space on the disk."},
    {IDS_CAUSE_NO_PERMISSION, "you do not have permission to write it."},
    {IDS_CAUSE_OTHER, "%1."},
    {IDS_OPEN_FAILED, "Failed to open document.\n\n%1\n\n%2"},
    {IDS_OPEN_MISSING, "The file does not exist."},
    {IDS_OPEN_UNREADABLE, "The file cannot be read."},
    {IDS_OPEN_NOT_A_LEVEL, "The file is not a level of a version this editor reads."},
    {IDS_OPEN_DAMAGED, "The level is damaged or cut short."},
    {IDS_OPEN_LAKES, "The level's lakes do not fit its terrain."},
    {IDS_DDX_INT, "Please enter an integer."},
    {IDS_DDX_REAL, "Please enter a number."},
    {IDS_DDX_INT_RANGE, "Please enter an integer between %1 and %2."},
    {IDS_DDX_REAL_RANGE, "Please enter a number between %1 and %2."},
    {IDS_DDX_STRING_SIZE, "Please enter no more than %1 characters."},
    {IDS_DDX_RADIO_BUTTON, "Please select a button."},
    {IDS_DDX_BYTE, "Please enter an integer between 0 and 255."},
    {IDS_DDX_UINT, "Please enter a positive integer."},
};

// A new entry has to be put at the place its id demands, or the build stops here; an unsorted
// table would make the binary search miss texts that are present. Equal neighbours pass this
// check, and of two entries with the same id the search would return the first.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const WedStringEntry& a, const WedStringEntry& b) { return a.id < b.id; }));

// Gives a pointer into the constant table, valid for the whole run, or null for an id without an
// entry.
const WedStringEntry* Find(uint32_t id)
{
    // Finds the first entry whose id is not below the wanted one, which need not be a match: 61223
    // has no entry and lands on 61225, the one after 61222.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const WedStringEntry& e, uint32_t key) { return e.id < key; });
    // The end test must come first, because an id above the last entry (61719) yields the end
    // position, which may not be read. The id comparison then turns away near misses such as
    // 61223.
    return it != std::end(kStrings) && it->id == id ? it : nullptr;
}

} // namespace

// Copies nothing: the view points at a string literal, so callers may keep it.
std::string_view Wed_GetString(uint32_t id)
{
    const WedStringEntry* entry = Find(id);
    // For an unknown id the view is empty and its data() is null, so callers should go by its
    // length and not hand data() to a function expecting a C string.
    return entry ? std::string_view(entry->text) : std::string_view();
}

// Tells a missing id from an entry whose text is empty, which the result of Wed_GetString alone
// does not show by its length.
bool Wed_HasString(uint32_t id)
{
    return Find(id) != nullptr;
}

// Works in one pass from left to right and does not scan inserted arguments again, so a file name
// containing "%2" comes out unchanged. With the arguments "1" and "200", "between %1 and %2."
// becomes "between 1 and 200.". An argument may be used several times or not at all.
std::string Wed_FormatString(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    // Just a starting size; the string grows when the arguments are longer than their
    // placeholders.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test keeps a "%" at the very end from reading past the text. A single digit
        // is taken, so "%10" means argument 1 followed by a "0", and "%0" is ordinary text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // Placeholders count from 1 and the arguments from 0: "%1" gives index 0.
            size_t index = size_t(text[i + 1] - '1');
            if (index < args.size()) {
                out += *(args.begin() + index);
                // Steps onto the digit; the loop's own increment then passes it, so the digit is
                // not copied as text.
                ++i;
                continue;
            }
        }
        // A placeholder without a matching argument also ends up here: its "%" is copied now and
        // its digit on the next turn, so "%3" with two arguments stays visible as "%3".
        out += text[i];
    }
    return out;
}

// An unknown id gives an empty string whatever the arguments are, since there is no text to put
// them into.
std::string Wed_FormatStringId(uint32_t id, std::initializer_list<std::string_view> args)
{
    return Wed_FormatString(Wed_GetString(id), args);
}

// The count is optional and may be null. The returned array is the constant table itself, so the
// caller must not free it, and without the count there is no end marker to stop at.
const WedStringEntry* Wed_StringTable(uint32_t* count)
{
    if (count)
        *count = uint32_t(std::size(kStrings));
    return kStrings;
}
