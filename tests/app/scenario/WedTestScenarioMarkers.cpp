// The scenario of the point tools in the 3D view: a light, a sound point, a
// defensive objective and a camera point placed, shown, saved and read back.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "LightViewValues.h"
#include "PointToolFormsValues.h"

#include "CEditorLight.h"
#include "CMapMarker.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

namespace {

void Append(std::string& text, const char* kind, const Q_String& name, const Q_Vec3& p)
{
    char entry[160];
    std::snprintf(entry, sizeof entry, "%s%s %s@%.1f,%.1f", text.empty() ? "" : ";", kind,
                  name.IsEmpty() ? "" : name.GetAnsi(), double(p.x), double(p.y));
    text += entry;
}

} // namespace

std::string CWedTestScenario::PlacedPoints() const
{
    std::string text;
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_Sounds.head; node; node = node->next)
        Append(text, "sound", node->item->m_strName, node->item->m_vPosition);
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_Waypoints.head; node; node = node->next)
        Append(text, "waypoint", node->item->m_strName, node->item->m_vPosition);
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_DefensivePoints.head; node; node = node->next)
        Append(text, "defensive", node->item->m_strName, node->item->m_vPosition);
    for (const Q_ListNode<CMapMarker*>* node = m_pDoc->m_CameraPoints.head; node; node = node->next)
        Append(text, "camera", node->item->m_strName, node->item->m_vPosition);
    for (const Q_ListNode<CEditorLight*>* node = m_pDoc->m_Lights.head; node; node = node->next)
        if (node->item->GetType() == Q_LIGHT_POINT)
            Append(text, "light", node->item->m_strName, node->item->m_vPosition);
    return text;
}

void CWedTestScenario::AddClickInView(double fx, double fy, std::function<bool()> done)
{
    // The cursor comes from beside the place so the tool sees it move there;
    // the view takes the keyboard when the cursor rests on it.
    AddMoveInView("point beside the place", fx, fy, wxPoint(-4, -4));
    AddMoveInView("move onto it", fx, fy);
    AddUntil(
        "click",
        [this] {
            m_pSimulator->MouseClick();
            return true;
        },
        std::move(done));
}

void CWedTestScenario::AddChooseToolMode(int command, uint32_t mode, const std::string& label)
{
    // The tool's mode counts: a tool whose form is not built yet keeps the
    // pane's form but still works in the 3D view.
    AddUntil(
        "choose " + label,
        [this, command] {
            int keyCode = 0, modifiers = 0;
            if ((!FrameHasKeyboard() && !ViewIsReady()) || !ToolKey(command, keyCode, modifiers))
                return false;
            Key(keyCode, modifiers);
            return true;
        },
        [this, mode] { return m_pDoc->m_nToolMode == mode && NoModalDialog() && m_pFrame->IsActive(); });
}

void CWedTestScenario::BuildPoints()
{
    AddStartAndNewMap();

    // A light, made as the Help guide says: I with the light form active.
    AddNewLightByKey();

    // A sound point: the first sound of the sound form's list, then a click.
    AddToolByKey(WXK_F5, wxMOD_SHIFT, ID_TOOL_PLACE_SOUNDS, "sounds");
    AddUntil(
        "click the first sound of the form's list",
        [this] {
            auto* list =
                dynamic_cast<wxListBox*>(m_pFrame->GetForm()->FindWindow(CSoundViewValues::IDC_GLOBAL));
            if (!list || list->GetCount() == 0)
                return false;
            const wxRect rect = list->GetScreenRect();
            ClickAt(wxPoint(rect.x + rect.width / 2, rect.y + 8));
            return true;
        },
        [this] { return m_pDoc->m_nSelectedSoundEvent >= 0; });
    AddClickInView(0.35, 0.55, [this] { return m_pDoc->m_Sounds.count == 1; });

    // A defensive objective: its radio in the tag form, then a click.
    AddToolByKey(WXK_F2, wxMOD_SHIFT, ID_TOOL_PLACE_TAG_POINTS, "tag points");
    AddPlaceTag(CPlaceTagsViewValues::IDC_DEFENSIVE_POINT, int32_t(CMarkerKind::kDefensivePoint), 0.65, 0.55);

    // A camera point looking as the view looks: the camera form's button.
    AddToolByKey(WXK_F7, wxMOD_SHIFT, ID_TOOL_CINEMATICS, "cinematics");
    AddClickFormControl(CCameraViewValues::IDC_PLACE, "Place Camera Point",
                        [this] { return m_pDoc->m_CameraPoints.count == 1; });
    AddToolByKey(WXK_F2, wxMOD_SHIFT, ID_TOOL_PLACE_TAG_POINTS, "tag points");
    Add("picture of the points", [this] {
        if (!m_pFrame->GetForm()->IsShownOnScreen() || !NoModalDialog())
            return false;
        Record("placed_points", PlacedPoints());
        Screenshot("placed");
        SaveViewPicture();
        return true;
    });
    AddMakePlayable();
    AddSaveByKey();
    AddClose();
}
