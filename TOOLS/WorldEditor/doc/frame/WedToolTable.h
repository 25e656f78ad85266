// The editor's tools and the frame's command tables: which command chooses
// which tool (its menu text, key, toolbar place, form view and tool-mode bit),
// the toolbar's buttons in order, the show toggles with the hint each sends,
// and the menu texts of the remaining commands.  The frame builds its menus,
// toolbar and keys from these tables; nothing here knows a window.
#pragma once

#include "WedCommandIds.h"
#include "WedHints.h"

#include <cstdint>
#include <span>

struct WedTool {
    int32_t command;
    const char* menuText; // with its key after a tab; null: no menu item
    const char* keyText;  // the key that chooses it ("F1", "Shift+F2")
    int32_t button;       // place on the toolbar from the left, 1..17; 0: no button
    const char* formClass; // the form view shown in the left pane
    uint32_t modeBit;      // the document's tool mode while the tool is active
    uint32_t tipId;        // string id of the tool tip; 0 without a button
    const char* name;      // the tool's name for status texts
};

// The 18 tools in the order of the tool table (Cinematics last).
std::span<const WedTool> Wed_GetTools();
// The tool of the command, or null.
const WedTool* Wed_FindTool(int32_t command);
// The tool whose mode bit is `modeBit`, or null.
const WedTool* Wed_FindToolByMode(uint32_t modeBit);
// The index of the tool in Wed_GetTools (its check flag), or -1.
int32_t Wed_ToolIndex(int32_t command);

// The tool that is active at start-up (Place Objects) and its mode bit.
constexpr int32_t kWedStartTool = ID_TOOL_PLACE_OBJECTS;
constexpr uint32_t kWedStartToolMode = 0x100;

// A toolbar button: its command and tool-tip text id.
struct WedToolbarButton {
    int32_t command;
    uint32_t tipId; // a string id; for Animate World the command id itself
};
// The 18 toolbar buttons from the left: the 17 tools with a button, then
// Animate World.
std::span<const WedToolbarButton> Wed_GetToolbarButtons();
// The tool tip of Animate World's button.
constexpr const char* kWedAnimateTip = "Animate the World (A)";

// The document's show flags that the View menu toggles.
enum class WedShowFlag : int32_t {
    kObjects,
    kClouds,
    kEffects,
    kForest,
    kRice,
    kSoundPoints,
    kTagPoints,
    kWater,
    kEmitters,
    kSoundRanges,
    kNormals,
    kGrid,
    kFreezeVisibility,
};

struct WedShowToggle {
    int32_t command;
    const char* menuText; // null: only a key
    const char* keyText;
    WedShowFlag flag;
    WedHint hint; // sent with the frame's origin after the flag flips
};
// The 13 show toggles: the View › Objects submenu's ten in menu order, then
// Show Normals, Show Grid and Freeze Visibility.
std::span<const WedShowToggle> Wed_GetShowToggles();
const WedShowToggle* Wed_FindShowToggle(int32_t command);

// Menu text (with its key) of a command that is not a tool or a show toggle:
// File, Edit, the rest of View, Help.  Null for a command without a menu item.
const char* Wed_CommandMenuText(int32_t command);

// A key that works without a menu item.
struct WedCommandKey {
    int32_t command;
    const char* keyText;
};
// Keys of commands that have no menu item: Cinematics, Freeze Visibility, eye
// dropper, Info window and the second Undo key.
std::span<const WedCommandKey> Wed_GetKeysWithoutMenu();

// Fill modes of the Wireframe command: 3 solid, 2 wireframe.
constexpr int32_t kWedFillSolid = 3;
constexpr int32_t kWedFillWireframe = 2;
// The fill mode after the Wireframe command.
constexpr int32_t Wed_NextFillMode(int32_t fillMode)
{
    return fillMode == kWedFillSolid ? kWedFillWireframe : kWedFillSolid;
}
