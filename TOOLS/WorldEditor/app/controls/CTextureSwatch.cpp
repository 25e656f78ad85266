/*
 * Shows one tile's texture and makes it the document's painting choice when clicked. SetTile
 * fetches the picture, OnPaint scales it to the client area and caches the result, and Choose
 * updates the document before it tells the parent.
 */
#include "CTextureSwatch.h"

#include "BrushPaletteCtrl.h"
#include "PaintTextureViewValues.h"

#include "CTileSet.h"
#include "WedDoc.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_TEXTURE_SWATCH_CHOSEN, wxCommandEvent);

CTextureSwatch::CTextureSwatch(wxWindow* parent, wxWindowID id, CWedDoc* doc, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), m_pDoc(doc)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTextureSwatch::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTextureSwatch::OnLeftDown, this);
}

void CTextureSwatch::SetTile(const CTerrainTile* tile, int type)
{
    m_pTile = tile;
    m_nType = type;
    // OnPaint rebuilds the bitmap only when it is missing or the size differs, so without this the
    // former tile would stay visible.
    m_Scaled = wxBitmap();
    m_strName = tile ? Wed_SwatchName(tile) : "DUMMY";
    m_Picture = CBrushPicture{};
    if (tile)
        Wed_TexturePicture(tile->m_hTexture, m_Picture);
    Refresh(false);
}

void CTextureSwatch::Choose()
{
    if (m_pDoc) {
        Wed_ChooseTile(*m_pDoc, m_pTile);
        // A swatch without a tile can still choose a type. This comes after Wed_ChooseTile so that
        // the swatch's own type is the one left set; -1 leaves the type alone.
        if (!m_pTile && m_nType >= 0)
            m_pDoc->m_nSelectedTerrainType = uint8_t(m_nType);
    }
    // Set before the event because ProcessWindowEvent runs the handlers at once, and they may ask
    // IsChosen or clear other frames.
    m_bChosen = true;
    wxCommandEvent chosen(EVT_TEXTURE_SWATCH_CHOSEN, GetId());
    chosen.SetEventObject(this);
    ProcessWindowEvent(chosen);
    Refresh(false);
}

void CTextureSwatch::SetChosen(bool chosen)
{
    if (m_bChosen == chosen)
        return;
    m_bChosen = chosen;
    Refresh(false);
}

void CTextureSwatch::OnLeftDown(wxMouseEvent& event)
{
    Choose();
    event.Skip();
}

void CTextureSwatch::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (m_pTile && m_Picture.width > 0 && client.x > 0 && client.y > 0) {
        // Scaling is done once per tile and size, and later paints reuse the bitmap.
        if (!m_Scaled.IsOk() || m_Scaled.GetSize() != client) {
            wxImage image = Zolmark_BrushPicture(m_Picture).ConvertToImage();
            m_Scaled = wxBitmap(image.Scale(client.x, client.y, wxIMAGE_QUALITY_NORMAL));
        }
        dc.DrawBitmap(m_Scaled, 0, 0);
    }
    if (m_bChosen) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(255, 255, 0), 2));
        dc.DrawRectangle(1, 1, client.x - 1, client.y - 1);
    }
}
