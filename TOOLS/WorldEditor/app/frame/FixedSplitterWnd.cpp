/*
 * Lays out two child windows side by side, again on every resize and whenever a pane changes.
 * Either pane may be null and is then skipped.
 */
#include "FixedSplitterWnd.h"

CFixedSplitterWnd::CFixedSplitterWnd(wxWindow* parent, int leftWidth)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_nLeftWidth(leftWidth)
{
    Bind(wxEVT_SIZE, &CFixedSplitterWnd::OnSize, this);
}

void CFixedSplitterWnd::SetPanes(wxWindow* left, wxWindow* right)
{
    m_pLeft = left;
    m_pRight = right;
    Layout2();
}

void CFixedSplitterWnd::ReplaceLeft(wxWindow* left)
{
    wxWindow* old = m_pLeft;
    m_pLeft = left;
    Layout2();
    // Destroyed last, when m_pLeft no longer points to it; passing the current pane again must not
    // destroy it.
    if (old && old != left)
        old->Destroy();
}

void CFixedSplitterWnd::OnSize(wxSizeEvent& event)
{
    Layout2();
    event.Skip();
}

void CFixedSplitterWnd::Layout2()
{
    const wxSize size = GetClientSize();
    // A narrow window gives the left pane everything: width 200 in a client of 150 leaves 150 and
    // 0.
    const int left = std::min(m_nLeftWidth, size.x);
    if (m_pLeft)
        m_pLeft->SetSize(0, 0, left, size.y);
    if (m_pRight)
        m_pRight->SetSize(left, 0, std::max(size.x - left, 0), size.y);
}
