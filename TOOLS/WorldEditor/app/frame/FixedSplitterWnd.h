// The main frame's client: two panes side by side, the tool form on the left
// at a fixed width and the 3D view filling the rest.  There is no bar to drag:
// the forms are laid out for their width.
#pragma once

#include <wx/window.h>

class CFixedSplitterWnd : public wxWindow {
  public:
    CFixedSplitterWnd(wxWindow* parent, int leftWidth);

    // Puts the panes in (the window becomes their parent's layout).
    void SetPanes(wxWindow* left, wxWindow* right);
    // Puts `left` in place of the left pane and destroys the old one.
    void ReplaceLeft(wxWindow* left);
    wxWindow* GetLeft() const { return m_pLeft; }
    wxWindow* GetRight() const { return m_pRight; }
    int GetLeftWidth() const { return m_nLeftWidth; }

  private:
    void OnSize(wxSizeEvent& event);
    void Layout2();

    int m_nLeftWidth;
    wxWindow* m_pLeft = nullptr;
    wxWindow* m_pRight = nullptr;
};
