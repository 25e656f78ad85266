// The scenario of the forest tool: trees painted with the mouse, saved.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "RasterView.h"
#include "StatsSheets.h"
#include "WedCommandIds.h"
#include "WedDoc.h"

#include <wx/uiaction.h>

#include <cstdio>
#include <string>

namespace {

// The pixels of a picture that are clearly green, as the demo trees are.
int TreePixels(const wxImage& picture)
{
    int count = 0;
    // An invalid image has no pixel data to walk through, so it counts as having no trees.
    if (!picture.IsOk())
        return 0;
    // wxImage keeps three bytes a pixel, red, green, blue, row after row without padding, so one
    // pointer moving by 3 visits the whole picture.
    const unsigned char* rgb = picture.GetData();
    for (int i = 0; i < picture.GetWidth() * picture.GetHeight(); ++i, rgb += 3)
        count += rgb[1] > rgb[0] + 30 && rgb[1] > rgb[2] + 30;
    return count;
}

} // namespace

// Gives "cell:x,y" entries joined by ";", such as "12:3.5,4.0;40:10.0,9.5", or an empty text
// without trees. Walking the cells by number makes the text independent of the order in which the
// trees were painted.
std::string CWedTestScenario::PlantedTrees() const
{
    std::string out;
    const CForest& forest = m_pDoc->m_Forest;
    for (uint32_t cell = 0; cell < forest.GetCellCount(); ++cell) {
        const CForestTree* tree = forest.GetTreeInCell(cell);
        if (!tree)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%u:%.1f,%.1f", cell, double(tree->vPosition.x),
                      double(tree->vPosition.y));
        out += (out.empty() ? "" : ";") + std::string(text);
    }
    return out;
}

void CWedTestScenario::BuildForest()
{
    AddStartAndNewMap();
    AddBrushTool(ID_TOOL_PAINT_FOREST, "paint forest");
    Add("the forest type", [this] {
        const CForestType* type = m_pDoc->m_Forest.GetForestType();
        // Both a missing type and a type without a name are recorded as "none", as a null must not
        // reach the string.
        Record("forest_type", type && type->strName.GetAnsi() ? type->strName.GetAnsi() : "none");
        return true;
    });
    AddPointAtView();
    AddStroke();
    Add("picture of the trees", [this] {
        Record("painted_trees", PlantedTrees());
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("trees-painted");
        SaveViewPicture();
        // Must be taken before the statistics sheet opens and before AddMakePlayable zooms the
        // camera out; it is the reference for the trees behind the sheet.
        m_Before = m_pFrame->GetRasterView()->GetPicture();
        return true;
    });
    AddKeyInFrame("Map Statistics by its key", 'S', wxMOD_ALT,
                  [this] { return HasKeyboard(dynamic_cast<CStatsSheet*>(ModalDialog())); });
    AddUntil(
        "picture of the sheet over the trees, then Escape",
        [this] {
            auto* sheet = dynamic_cast<CStatsSheet*>(ModalDialog());
            // Checked again here so that Escape goes to the sheet and not to the frame.
            if (!HasKeyboard(sheet))
                return false;
            Screenshot("stats-sheet");
            // The 3D view behind the sheet still shows the trees.
            const wxImage behind = m_pFrame->GetRasterView()->GetPicture();
            behind.SaveFile(wxString::FromUTF8(m_strOutput + "/" + m_strName + "-behind-sheet.png"),
                            wxBITMAP_TYPE_PNG);
            // Both pictures are counted by the same rule; a view gone blank behind the sheet would
            // show as a second count near zero.
            Record("tree_pixels_before_sheet", std::to_string(TreePixels(m_Before)));
            Record("tree_pixels_behind_sheet", std::to_string(TreePixels(behind)));
            Key(WXK_ESCAPE);
            return true;
        },
        [this] { return NoModalDialog(); });
    // Comes after the trees were recorded, because it adds points and rice to the map that is then
    // saved.
    AddMakePlayable();
    AddSaveByKey();
    // The rice tool's form beside the forest's, for a person to look at.
    AddChooseTool(ID_TOOL_PAINT_RICE, "paint rice");
    AddScreenshot("rice-form");
    AddClose();
}
