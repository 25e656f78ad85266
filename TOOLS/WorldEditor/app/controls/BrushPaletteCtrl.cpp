/*
 * Draws the palette's brushes as a framed grid and turns mouse input into calls on the palette
 * object, which holds the brushes and the chosen id. Mouse handlers take the frame's width off a
 * point before asking which cell it hits, and painting adds the same width back. Editing works on
 * a copy of a brush that is then put back into the palette, by cell for a double click and by the
 * brush itself for the menu command. The document may be null when brushes are loaded, and the
 * options dialog is created on first use and kept.
 */
#include "BrushPaletteCtrl.h"
#include "BrushFormViewValues.h"

#include "BrushOptionsDlg.h"
#include "WedCommandIds.h"
#include "WedAppSupport.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

namespace {

// Packs a colour as 0x00RRGGBB, the order the brush previews take: red 212, green 208, blue 200
// gives 0xD4D0C8. The colour swatch's values have red in the low byte instead, so the two are not
// interchangeable.
uint32_t Rgb(const wxColour& colour)
{
    return (uint32_t(colour.Red()) << 16) | (uint32_t(colour.Green()) << 8) | uint32_t(colour.Blue());
}

constexpr const char* kBrushFilter = "Brush Files (*.wbr)|*.wbr";

} // namespace

wxBitmap Zolmark_BrushPicture(const CBrushPicture& picture)
{
    // An empty picture gives an invalid bitmap, as no image can be made without a size.
    if (picture.width <= 0 || picture.height <= 0)
        return wxBitmap();
    // The image is not cleared first, since the loop overwrites it. The picture must hold exactly
    // width x height pixels, row by row from the top, because the loop is bounded by the pixel
    // count and not by the image's size.
    wxImage image(picture.width, picture.height, false);
    unsigned char* rgb = image.GetData();
    for (uint32_t pixel : picture.pixels) {
        *rgb++ = (pixel >> 16) & 0xFF;
        *rgb++ = (pixel >> 8) & 0xFF;
        *rgb++ = pixel & 0xFF;
    }
    return wxBitmap(image);
}

void Zolmark_DrawBrushPreview(wxDC& dc, CTerrainBrush& brush, const wxRect& cell, uint32_t colour, uint32_t face,
                              const wxColour& labelColour)
{
    dc.DrawBitmap(Zolmark_BrushPicture(brush.DrawPreview(cell.width, cell.height, colour, face)), cell.GetTopLeft());
    const CBrushPreviewLayout layout = brush.GetPreviewLayout(cell.width, cell.height);
    // An empty label means the preview has no size text to show.
    if (!layout.label.empty()) {
        dc.SetTextForeground(labelColour);
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
        const wxString label = wxString::FromUTF8(layout.label);
        const wxSize size = dc.GetTextExtent(label);
        // Centred across the cell, one pixel below the picture: in a cell 40 wide, a label 16 wide
        // starts 12 pixels in.
        dc.DrawText(label, cell.x + (cell.width - size.x) / 2, cell.y + layout.y + layout.height + 1);
    }
}

CBrushPaletteCtrl::CBrushPaletteCtrl(wxWindow* parent, CWedDoc* doc)
    : wxControl(parent, int(ToolForms::IDC_BRUSH_PALETTE), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_pDoc(doc)
{
    // The buffered paint DC needs this style; it also stops the background being erased before
    // each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CBrushPaletteCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CBrushPaletteCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CBrushPaletteCtrl::OnLeftDoubleClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CBrushPaletteCtrl::OnRightDown, this);
    Bind(wxEVT_MOTION, &CBrushPaletteCtrl::OnMotion, this);
    Bind(wxEVT_MENU, &CBrushPaletteCtrl::OnMenu, this);
}

// Defined here and not in the header because the unique_ptr member needs the complete dialog class
// to delete it.
CBrushPaletteCtrl::~CBrushPaletteCtrl() = default;

wxSize CBrushPaletteCtrl::DoGetBestSize() const
{
    return wxSize(int(m_Palette.GetGridWidth()) + 2 * kFrame, int(m_Palette.GetGridHeight()) + 2 * kFrame);
}

void CBrushPaletteCtrl::AddToolTips()
{
    m_bToolTips = true;
}

uint32_t CBrushPaletteCtrl::CellAt(const wxPoint& point) const
{
    // Tested before the casts: x = 1 would become -1 and wrap to a huge unsigned number. The brush
    // count serves as the index for "no cell", and callers rely on BrushAt giving null for it.
    if (point.x < kFrame || point.y < kFrame)
        return CBrushPalette::kBrushCount;
    return m_Palette.CellIndexAt(uint32_t(point.x - kFrame), uint32_t(point.y - kFrame));
}

void CBrushPaletteCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    const int cell = int(m_Palette.GetCellSize());
    for (uint32_t k = 0; k < m_Palette.GetBrushCount(); ++k) {
        // The picture is drawn from a copy: drawing builds the falloff map.
        CTerrainBrush brush = *m_Palette.BrushAt(k);
        // Cells fill row by row. With four columns and 40-pixel cells, brush 5 is in column 1 of
        // row 1, so its corner is at (42, 42).
        const wxRect rect(kFrame + int(k % CBrushPalette::kColumns) * cell,
                          kFrame + int(k / CBrushPalette::kColumns) * cell, cell, cell);
        const bool selected = brush.HasId(m_Palette.m_nSelectedId);
        if (selected)
            Zolmark_DrawBrushPreview(dc, brush, rect, 0xFFFFFF, 0x000000, *wxWHITE);
        else
            Zolmark_DrawBrushPreview(dc, brush, rect, 0x000000, Rgb(face), *wxBLACK);
        // The outline comes after the preview so that the picture cannot cover it; the transparent
        // brush keeps the inside as drawn.
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(rect);
    }
    // The frame: shadow above and left, light below and right, black inside.
    const wxSize size = GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // DrawLine leaves out its end point. The top and left lines therefore stop short of the far
    // corners, which the light lines below fill by running to the full size.
    dc.DrawLine(0, 0, size.x - 1, 0);
    dc.DrawLine(0, 0, 0, size.y - 1);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
    dc.SetPen(*wxBLACK_PEN);
    // The second pixel of the frame; with the outer lines it makes up the kFrame = 2 pixels kept
    // free around the grid.
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
}

void CBrushPaletteCtrl::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    // Repaints only when the palette reports that the click was taken.
    if (point.x >= kFrame && point.y >= kFrame &&
        m_Palette.Click(uint32_t(point.x - kFrame), uint32_t(point.y - kFrame), m_pDoc))
        Refresh(false);
    // Skipping lets the default handling of the click, such as taking the focus, still happen.
    event.Skip();
}

void CBrushPaletteCtrl::OnLeftDoubleClick(wxMouseEvent& event)
{
    const uint32_t k = CellAt(event.GetPosition());
    if (const CTerrainBrush* clicked = m_Palette.BrushAt(k)) {
        // The clicked brush itself is edited, whatever ids its neighbours have.
        CTerrainBrush brush = *clicked;
        EditBrush(brush);
        // Put back by cell index, so a neighbour with the same id is not replaced. After Cancel
        // the copy is unchanged and this writes the same brush again.
        m_Palette.ReplaceBrushAt(k, brush);
        m_Palette.UpdateDocumentBrush(m_pDoc);
        Refresh(false);
    }
    event.Skip();
}

void CBrushPaletteCtrl::OnRightDown(wxMouseEvent& event)
{
    wxMenu menu;
    // Menu ids go through Wed_WindowIdOf here and back through Wed_CommandOfWindowId in OnMenu; an
    // item added without the first mapping would not match its case there.
    menu.Append(Wed_WindowIdOf(ID_OPTIONS), "&Options");
    menu.Append(Wed_WindowIdOf(ID_LOAD_BRUSHES), "&Load Brushes");
    menu.Append(Wed_WindowIdOf(ID_SAVE_BRUSHES), "&Save Brushes");
    // Options needs a chosen brush.
    menu.Enable(Wed_WindowIdOf(ID_OPTIONS), m_Palette.FindBrush(m_Palette.m_nSelectedId) != nullptr);
    // Blocks until the menu is dismissed. The document's brush is then updated whether or not a
    // command was picked.
    PopupMenu(&menu, event.GetPosition());
    m_Palette.UpdateDocumentBrush(m_pDoc);
    Refresh(false);
    event.Skip();
}

void CBrushPaletteCtrl::OnMotion(wxMouseEvent& event)
{
    if (m_bToolTips) {
        const uint32_t k = CellAt(event.GetPosition());
        // Motion events come in a stream, so the tip is touched only when the pointer enters
        // another cell. Moving from a brush onto the frame changes the index to the brush count
        // and removes the tip.
        if (k != m_nTipCell) {
            m_nTipCell = k;
            const CTerrainBrush* brush = m_Palette.BrushAt(k);
            if (brush)
                SetToolTip(Zolmark_Text(brush->m_strName));
            else
                UnsetToolTip();
        }
    }
    event.Skip();
}

void CBrushPaletteCtrl::OnMenu(wxCommandEvent& event)
{
    switch (Wed_CommandOfWindowId(event.GetId())) {
    case ID_OPTIONS:
        OnOptions();
        break;
    case ID_LOAD_BRUSHES:
        OnLoadBrushes();
        break;
    case ID_SAVE_BRUSHES:
        OnSaveBrushes();
        break;
    default:
        event.Skip();
    }
}

bool CBrushPaletteCtrl::EditBrush(CTerrainBrush& brush)
{
    if (!m_pOptions)
        m_pOptions = std::make_unique<CBrushOptionsDlg>(this);
    // On Cancel the caller's brush is left untouched, which is why callers may put their copy back
    // without checking the result.
    if (!m_pOptions->Run(brush, m_pDoc))
        return false;
    brush = m_pOptions->GetBrush();
    m_nTipCell = CBrushPalette::kBrushCount; // the name may have changed
    return true;
}

void CBrushPaletteCtrl::OnOptions()
{
    // Without a chosen brush there is nothing to edit (a copy put back would
    // be a ninth brush).
    const CTerrainBrush* selected = m_Palette.FindBrush(m_Palette.m_nSelectedId);
    if (!selected)
        return;
    // Edited as a copy, so the palette's own brush stays as it is while the dialog runs.
    CTerrainBrush brush = *selected;
    EditBrush(brush);
    m_Palette.ReplaceBrush(brush);
    Refresh(false);
}

void CBrushPaletteCtrl::OnLoadBrushes()
{
    wxFileDialog dialog(this, "Open", wxEmptyString, wxEmptyString, kBrushFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        // The id handed to the load is that of the document's current brush, or 1 when there is no
        // document.
        const int32_t id = m_pDoc ? m_pDoc->m_CurrentBrush.m_nId : 1;
        const Q_String path = Zolmark_ToEnginePath(Zolmark_AbsolutePath(dialog.GetPath().utf8_string()));
        // An empty path means the conversion failed; it is tested first so that the palette is
        // never asked to load it.
        if (path.IsEmpty() || !m_Palette.LoadBrushes(path, id, m_pDoc))
            Zolmark_MessageBox("The brush file \"" + dialog.GetPath() +
                                   "\" is damaged and was not loaded: the palette keeps its brushes.",
                               kZolmarkBoxCaption, 0x30);
    }
    Refresh(false);
}

void CBrushPaletteCtrl::OnSaveBrushes()
{
    wxFileDialog dialog(this, "Save As", wxEmptyString, wxEmptyString, kBrushFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    bool accepted = dialog.ShowModal() == wxID_OK;
    // The check is on the name the file will have, extension added.
    while (accepted && CBrushPalette::IsRefusedSaveName(dialog.GetPath().utf8_string())) {
        Zolmark_MessageBox(Zolmark_String(IDS_CANT_SAVE_DEFAULT_BRUSH), kZolmarkBoxCaption, 0);
        accepted = dialog.ShowModal() == wxID_OK;
    }
    if (accepted) {
        // The extension is settled before the path is made absolute and converted, so the file
        // written has the name that was checked.
        const std::string file = CBrushPalette::SaveNameOf(dialog.GetPath().utf8_string());
        const Q_String path = Zolmark_ToEnginePath(Zolmark_AbsolutePath(file));
        if (path.IsEmpty() || !m_Palette.SaveBrushes(path))
            Zolmark_MessageBox("The brush file could not be written.", kZolmarkBoxCaption, 0x10);
    }
    Refresh(false);
}
