/*
 * Mirrors the document's undo history in an owner-drawn list. The dialog registers as the
 * document's history listener, so a change there arrives through HistoryChanged in Refresh, which
 * rebuilds the rows and the title. A click goes the other way: the selected row's node is handed
 * to the document, and the list follows from the resulting change. m_bRefreshing keeps the two
 * directions apart, and the destructor ends the registration.
 */
#include "HistoryDlg.h"

#include "WedAppSupport.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

// The step pictures are the toolbar's, at the size of its 30-pixel strip.
constexpr int kStepIconSize = 30;

// Gives an invalid bitmap for a negative icon, so callers test IsOk before drawing.
wxBitmap StepPicture(int icon, int size, bool faded)
{
    if (icon < 0)
        return wxBitmap();
    wxBitmap bitmap = Zolmark_ToolbarPicture(icon, size).GetBitmap(wxSize(size, size));
    if (!faded || !bitmap.IsOk())
        return bitmap;
    // Undone steps show their picture blended half with the background.
    wxImage image = bitmap.ConvertToImage();
    // Without an alpha channel there would be nothing to halve. An opaque pixel goes from 255 to
    // 127, and a transparent one stays 0.
    if (!image.HasAlpha())
        image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        alpha[i] = static_cast<unsigned char>(alpha[i] / 2);
    return wxBitmap(image);
}

} // namespace

CHistoryListBox::CHistoryListBox(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), m_nIconSize(kStepIconSize)
{
}

void CHistoryListBox::SetRows(std::vector<CHistoryRow> rows)
{
    m_Rows = std::move(rows);
    // The count must match m_Rows, since the measuring and drawing callbacks come for each item up
    // to it and index the vector unchecked.
    SetItemCount(m_Rows.size());
    int current = wxNOT_FOUND;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i].current)
            current = int(i);
    // With no current row this is wxNOT_FOUND, which clears the selection; if several were marked,
    // the last one would win.
    SetSelection(current);
    Refresh();
}

// Gives null for an index out of range, wxNOT_FOUND included. The pointer goes into m_Rows, so the
// next SetRows invalidates it.
const CHistoryRow* CHistoryListBox::GetRow(int index) const
{
    return index >= 0 && size_t(index) < m_Rows.size() ? &m_Rows[size_t(index)] : nullptr;
}

wxCoord CHistoryListBox::OnMeasureItem(size_t) const
{
    // One spare pixel above and below the picture, matching the offset of 1 in OnDrawItem: 30 + 2
    // = 32 at normal scaling.
    return FromDIP(m_nIconSize) + 2;
}

// Takes the colours from the row's own state, so the highlight marks the current history step and
// not just whatever the list has selected.
void CHistoryListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CHistoryRow& row = m_Rows[n];
    const wxColour fill = row.applied ? wxSystemSettings::GetColour(row.current ? wxSYS_COLOUR_HIGHLIGHT
                                                                               : wxSYS_COLOUR_BTNHIGHLIGHT)
                                      : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(wxPen(row.current ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT) : *wxBLACK));
    dc.DrawRectangle(rect);
}

void CHistoryListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CHistoryRow& row = m_Rows[n];
    const int size = FromDIP(m_nIconSize);
    int textLeft = rect.x + 5;
    if (row.icon >= 0) {
        const wxBitmap picture = StepPicture(row.icon, size, !row.applied);
        if (picture.IsOk())
            dc.DrawBitmap(picture, rect.x + 1, rect.y + 1, true);
        // At normal scaling the text starts 1 + 30 + 5 = 36 pixels in, even when the picture
        // couldn't be drawn, so names stay aligned.
        textLeft = rect.x + 1 + size + 5;
    }
    dc.SetTextForeground(row.current   ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                         : row.applied ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // In a very narrow window the width would turn negative, so it stops at 0.
    const wxRect text(textLeft, rect.y, std::max(0, rect.GetRight() - textLeft), rect.height);
    dc.DrawLabel(wxString::FromUTF8(row.name), text, wxALIGN_CENTER);
}

CHistoryDlg::CHistoryDlg(wxWindow* parent, CWedDoc* doc)
    : wxDialog(parent, IDD, "History", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pList = new CHistoryListBox(this, IDC_HISTORY_LIST);
    m_pList->SetMinSize(FromDIP(wxSize(220, 320)));
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, FromDIP(6));
    sizer->Add(new wxButton(this, IDC_CLEAR_HISTORY, "Clear History"), 0,
               wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
    SetSizerAndFit(sizer);
    Bind(wxEVT_LISTBOX, &CHistoryDlg::OnSelect, this, IDC_HISTORY_LIST);
    Bind(wxEVT_BUTTON, &CHistoryDlg::OnClearHistory, this, IDC_CLEAR_HISTORY);
    Bind(wxEVT_CLOSE_WINDOW, &CHistoryDlg::OnClose, this);
    // Registered after the list exists, because a HistoryChanged call leads to Refresh, which uses
    // m_pList.
    if (m_pDoc)
        m_pDoc->SetHistoryListener(this);
    Refresh(m_pDoc);
}

// The document must not keep a pointer to a destroyed window; it therefore has to be alive at this
// point.
CHistoryDlg::~CHistoryDlg()
{
    if (m_pDoc)
        m_pDoc->SetHistoryListener(nullptr);
}

// With a null document the old rows and title stay on show, and the handlers do nothing because
// they test m_pDoc.
void CHistoryDlg::Refresh(CWedDoc* doc)
{
    m_pDoc = doc;
    if (!m_pDoc)
        return;
    // While this is set OnSelect ignores selection events, so filling the list can't make the
    // history jump.
    m_bRefreshing = true;
    m_pList->SetRows(Wed_HistoryRows(*m_pDoc));
    m_bRefreshing = false;
    SetTitle(wxString::FromUTF8(Wed_HistoryTitle(m_pDoc->GetHistorySize())));
}

void CHistoryDlg::OnSelect(wxCommandEvent& event)
{
    if (m_bRefreshing || !m_pDoc)
        return;
    if (const CHistoryRow* row = m_pList->GetRow(event.GetSelection()))
        m_pDoc->JumpToHistoryStep(row->node); // refreshes the list and redraws the view
}

void CHistoryDlg::OnClearHistory(wxCommandEvent&)
{
    if (!m_pDoc)
        return;
    m_pDoc->ResetHistory();
    Refresh(m_pDoc);
}

void CHistoryDlg::OnClose(wxCloseEvent& event)
{
    // Closing hides the window; it lives as long as its owner.
    if (event.CanVeto()) {
        Hide();
        event.Veto();
        return;
    }
    event.Skip();
}
