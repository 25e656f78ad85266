// The scenarios of the point tools: their forms and the property dialogs
// they open.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "PropertyDialogs.h"
#include "ToolFormView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "WedLightView.h"

#include "CEditorLight.h"

#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

namespace {

// The rows of a tree in display order, as "text" lines joined by '|'.
void CollectRows(const wxTreeCtrl& tree, const wxTreeItemId& parent, std::string& rows)
{
    // Each level of the recursion has its own cookie, so walking a child's children does not
    // disturb the walk over its siblings. The parent's own text is left out: a root holding A
    // (with children B and C) and D gives "A|B|C|D".
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
        if (!rows.empty())
            rows += "|";
        rows += tree.GetItemText(item).utf8_string();
        CollectRows(tree, item, rows);
    }
}

// Looks the tree up afresh in each step instead of keeping a pointer, because the frame's form can
// change. Null means there is no form or it holds no such tree.
wxTreeCtrl* LightTree(CMainFrame* frame)
{
    wxWindow* form = frame->GetForm();
    return form ? dynamic_cast<wxTreeCtrl*>(form->FindWindow(CLightViewValues::IDC_TREE)) : nullptr;
}

} // namespace

// Queues the steps in the order they are to run; the lambdas do their work later, so each one
// finds its windows again when it runs.
void CWedTestScenario::BuildLights()
{
    AddStart();
    AddNewLevelThroughDialog();
    AddChooseTool(ID_TOOL_PLACE_LIGHTS, "lights");
    Add("picture of the light form", [this] {
        wxTreeCtrl* tree = LightTree(m_pFrame);
        if (!tree)
            return false;
        std::string rows;
        CollectRows(*tree, tree->GetRootItem(), rows);
        Record("light_rows", rows);
        wxWindow* newLight = m_pFrame->GetForm()->FindWindow(CLightViewValues::IDC_NEW_LIGHT);
        // A missing control and a hidden one both record "0".
        Record("new_light_shown", newLight && newLight->IsShown() ? "1" : "0");
        Screenshot("form-lights");
        return true;
    });
    Add("double click the first terrain light", [this] {
        wxTreeCtrl* tree = LightTree(m_pFrame);
        if (!tree || !NoModalDialog())
            return false;
        // "Lights In Scene" > "Terrain" > its first light.
        wxTreeItemIdValue cookie;
        wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
        wxTreeItemId terrain;
        // The cookie can be reused because the walk that filled it is finished. The text must
        // match exactly, and with several matches the last one is taken.
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
            if (tree->GetItemText(child) == "Terrain")
                terrain = child;
        if (!terrain.IsOk())
            return false;
        const wxTreeItemId light = tree->GetFirstChild(terrain, cookie);
        wxRect rect;
        // The rectangle covers the label only, so its centre lies on the text and not on the
        // indent. GetBoundingRect fails for an item that is not visible, and the step then reports
        // false.
        if (!light.IsOk() || !tree->GetBoundingRect(light, rect, true))
            return false;
        m_pFrame->Raise();
        // The simulator works in screen coordinates. A label at (40, 60) of size 100 x 16 is hit
        // at client point (90, 68) before the conversion.
        m_pSimulator->MouseMove(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
        // Lets the pointer move be handled before the double click arrives.
        wxYield();
        m_pSimulator->MouseDblClick();
        return true;
    });
    // The cast gives null both when no dialog is up and when a different one is.
    Add("Light Props is up", [this] { return dynamic_cast<CLightPropsDlg*>(ModalDialog()) != nullptr; });
    Wait(600);
    Add("picture of Light Props, then Cancel", [this] {
        auto* dialog = dynamic_cast<CLightPropsDlg*>(ModalDialog());
        if (!dialog)
            return false;
        Record("props_title", dialog->GetTitle().utf8_string());
        wxWindow* type = dialog->FindWindow(CLightPropsValues::IDC_TYPE);
        wxWindow* range = dialog->FindWindow(CLightPropsValues::IDC_RANGE);
        Record("props_type_enabled", type && type->IsEnabled() ? "1" : "0");
        Record("props_range_enabled", range && range->IsEnabled() ? "1" : "0");
        Screenshot("light-props");
        // The click lands wherever the pointer is, so the pointer has to be put on Cancel first.
        PointAt(dialog->FindWindow(wxID_CANCEL));
        m_pSimulator->MouseClick();
        return true;
    });
    Add("the dialog is gone", [this] { return NoModalDialog(); });
    Add("the light is as it was", [this] {
        // Stops at the first light of the terrain group. The direction's z is written with two
        // decimals, so -0.5 is recorded as "-0.50".
        for (const Q_ListNode<CEditorLight*>* node = m_pDoc->m_Lights.head; node; node = node->next)
            if (node->item->m_nGroup == CLightGroup::kTerrain) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", double(node->item->GetDirection().z));
                Record("terrain_light_z", text);
                break;
            }
        return true;
    });
    AddClose();
    AddAnswer("No", 'N', wxMOD_ALT);
}
