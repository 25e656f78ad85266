// The History window: a modeless list of the undo history, root first, each
// step with its tool's picture.  Applied steps are bright, the current one
// highlighted, undone steps greyed with a half-faded picture; a click jumps
// the history to that step.  "Clear History" starts the history afresh.
#pragma once

#include "WedDoc.h"
#include "WedHistoryList.h"

#include <wx/dialog.h>
#include <wx/vlbox.h>

#include <vector>

class CHistoryListBox : public wxVListBox {
  public:
    CHistoryListBox(wxWindow* parent, wxWindowID id);
    void SetRows(std::vector<CHistoryRow> rows);
    const CHistoryRow* GetRow(int index) const;

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

  private:
    std::vector<CHistoryRow> m_Rows;
    int m_nIconSize;
};

class CHistoryDlg : public wxDialog, public IWedHistoryListener {
  public:
    static constexpr int IDD = 287;
    static constexpr int IDC_HISTORY_LIST = 1368;
    static constexpr int IDC_CLEAR_HISTORY = 1012;

    CHistoryDlg(wxWindow* parent, CWedDoc* doc);
    ~CHistoryDlg() override;

    // Fills the list from the history and titles the window with its size.
    void Refresh(CWedDoc* doc);
    void HistoryChanged() override { Refresh(m_pDoc); }

  private:
    void OnSelect(wxCommandEvent& event);
    void OnClearHistory(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CWedDoc* m_pDoc;
    CHistoryListBox* m_pList;
    bool m_bRefreshing = false;
};
