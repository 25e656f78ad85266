/*
 * Builds two tabbed sheets: one whose sliders change the document's view options as they move, and
 * one that shows counts taken from the document. The counts are gathered once, in the constructor,
 * turned into text and laid out in rows by a shared page builder, so an open sheet does not follow
 * later edits. Both accept a null document and then neither read nor write one. The statistics
 * sheet also asks the document for a stored screen position when it opens and writes its last one
 * back when it is destroyed.
 */
#include "StatsSheets.h"

#include "WedDoc.h"
#include "WedStatistics.h"

#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The side of a terrain tile texture, in texels.
constexpr int32_t kTileTexels = 128;

// A page of labelled read-only values.
wxPanel* ValuesPage(wxWindow* parent, const std::vector<std::pair<const char*, wxString>>& rows)
{
    // The page is the parent of every label and field, while the sizers only place them. The
    // caller passes the book as parent, since a book's pages have to be its children.
    auto* page = new wxPanel(parent);
    auto* grid = new wxFlexGridSizer(2, page->FromDIP(6), page->FromDIP(12));
    // Column 1 takes all spare width, so the value fields stretch with the sheet while the labels
    // keep their natural width.
    grid->AddGrowableCol(1);
    for (const auto& [label, value] : rows) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
        // The width of 90 is in display-independent pixels, and -1 leaves the height to the
        // control.
        auto* field = new wxTextCtrl(page, wxID_ANY, value, wxDefaultPosition, page->FromDIP(wxSize(90, -1)),
                                     wxTE_READONLY | wxTE_RIGHT);
        grid->Add(field, 1, wxEXPAND);
    }
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, page->FromDIP(10));
    page->SetSizer(box);
    return page;
}

wxString Int(int32_t value)
{
    return wxString::Format("%d", value);
}

// Two decimals in every case, so 12.5 shows as "12.50".
wxString Float(float value)
{
    // Locale-free, as every number the editor shows.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return wxString::FromUTF8(text);
}

} // namespace

CProgramOptionSheet::CProgramOptionSheet(wxWindow* parent, CWedDoc* doc)
    : wxPropertySheetDialog(parent, wxID_ANY, "Program Options")
{
    CreateButtons(wxOK | wxCANCEL);
    auto* page = new wxPanel(GetBookCtrl());
    auto* box = new wxBoxSizer(wxVERTICAL);
    // Adds a caption with its slider below. Capturing by reference is enough because it is called
    // only inside this constructor; the apply handler below outlives it and so captures by value.
    const auto addSlider = [&](const char* label, int id, int value, int min, int max) {
        box->Add(new wxStaticText(page, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, page->FromDIP(10));
        auto* slider = new wxSlider(page, id, value, min, max, wxDefaultPosition, page->FromDIP(wxSize(260, -1)),
                                    wxSL_HORIZONTAL | wxSL_LABELS);
        box->Add(slider, 0, wxEXPAND | wxLEFT | wxRIGHT, page->FromDIP(10));
        return slider;
    };
    // Without a document the sliders start at 300 and 2, and moving them changes nothing.
    wxSlider* farClip = addSlider("Far Clip Plane", 1013, doc ? ViewOptions::FarClipPosition(*doc) : 300,
                                  ViewOptions::kFarClipMin, ViewOptions::kFarClipMax);
    wxSlider* scroll = addSlider("Scroll Speed", 1014, doc ? ViewOptions::ScrollPosition(*doc) : 2,
                                 ViewOptions::kScrollMin, ViewOptions::kScrollMax);
    page->SetSizer(box);
    GetBookCtrl()->AddPage(page, "View");
    // The 3D view follows each move at once; there is no separate apply.
    const auto apply = [doc, farClip, scroll](wxCommandEvent&) {
        // Both positions are passed whichever slider moved, so the handler needs no test of the
        // sender.
        if (doc)
            ViewOptions::Apply(*doc, farClip->GetValue(), scroll->GetValue());
    };
    farClip->Bind(wxEVT_SLIDER, apply);
    scroll->Bind(wxEVT_SLIDER, apply);
    // Laid out last, because the sheet's size comes from the page and buttons it already holds.
    LayoutDialog();
}

CStatsSheet::CStatsSheet(wxWindow* parent, CWedDoc* doc) : wxPropertySheetDialog(parent, wxID_ANY, "Map Statistics"), m_pDoc(doc)
{
    CreateButtons(wxOK);
    wxBookCtrlBase* book = GetBookCtrl();
    CScreenStats screen;
    CMapStats map;
    CDrawingStats drawing;
    if (doc) {
        // The predicate decides what counts as on screen: any nonzero frustum result for the
        // sphere is accepted. It asks the rasterizer, so the answer depends on the frustum set
        // there when the sheet is opened.
        screen = Wed_ScreenStats(*doc, [](const Q_Vec3& p, float radius) {
            return Rasterizer_SphereInFrustum(p, radius, nullptr) != 0;
        });
        map = Wed_MapStats(*doc);
        // Tiles are taken as square, so the same 128 serves as width and height.
        drawing = Wed_DrawingStats(*doc, kTileTexels, kTileTexels);
    }
    book->AddPage(ValuesPage(book, {{"# of Rice Plants", Int(screen.ricePlants)},
                                    {"# of Water Points", Int(screen.waterPoints)},
                                    {"# of Particle Systems", Int(screen.particleSystems)},
                                    {"# of Static Objects", Int(screen.staticObjects)},
                                    {"# of Objects", Int(screen.objects)}}),
                  "Screen Stats");
    // "# Waypoints", "# of Units" and "# of Buildings" are worked out but not shown.
    book->AddPage(ValuesPage(book, {{"# of Rice Plants", Int(map.ricePlants)},
                                    {"# of Forest Trees", Int(map.forestTrees)},
                                    {"% Water Coverage", Float(map.waterCoverage)},
                                    {"# Defensive Objective Pts", Int(map.defensivePoints)},
                                    {"# Creature Spawn Pts", Int(map.spawnPoints)},
                                    {"# of Particle Systems", Int(map.particleSystems)},
                                    {"# of Sounds", Int(map.sounds)},
                                    {"# of Static Objects", Int(map.staticObjects)},
                                    {"# of Total Items", Int(map.totalItems)},
                                    {"# of Objects", Int(map.objects)},
                                    {"Total Terrain Mem. (Kb)", Int(map.terrainMemoryKb)},
                                    {"# of Water Points", Int(map.waterPoints)}}),
                  "Map Stats");
    book->AddPage(ValuesPage(book, {{"Ground Polys", Int(drawing.groundPolys)},
                                    {"Water Polys", Int(drawing.waterPolys)},
                                    {"Object Polys", Int(drawing.objectPolys)},
                                    {"Forest Polys", Int(drawing.forestPolys)},
                                    {"Rice Polys", Int(drawing.ricePolys)},
                                    {"Particle Polys", Int(drawing.particlePolys)},
                                    {"Total Polys", Int(drawing.totalPolys)},
                                    {"# of Terrain Textues Used", Int(drawing.texturesUsed)},
                                    {"On Screen Texture Tile Memory (MB)  :", Float(drawing.textureMemoryMb)}}),
                  "Drawing Stats");
    // This has to precede the Move below, because LayoutDialog also centres the sheet and would
    // override a restored position.
    LayoutDialog();
    // Neither coordinate is set here, so the condition's order matters: they are read only after
    // Wed_StatsSheetPosition has returned true. Only the top left corner is tested against the
    // displays.
    int32_t x, y;
    // Only to a place some screen shows: a remembered place on a screen that
    // is gone would put the sheet out of reach.
    if (doc && Wed_StatsSheetPosition(*doc, x, y) && wxDisplay::GetFromPoint(wxPoint(x, y)) != wxNOT_FOUND)
        Move(x, y);
}

// The window still exists while this body runs, so its position can be read. The document must
// therefore outlive the sheet.
CStatsSheet::~CStatsSheet()
{
    if (m_pDoc) {
        const wxPoint where = GetScreenPosition();
        m_pDoc->m_nStatWindowX = where.x;
        m_pDoc->m_nStatWindowY = where.y;
    }
}
