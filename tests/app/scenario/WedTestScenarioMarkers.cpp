// The scenario of the point tools in the 3D view: a light, a sound point, a
// waypoint and a camera point placed, shown, saved and read back.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "RasterView.h"
#include "ToolFormView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "LightViewValues.h"

#include "CEditorLight.h"
#include "CPointSteps.h"

#include "Q_Rasterizer.h"

#include <wx/button.h>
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
    AddUntil(
        "point beside the place",
        [this, fx, fy] {
            if (!FrameHasKeyboard() && !ViewIsReady())
                return false;
            MoveInView(ViewPoint(fx, fy) - wxPoint(4, 4));
            return true;
        },
        [this] { return ViewIsReady() && ViewSawTheMove(); });
    AddUntil(
        "move onto it",
        [this, fx, fy] {
            MoveInView(ViewPoint(fx, fy));
            return true;
        },
        [this] { return ViewIsReady() && ViewSawTheMove(); });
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
            if (!FrameHasKeyboard() && !ViewIsReady())
                return false;
            m_pFrame->CallAfter([frame = m_pFrame, command] { frame->RunCommand(command); });
            return true;
        },
        [this, mode] { return m_pDoc->m_nToolMode == mode && NoModalDialog() && m_pFrame->IsActive(); });
}

void CWedTestScenario::BuildPoints()
{
    AddStart();
    AddNewLevelThroughDialog();

    // A light: the light form's New Light button when it offers one, else the
    // step that button makes, at the point the view looks at.
    AddChooseToolMode(ID_TOOL_PLACE_LIGHTS, VIEW_TOOL_LIGHTS, "lights");
    Add("make a light", [this] {
        wxWindow* form = m_pFrame->GetForm();
        auto* button =
            form ? dynamic_cast<wxButton*>(form->FindWindow(CLightViewValues::IDC_NEW_LIGHT)) : nullptr;
        if (button && button->IsShown()) {
            PointAt(button);
            m_pSimulator->MouseClick();
            Record("light_by", "button");
        } else {
            Wed_ApplyStep(*m_pDoc, new CNewLightStep(m_pDoc, Rasterizer_CurrentLookAt.target));
            Record("light_by", "step");
        }
        return true;
    });
    Add("the light is there",
        [this] { return m_pDoc->m_Lights.tail && m_pDoc->m_Lights.tail->item->GetType() == Q_LIGHT_POINT; });

    // A sound point: a click with the sound tool, of the first placeable sound.
    AddChooseToolMode(ID_TOOL_PLACE_SOUNDS, VIEW_TOOL_SOUND_POINTS, "sounds");
    Add("a sound is chosen", [this] {
        if (m_pDoc->m_nSelectedSoundEvent < 0)
            m_pDoc->m_nSelectedSoundEvent = 0;
        return true;
    });
    AddClickInView(0.35, 0.55, [this] { return m_pDoc->m_Sounds.count == 1; });

    // A waypoint: a click with the tag tool.
    AddChooseToolMode(ID_TOOL_PLACE_TAG_POINTS, VIEW_TOOL_TAG_POINTS, "tag points");
    Add("waypoints are chosen", [this] {
        m_pDoc->m_nTagKind = 0;
        return true;
    });
    AddClickInView(0.65, 0.55, [this] { return m_pDoc->m_Waypoints.count == 1; });

    // A camera point looking as the view looks, as the camera form's button does.
    AddChooseToolMode(ID_TOOL_CINEMATICS, VIEW_TOOL_CINEMATICS, "cinematics");
    Add("place a camera point", [this] {
        Q_LookAt view = Rasterizer_CurrentLookAt;
        view.target.x -= 10.0f;
        Wed_ApplyStep(*m_pDoc, new CPlaceCameraPointStep(m_pDoc, view));
        return m_pDoc->m_CameraPoints.count == 1;
    });
    AddChooseToolMode(ID_TOOL_PLACE_TAG_POINTS, VIEW_TOOL_TAG_POINTS, "tag points");
    Add("picture of the points", [this] {
        Record("placed_points", PlacedPoints());
        Screenshot("placed");
        SaveViewPicture();
        return true;
    });
    AddSaveByKey();
    AddClose();
}
