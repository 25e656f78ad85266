// The scenario of the forest tool: trees painted with the mouse, saved.
#include "WedTestScenario.h"

#include "MainFrm.h"
#include "RasterView.h"
#include "WedCommandIds.h"
#include "WedDoc.h"

#include <wx/uiaction.h>

#include <cstdio>
#include <string>

std::string CWedTestScenario::PlantedTrees() const
{
    std::string out;
    const CForest& forest = m_pDoc->m_Forest;
    for (uint32_t cell = 0; cell < forest.GetCellCount(); ++cell) {
        const CForestTree* tree = forest.GetTreeInCell(cell);
        if (!tree)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%u:%.1f,%.1f", cell, double(tree->vPosition.x), double(tree->vPosition.y));
        out += (out.empty() ? "" : ";") + std::string(text);
    }
    return out;
}

void CWedTestScenario::BuildForest()
{
    AddStart();
    AddNewLevelThroughDialog();
    AddChooseTool(ID_TOOL_PAINT_FOREST, "paint forest");
    AddClickPaletteCell(4, false); // 12 x 12 cells
    Add("point at the 3D view", [this] {
        const CForestType* type = m_pDoc->m_Forest.GetForestType();
        Record("forest_type", type && type->strName.GetAnsi() ? type->strName.GetAnsi() : "none");
        Record("brush_width", std::to_string(m_pDoc->m_CurrentBrush.m_nWidth));
        PointAt(m_pFrame->GetRasterView());
        return true;
    });
    Wait(800);
    AddStroke();
    Add("picture of the trees", [this] {
        Record("painted_trees", PlantedTrees());
        Record("can_undo", m_pDoc->CanUndo() ? "1" : "0");
        Screenshot("trees-painted");
        SaveViewPicture();
        return true;
    });
    AddSaveByKey();
    // The rice tool's form beside the forest's, for a person to look at.
    AddChooseTool(ID_TOOL_PAINT_RICE, "paint rice");
    AddScreenshot("rice-form");
    AddClose();
}
