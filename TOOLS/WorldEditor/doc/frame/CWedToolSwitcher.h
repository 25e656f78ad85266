// Choosing a tool: the frame's tool commands and the replacement of the left
// pane's form view.  The switcher keeps the frame's tool check flags and the
// current tool command; what it does to windows and the document it asks of its
// host, so the rules run without a display.
//
// A form is always built before the old one goes: when the chosen tool's form
// cannot be built (its form is not part of this program yet, or building it
// fails) the pane keeps the form it has, the current tool command stays, and
// the host is told so it can say so.  The tool itself (its mode in the 3D
// view and its check mark) is chosen all the same, and choosing the previous
// tool again brings everything back in line.
#pragma once

#include "WedToolTable.h"

#include <array>
#include <cstdint>

class IWedToolHost {
  public:
    virtual ~IWedToolHost() = default;
    virtual bool HasDocument() = 0;
    virtual bool HasTerrain() = 0;
    // A message box with OK and the string's text.
    virtual void ShowMessage(uint32_t stringId) = 0;
    // File New through the document (the New Level dialog); false when no map
    // was made.
    virtual bool RunNewDocument() = 0;
    // The 3D view ignores the buttons at its next tick, the tool menu's check
    // mark moves to the command, the document takes the mode and hint 23 goes
    // out to the views.
    virtual void SetToolMode(int32_t command, uint32_t modeBit) = 0;
    // Builds the tool's form and puts it in the left pane in place of the old
    // one; false (the old form untouched) when it cannot be built.
    virtual bool ReplaceForm(const WedTool& tool) = 0;
    // The form could not be built: the old one stays.
    virtual void FormNotAvailable(const WedTool& tool) = 0;
    // Recalculates the terrain lighting as the Light Terrain command does.
    virtual void RecalculateLighting() = 0;
    // The new form is in place: make its pane active and let it show the
    // document (its initial update).
    virtual void FormShown(const WedTool& tool) = 0;
};

class CWedToolSwitcher {
  public:
    explicit CWedToolSwitcher(IWedToolHost* host);

    // A tool command (menu, toolbar button or key).  Returns true when the
    // tool was chosen (its form may still be missing), false when nothing
    // changed: no document, or no map and no new one made.
    bool OnToolCommand(int32_t command);
    // Replaces the left pane's form by the command's; nothing when the command
    // is the current tool or no tool.  True when the form changed.
    bool SwitchTool(int32_t command);

    // The tool's check flag (the menu item and toolbar button show it).
    bool IsChecked(int32_t command) const;
    // The tool whose form the left pane shows.
    int32_t GetCurrentTool() const { return m_nCurrentTool; }

  private:
    IWedToolHost* m_pHost;
    std::array<int32_t, 18> m_ToolChecked{};
    int32_t m_nCurrentTool = kWedStartTool;
};
