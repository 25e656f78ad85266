/*
 * Two states move separately: the check flag follows the chosen tool, the current command follows
 * the form. OnToolCommand sets mode and flag first, then leaves the form to SwitchTool.
 */
#include "CWedToolSwitcher.h"

#include "WedStrings.h"

CWedToolSwitcher::CWedToolSwitcher(IWedToolHost* host) : m_pHost(host)
{
    m_ToolChecked[size_t(Wed_ToolIndex(kWedStartTool))] = 1;
}

bool CWedToolSwitcher::OnToolCommand(int32_t command)
{
    const WedTool* tool = Wed_FindTool(command);
    if (!tool || !m_pHost->HasDocument())
        return false;
    if (!m_pHost->HasTerrain()) {
        m_pHost->ShowMessage(IDS_CREATE_MAP_FIRST);
        if (!m_pHost->RunNewDocument())
            return false;
    }
    m_pHost->SetToolMode(command, tool->modeBit);
    m_ToolChecked.fill(0);
    m_ToolChecked[size_t(Wed_ToolIndex(command))] = 1;
    // The result is ignored, because the tool stays chosen without its form.
    SwitchTool(command);
    return true;
}

bool CWedToolSwitcher::SwitchTool(int32_t command)
{
    if (command == m_nCurrentTool)
        return false;
    const WedTool* tool = Wed_FindTool(command);
    if (!tool)
        return false;
    if (!m_pHost->ReplaceForm(*tool)) {
        m_pHost->FormNotAvailable(*tool);
        return false;
    }
    // Must come before m_nCurrentTool changes, as it asks which tool is being left.
    if (m_nCurrentTool == ID_TOOL_PLACE_LIGHTS)
        m_pHost->RecalculateLighting();
    m_nCurrentTool = command;
    m_pHost->FormShown(*tool);
    return true;
}

bool CWedToolSwitcher::IsChecked(int32_t command) const
{
    // An unknown command gives -1, so the sign is tested before the cast.
    const int32_t index = Wed_ToolIndex(command);
    return index >= 0 && m_ToolChecked[size_t(index)] != 0;
}
