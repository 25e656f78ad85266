// The Program Options sheet (its "View" page: far clip plane and scroll
// speed, applied as the sliders move) and the Map Statistics sheet (Screen,
// Map and Drawing stats, read-only).  Both run modally from the frame; the
// values come from the window-free WedStatistics.
#pragma once

#include <wx/propdlg.h>

class CWedDoc;
class CRasterView;

class CProgramOptionSheet : public wxPropertySheetDialog {
  public:
    CProgramOptionSheet(wxWindow* parent, CWedDoc* doc);
};

class CStatsSheet : public wxPropertySheetDialog {
  public:
    CStatsSheet(wxWindow* parent, CWedDoc* doc);
    ~CStatsSheet() override;

  private:
    CWedDoc* m_pDoc;
};
