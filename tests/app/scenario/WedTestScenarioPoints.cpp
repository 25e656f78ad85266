// The scenarios of the point tools: their forms and the property dialogs
// they open.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "PropertyDialogs.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "LightViewValues.h"
#include "PointToolFormsValues.h"

#include "CEditorLight.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

namespace {

// The rows of a tree in display order, as "text" lines joined by '|'.
void CollectRows(const wxTreeCtrl& tree, const wxTreeItemId& parent, std::string& rows)
{
    // Each level of the recursion has its own cookie, so walking an item's children leaves the
    // caller's place among the siblings intact. A parent's row comes before its children's: A
    // holding B and C, followed by D, gives "A|B|C|D". The depth is not kept, and the text of the
    // item passed in is left out.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie)) {
        if (!rows.empty())
            rows += "|";
        rows += tree.GetItemText(item).utf8_string();
        CollectRows(tree, item, rows);
    }
}

// Null when there is no form, or when the form has no tree under that id. The steps look the tree
// up anew instead of keeping the pointer from one step to the next.
wxTreeCtrl* LightTree(CMainFrame* frame)
{
    wxWindow* form = frame->GetForm();
    return form ? dynamic_cast<wxTreeCtrl*>(form->FindWindow(CLightViewValues::IDC_TREE)) : nullptr;
}

// The first row of that text under `parent`, at any depth.
wxTreeItemId FindRow(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text)
{
    // Depth first: an item is tested before its children, and its children before its next
    // sibling. A match nested under an earlier sibling therefore wins over a later one directly
    // under `parent`.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie)) {
        if (tree.GetItemText(item) == text)
            return item;
        if (const wxTreeItemId found = FindRow(tree, item, text); found.IsOk())
            return found;
    }
    // An invalid id means no match; callers test IsOk() before using the result.
    return wxTreeItemId();
}

} // namespace

// Two checks share one map: cancelling the property dialog of a terrain light, then whether a
// collapsed "Terrain" row stays collapsed when the camera moves. The collapse has to come before
// the camera steps, as the state is recorded on both sides of them.
void CWedTestScenario::BuildLights()
{
    AddStartAndNewMap();
    AddChooseTool(ID_TOOL_PLACE_LIGHTS, "lights");
    Add("picture of the light form", [this] {
        wxTreeCtrl* tree = LightTree(m_pFrame);
        if (!tree)
            return false;
        std::string rows;
        CollectRows(*tree, tree->GetRootItem(), rows);
        Record("light_rows", rows);
        // A missing button and a hidden one both record "0"; neither fails the step.
        wxWindow* newLight = m_pFrame->GetForm()->FindWindow(CLightViewValues::IDC_NEW_LIGHT);
        Record("new_light_shown", newLight && newLight->IsShown() ? "1" : "0");
        Screenshot("form-lights");
        return true;
    });
    AddUntil(
        "double click the first terrain light",
        [this] {
            wxTreeCtrl* tree = LightTree(m_pFrame);
            if (!tree || !FrameHasKeyboard())
                return false;
            // "Lights In Scene" > "Terrain" > its first light.
            wxTreeItemIdValue cookie;
            // One cookie serves all the searches here, because GetFirstChild starts it afresh and
            // no earlier walk is resumed afterwards.
            wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie);
            wxTreeItemId terrain;
            // Only the direct children of the root's first item are looked at, unlike FindRow,
            // which goes to any depth.
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie))
                if (tree->GetItemText(child) == "Terrain")
                    terrain = child;
            if (!terrain.IsOk())
                return false;
            const wxTreeItemId light = tree->GetFirstChild(terrain, cookie);
            wxRect rect;
            // GetBoundingRect fails for a row that is not currently visible, so nothing is clicked
            // then. The rectangle covers just the label and is in client coordinates, hence
            // ClientToScreen: x 40, width 60, y 100, height 20 gives the client point (70, 110).
            if (!light.IsOk() || !tree->GetBoundingRect(light, rect, true))
                return false;
            ClickAt(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)), true);
            return true;
        },
        [this] { return HasKeyboard(dynamic_cast<CLightPropsDlg*>(ModalDialog())); });
    AddPictureThenCancel("Light Props", "light-props", [this](wxWindow& window) {
        auto* dialog = dynamic_cast<CLightPropsDlg*>(&window);
        if (!dialog)
            return false;
        Record("props_title", dialog->GetTitle().utf8_string());
        wxWindow* type = dialog->FindWindow(CLightPropsValues::IDC_TYPE);
        wxWindow* range = dialog->FindWindow(CLightPropsValues::IDC_RANGE);
        Record("props_type_enabled", type && type->IsEnabled() ? "1" : "0");
        Record("props_range_enabled", range && range->IsEnabled() ? "1" : "0");
        return true;
    });
    // Reads the first light of the terrain group after the dialog was cancelled. Two decimals are
    // kept, so -0.7071 is recorded as "-0.71"; without such a light nothing is recorded.
    Add("the light is as it was", [this] {
        for (const Q_ListNode<CEditorLight*>* node = m_pDoc->m_Lights.head; node; node = node->next)
            if (node->item->m_nGroup == CLightGroup::kTerrain) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", double(node->item->GetDirection().z));
                Record("terrain_light_z", text);
                break;
            }
        return true;
    });
    AddUntil(
        "close the terrain's lights with the keyboard",
        [this] {
            wxTreeCtrl* tree = LightTree(m_pFrame);
            const wxTreeItemId terrain =
                tree ? FindRow(*tree, tree->GetRootItem(), "Terrain") : wxTreeItemId();
            wxRect rect;
            if (!terrain.IsOk() || !FrameHasKeyboard() || !tree->GetBoundingRect(terrain, rect, true))
                return false;
            ClickAt(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
            // The click has to be handled first, so that the row is selected when the Left key
            // arrives; Left collapses the selected row.
            wxYield();
            Key(WXK_LEFT);
            return true;
        },
        [this] {
            wxTreeCtrl* tree = LightTree(m_pFrame);
            const wxTreeItemId terrain =
                tree ? FindRow(*tree, tree->GetRootItem(), "Terrain") : wxTreeItemId();
            // A valid row also proves that the tree exists, since a null tree yields an invalid id
            // above.
            return terrain.IsOk() && !tree->IsExpanded(terrain);
        });
    Add("the terrain's lights are closed", [this] {
        wxTreeCtrl* tree = LightTree(m_pFrame);
        const wxTreeItemId terrain = tree ? FindRow(*tree, tree->GetRootItem(), "Terrain") : wxTreeItemId();
        if (!terrain.IsOk())
            return false;
        Record("terrain_open_before", tree->IsExpanded(terrain) ? "1" : "0");
        return true;
    });
    AddPointAtView();
    AddCameraMoveByKey("lights-before-camera");
    Add("the terrain's lights stay closed", [this] {
        wxTreeCtrl* tree = LightTree(m_pFrame);
        const wxTreeItemId terrain = tree ? FindRow(*tree, tree->GetRootItem(), "Terrain") : wxTreeItemId();
        if (!terrain.IsOk())
            return false;
        // Shows whether the view really changed between the two pictures; without that, a row
        // still closed would prove little.
        Record("lights_camera_moved", ViewDiffers(m_Before, Screenshot("lights-after-camera")) ? "1" : "0");
        Record("terrain_open_after", tree->IsExpanded(terrain) ? "1" : "0");
        return true;
    });
    AddCloseAnsweringNo();
}

// Visits the tag, camera and sound forms in turn on one new map. The camera step waits for a count
// of exactly one, so it relies on the map having no camera points before it.
void CWedTestScenario::BuildPointForms()
{
    AddStartAndNewMap();
    AddChooseTool(ID_TOOL_PLACE_TAG_POINTS, "tags");
    Add("picture of the tag form", [this] {
        wxWindow* form = m_pFrame->GetForm();
        auto* start =
            form ? dynamic_cast<wxRadioButton*>(form->FindWindow(CPlaceTagsViewValues::IDC_START_POINT))
                 : nullptr;
        wxWindow* waypoint = form ? form->FindWindow(CPlaceTagsViewValues::IDC_WAYPOINT) : nullptr;
        // Both controls must be there before anything is recorded, so a failed attempt leaves no
        // partial results.
        if (!start || !waypoint)
            return false;
        Record("start_checked", start->GetValue() ? "1" : "0");
        Record("waypoint_shown", waypoint->IsShown() ? "1" : "0");
        Record("tag_kind", std::to_string(m_pDoc->m_nTagKind));
        Screenshot("form-tags");
        return true;
    });
    Add("the kind to place before", [this] {
        // Kept in a member because the next step's condition runs in another lambda. It must be
        // taken before the click, as that condition only looks for a change from this value.
        m_nTagKindBefore = m_pDoc->m_nTagKind;
        return true;
    });
    AddClickFormControl(CPlaceTagsViewValues::IDC_SPAWN_POINT, "creature spawn points",
                        [this] { return m_pDoc->m_nTagKind != m_nTagKindBefore; });
    Add("the kind to place", [this] {
        Record("tag_kind_clicked", std::to_string(m_pDoc->m_nTagKind));
        return true;
    });
    AddChooseTool(ID_TOOL_CINEMATICS, "camera");
    AddClickFormControl(CCameraViewValues::IDC_PLACE, "Place Camera Point", [this] {
        auto* list = dynamic_cast<wxListCtrl*>(m_pFrame->GetForm()->FindWindow(CCameraViewValues::IDC_LIST));
        // Waits for the document and the form's list alike, so the next step finds the row already
        // filled in.
        return m_pDoc->m_CameraPoints.count == 1 && list && list->GetItemCount() == 1;
    });
    Add("picture of the camera form", [this] {
        auto* list = dynamic_cast<wxListCtrl*>(m_pFrame->GetForm()->FindWindow(CCameraViewValues::IDC_LIST));
        wxWindow* eye = m_pFrame->GetForm()->FindWindow(CCameraViewValues::IDC_EYE_TEXT);
        if (!list || !eye)
            return false;
        Record("camera_rows", list->GetItemCount() > 0 ? list->GetItemText(0).utf8_string() : "");
        Record("camera_points", std::to_string(m_pDoc->m_CameraPoints.count));
        // Only the opening bracket is tested, not the numbers: "(0 0 64)" would record "1", an
        // empty label "0".
        Record("eye_text_shown", eye->GetLabel().StartsWith("(") ? "1" : "0");
        Screenshot("form-camera");
        return true;
    });
    AddChooseTool(ID_TOOL_PLACE_SOUNDS, "sounds");
    Add("picture of the sound form", [this] {
        auto* global =
            dynamic_cast<wxListBox*>(m_pFrame->GetForm()->FindWindow(CSoundViewValues::IDC_GLOBAL));
        if (!global)
            return false;
        Record("global_sounds", std::to_string(global->GetCount()));
        // Item 0 may only be read from a list that has entries; an empty list records a count of
        // "0" and an empty name.
        Record("first_sound", global->GetCount() ? global->GetString(0).utf8_string() : "");
        Screenshot("form-sounds");
        return true;
    });
    AddCloseAnsweringNo();
}
