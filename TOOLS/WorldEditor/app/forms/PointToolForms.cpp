// The forms of the tag, camera and sound tools: what a click places, and the
// lists of the points placed.  The values classes of PointToolFormsValues.h decide;
// these forms show their lists and pass the user's clicks on.
#include "CNumericEdit.h"
#include "PropertyDialogs.h"
#include "ToolFormView.h"
#include "WedAppSupport.h"
#include "WedDoc.h"
#include "PointToolFormsValues.h"

#include "Sound.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>

namespace {

// The point lists' pictures by image index: 4 waypoint and camera point, 5
// defensive objective, 6 creature spawn point, 7 team start point, 8 water
// gather point; the first four stand for nothing and show the waypoint.
constexpr const char* kPointPictures[] = {"points_4_waypoint",  "points_4_waypoint", "points_4_waypoint",
                                          "points_4_waypoint",  "points_4_waypoint", "points_5_defensive",
                                          "points_6_spawn",     "points_7_start",    "points_8_water",
                                          "points_9_sound"};
// In device-independent pixels; PointImages scales it for the window, so 17 becomes 34 at 200%.
constexpr int kPointImageSize = 17;
// The index of points_9_sound in kPointPictures; the two must change together.
constexpr int kSoundImage = 9;

// Adds the pictures in array order, so an image index is also an index into kPointPictures. The
// caller owns the list and must keep it while a control shows it.
std::unique_ptr<wxImageList> PointImages(wxWindow* window)
{
    const int size = window->FromDIP(kPointImageSize);
    auto images = std::make_unique<wxImageList>(size, size, true, 1);
    for (const char* picture : kPointPictures)
        images->Add(Zolmark_Picture(picture, size).GetBitmap(wxSize(size, size)));
    return images;
}

// A list control that shows a CPointList and reports the user's selection.
class CPointListCtrl : public wxListCtrl {
  public:
    // SetImageList only borrows the list, unlike AssignImageList, so the control never deletes it.
    CPointListCtrl(wxWindow* parent, int id, long style, wxImageList* images)
        : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style)
    {
        SetImageList(images, wxIMAGE_LIST_SMALL);
    }

    // Rebuilds the whole list from the rows, selection included. An imageOverride of 0 or more
    // replaces every row's own picture: the sound form passes 9, the other forms leave it at -1.
    void ShowRows(const CPointList& list, int imageOverride = -1)
    {
        // Deleting rows and setting their state can raise selection events. While this flag is set
        // OnUserSelection ignores them; otherwise a half-filled list would be reported as the
        // user's choice.
        m_bFilling = true;
        Freeze();
        DeleteAllItems();
        long index = 0;
        for (const CPointListRow& row : list.Rows()) {
            const long item = InsertItem(index++, Zolmark_Text(row.text), imageOverride >= 0 ? imageOverride : row.image);
            SetItemState(item, row.selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        Thaw();
        m_bFilling = false;
    }

    // One flag per row in row order, so index i stands for the i-th row last shown: with three
    // rows and only the middle one selected, the result is false, true, false.
    std::vector<bool> Selection() const
    {
        std::vector<bool> selected(size_t(GetItemCount()), false);
        for (long i = 0; i < GetItemCount(); ++i)
            selected[size_t(i)] = GetItemState(i, wxLIST_STATE_SELECTED) != 0;
        return selected;
    }

    // A selection the user made (not one the form showed).
    void OnUserSelection(std::function<void(const std::vector<bool>&)> handler)
    {
        // Both events report the whole selection, not the row that changed. Moving the selection
        // from one row to another can therefore call the handler more than once, with a passing
        // state in between. Skip lets other handlers of the event run too.
        const auto changed = [this, handler](wxListEvent& event) {
            event.Skip();
            if (!m_bFilling)
                handler(Selection());
        };
        Bind(wxEVT_LIST_ITEM_SELECTED, changed);
        Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    }

    // The selection and the Delete key, which every point list passes on to
    // its form's values alike.
    template <class Values> void PassSelectionAndDelete(CWedDoc* doc, Values& values)
    {
        // `values` is captured by reference, so it has to be an object that lives as long as the
        // form, as m_Values does; a temporary would leave the handlers dangling.
        OnUserSelection([doc, &values](const std::vector<bool>& selected) {
            if (doc)
                values.OnListClicked(*doc, selected);
        });
        Bind(wxEVT_LIST_KEY_DOWN, [doc, &values](wxListEvent& event) {
            if (doc && event.GetKeyCode() == WXK_DELETE)
                values.OnDeleteKey(*doc);
        });
    }

  private:
    bool m_bFilling = false;
};

// The tag, camera and sound forms: each shows a list of the placed points
// that its values keep in step with the document.
template <class Values> class CPointListForm : public CToolFormView {
  public:
    // The values hear of every change first, then the derived form's hook runs. The list is
    // rebuilt only for changes that come from the raster view, so other updates leave the rows as
    // they stand.
    void OnUpdate(IWedView*, WedOrigin origin, WedHint hint) override
    {
        if (!m_pDoc)
            return;
        m_Values.OnUpdate(*m_pDoc, origin, hint);
        OnValuesUpdated();
        if (origin == WedOrigin::kRasterView)
            ShowList();
    }

  protected:
    // `image`, when not -1, is every row's picture.
    CPointListForm(wxWindow* parent, CWedDoc* doc, int image = -1)
        : CToolFormView(parent, doc), m_Dialogs(this, doc), m_nImage(image)
    {
    }
    // The list, passing its selection and the Delete key to the values.
    CPointListCtrl* MakeList(int id)
    {
        // The images are made before the control because it borrows them; m_Images keeps them for
        // the form. The constructors below call this once, at the place in the sizer where the
        // list belongs.
        m_Images = PointImages(this);
        m_pList = new CPointListCtrl(this, id, wxLC_LIST, m_Images.get());
        m_pList->PassSelectionAndDelete(m_pDoc, m_Values);
        return m_pList;
    }
    // After the values heard of a change, before the list shows it.
    virtual void OnValuesUpdated() {}
    // Needs MakeList to have run, since m_pList is null before it.
    void ShowList() { m_pList->ShowRows(m_Values.m_List, m_nImage); }

    Values m_Values;
    CWxPropertyDialogs m_Dialogs;
    // Null until the derived constructor calls MakeList; wx owns the control as a child of the
    // form.
    CPointListCtrl* m_pList = nullptr;

  private:
    std::unique_ptr<wxImageList> m_Images;
    // The picture index for all rows, or -1 to let each row show its own.
    int m_nImage;
};

} // namespace

// --- Place Tags ---

class CPlaceTagsView : public CPointListForm<CPlaceTagsViewValues> {
  public:
    using V = CPlaceTagsViewValues;

    CPlaceTagsView(wxWindow* parent, CWedDoc* doc) : CPointListForm(parent, doc)
    {
        // Smaller than the other forms' text (the next smaller size on
        // screen): "Place Defensive Objective Point" is to fit the pane.
        SetFont(GetFont().Scaled(0.75f));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const int gap = FromDIP(4);
        // The kinds in the order the form shows them; the hidden waypoint
        // button still belongs to the group.
        const std::pair<int, const char*> radios[] = {{3, "Place Team Start Point"},
                                                      {2, "Place Creature Spawn Point"},
                                                      {1, "Place Defensive Objective Point"},
                                                      {4, "Place Water Gather Point"},
                                                      {0, "Place WayPoint"}};
        // Only the first button carries wxRB_GROUP. It starts the group and the later ones join
        // it, so one of the five is on at a time.
        bool first = true;
        for (const auto& [kind, label] : radios) {
            auto* radio = new wxRadioButton(this, V::RadioIdOfKind(kind), label, wxDefaultPosition, wxDefaultSize,
                                            first ? wxRB_GROUP : 0);
            first = false;
            // Stored by kind, not by place on screen: the team start button at the top is
            // m_pRadios[3].
            m_pRadios[kind] = radio;
            sizer->Add(radio, 0, wxLEFT | wxRIGHT | wxTOP, gap);
            // The init-capture copies `kind`, because a structured binding cannot be captured by
            // name in C++17.
            radio->Bind(wxEVT_RADIOBUTTON, [this, kind = kind](wxCommandEvent&) {
                if (m_bReady && m_pDoc)
                    m_Values.OnRadio(*m_pDoc, kind);
            });
        }
        // Kind 0 can still be chosen by the values: setting this hidden button turns the visible
        // ones off, so the form then shows no kind as picked.
        m_pRadios[0]->Hide();
        sizer->Add(MakeList(V::IDC_LIST), 1, wxEXPAND | wxALL, gap);
        m_pShowWater = new wxCheckBox(this, V::IDC_SHOW_WATER, "Show Water Points");
        sizer->Add(m_pShowWater, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
        SetSizer(sizer);

        m_pShowWater->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (!m_pDoc)
                return;
            // The values decide which points are listed, so the rows are shown again after the
            // switch.
            m_Values.OnShowWater(*m_pDoc, m_pShowWater->GetValue());
            ShowList();
        });
        m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            if (m_pDoc)
                m_Values.OnListDoubleClicked(*m_pDoc, int32_t(event.GetIndex()));
        });
        // The values return whether the list has to be shown again; a false result leaves the rows
        // and the selection untouched.
        m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& event) {
            if (m_pDoc && m_Values.OnListRightClicked(*m_pDoc, int32_t(event.GetIndex()), m_Dialogs))
                ShowList();
        });
    }

    // Loads the values first, then copies them to the controls. m_bReady is false meanwhile, so a
    // radio event raised by the setup is not taken for the user's click and sent back to the
    // values.
    void OnInitialUpdate() override
    {
        if (!m_pDoc)
            return;
        m_bReady = false;
        m_Values.OnInitialUpdate(*m_pDoc);
        // m_nRadio is used as an index here, so it must be a kind from 0 to 4.
        m_pRadios[m_Values.m_nRadio]->SetValue(true);
        m_pShowWater->SetValue(m_Values.m_bShowWater != 0);
        m_bReady = true;
        ShowList();
        Layout();
    }

  private:
    // One button per kind, 0 to 4, filled by the constructor.
    wxRadioButton* m_pRadios[5] = {};
    wxCheckBox* m_pShowWater;
    bool m_bReady = false;
};

// --- the camera ---

class CCameraView : public CPointListForm<CCameraViewValues> {
  public:
    using V = CCameraViewValues;

    // Builds the form from top to bottom: the update button, the eye and target fields, the place
    // button and the list. The edits are only read when the update button is pressed; typing alone
    // does not move the camera.
    CCameraView(wxWindow* parent, CWedDoc* doc) : CPointListForm(parent, doc)
    {
        SetFont(GetFont().Scaled(0.85f));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const int gap = FromDIP(4);
        auto* update = new wxButton(this, V::IDC_UPDATE, "Update Camera !");
        sizer->Add(update, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        // Adds one block of the form: a caption, a line of text for the current position and a row
        // of three edits. The text and edit pointers are handed back through the last two
        // parameters, so the same code fills the eye and the target members.
        const auto fields = [&](int labelId, const char* label, int textId, const int ids[3], wxStaticText*& text,
                                CNumericEdit* edits[3]) {
            sizer->Add(new wxStaticText(this, labelId, label), 0, wxLEFT | wxRIGHT | wxTOP, gap);
            text = new wxStaticText(this, textId, wxEmptyString);
            sizer->Add(text, 0, wxLEFT | wxRIGHT, gap);
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            for (int i = 0; i < 3; ++i) {
                edits[i] = new CNumericEdit(this, ids[i], FromDIP(wxSize(54, -1)));
                // The three edits share the width equally; only the second and third get the
                // 2-pixel gap on their left.
                row->Add(edits[i], 1, i ? wxLEFT : 0, FromDIP(2));
            }
            sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        };
        const int eye[3] = {V::IDC_EYE_X, V::IDC_EYE_Y, V::IDC_EYE_Z};
        const int target[3] = {V::IDC_TARGET_X, V::IDC_TARGET_Y, V::IDC_TARGET_Z};
        fields(V::IDC_EYE_LABEL, "Camera World Position:", V::IDC_EYE_TEXT, eye, m_pEyeText, m_pEye);
        fields(V::IDC_TARGET_LABEL, "Camera Target Position:", V::IDC_TARGET_TEXT, target, m_pTargetText, m_pTarget);
        auto* place = new wxButton(this, V::IDC_PLACE, "Place Camera Point");
        sizer->Add(place, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        sizer->Add(MakeList(V::IDC_LIST), 1, wxEXPAND | wxALL, gap);
        SetSizer(sizer);

        update->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (!m_pDoc)
                return;
            // Reads the edits in x, y, z order and narrows each number to float for Q_Vec3.
            const auto read = [](CNumericEdit* const edits[3]) {
                return Q_Vec3(float(edits[0]->GetNumber()), float(edits[1]->GetNumber()), float(edits[2]->GetNumber()));
            };
            m_Values.OnUpdateCamera(*m_pDoc, read(m_pEye), read(m_pTarget));
        });
        place->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_pDoc)
                m_Values.OnPlaceCameraPoint(*m_pDoc);
        });
        // The list is shown again only when the values report that the double click changed
        // something to show.
        m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            if (m_pDoc && m_Values.OnListDoubleClicked(*m_pDoc, int32_t(event.GetIndex()), m_Dialogs))
                ShowList();
        });
    }

    // The texts and rows are filled before Layout, so the sizer measures the labels with their
    // real contents.
    void OnInitialUpdate() override
    {
        if (!m_pDoc)
            return;
        m_Values.OnInitialUpdate(*m_pDoc);
        ShowCamera();
        ShowList();
        Layout();
    }

  private:
    // Runs on every update, before the base class looks at the origin, so the position follows the
    // camera even when the list is not rebuilt.
    void OnValuesUpdated() override { ShowCamera(); }
    void ShowCamera()
    {
        m_pEyeText->SetLabel(m_Values.m_strEye);
        m_pTargetText->SetLabel(m_Values.m_strTarget);
        // Without a camera the two texts are still set, but the edits keep the numbers they had.
        if (!m_Values.m_bHasCamera)
            return;
        const auto show = [](CNumericEdit* const edits[3], const Q_Vec3& v) {
            // The user's typing stays until the camera moves.
            const double values[3] = {v.x, v.y, v.z};
            // The focus is tested per field: while the user types in the eye's x, the other five
            // edits still follow the camera.
            for (int i = 0; i < 3; ++i)
                if (!edits[i]->HasFocus())
                    edits[i]->SetValue(values[i]);
        };
        show(m_pEye, m_Values.m_vEye);
        show(m_pTarget, m_Values.m_vTarget);
    }

    wxStaticText *m_pEyeText = nullptr, *m_pTargetText = nullptr;
    CNumericEdit* m_pEye[3] = {};
    CNumericEdit* m_pTarget[3] = {};
};

// --- sounds ---

namespace {

// Who holds the sound module's mute while this form's box is ticked.
int g_nSoundViewMute = 0;

} // namespace

// Offers the document's sounds in one list and the placed ones in another, with a mute box and a
// preview. The form owns the preview's player and lends it to the values, so the two are joined in
// the constructor and parted in the destructor.
class CSoundView : public CPointListForm<CSoundViewValues> {
  public:
    using V = CSoundViewValues;

    CSoundView(wxWindow* parent, CWedDoc* doc) : CPointListForm(parent, doc, kSoundImage)
    {
        SetFont(GetFont().Scaled(0.85f));
        // The preview keeps a pointer to a member of this form; the destructor takes it back.
        m_Values.m_Preview.SetPlayer(&m_Player);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const int gap = FromDIP(4);
        m_pMute = new wxCheckBox(this, V::IDC_MUTE, "Mute all sounds");
        sizer->Add(m_pMute, 0, wxLEFT | wxRIGHT | wxTOP, gap);
        sizer->Add(new wxStaticText(this, V::IDC_GLOBAL_LABEL, "Global Sound List"), 0, wxLEFT | wxRIGHT | wxTOP, gap);
        m_pGlobal = new wxListBox(this, V::IDC_GLOBAL);
        sizer->Add(m_pGlobal, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
        sizer->Add(new wxStaticText(this, V::IDC_USED_LABEL, "Used Sound List"), 0, wxLEFT | wxRIGHT | wxTOP, gap);
        sizer->Add(MakeList(V::IDC_USED), 1, wxEXPAND | wxALL, gap);
        SetSizer(sizer);

        m_pMute->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            // The choice is stored even when the sound module is not running. The address of
            // g_nSoundViewMute serves as the owner's mark and its value does not matter; a null
            // owner lifts the mute.
            m_Values.m_bMute = m_pMute->GetValue() ? 1 : 0;
            if (Sound_IsInitialized())
                Sound_Mute(m_Values.m_bMute ? &g_nSoundViewMute : nullptr);
        });
        m_pGlobal->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
            if (m_pDoc)
                m_Values.OnGlobalSelected(*m_pDoc, m_pGlobal->GetSelection());
        });
        m_pGlobal->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
            // The values have the last word on whether the properties open. The dialog is given
            // the form's own preview, so both work with the same player.
            if (!m_pDoc || !m_Values.OnGlobalDoubleClicked(*m_pDoc, m_pGlobal->GetSelection()))
                return;
            CSoundPropertiesDlg dialog(wxGetTopLevelParent(this), m_pDoc, m_Values.m_Preview);
            dialog.ShowModal();
        });
        m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            if (m_pDoc)
                m_Values.OnListDoubleClicked(*m_pDoc, int32_t(event.GetIndex()));
        });
        m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& event) {
            if (m_pDoc)
                m_Values.OnListRightClicked(*m_pDoc, int32_t(event.GetIndex()), m_Dialogs);
        });
    }

    ~CSoundView() override
    {
        // A preview still playing stops with the form, which takes its
        // player along.
        m_Values.m_Preview.Close();
        // Close comes first, while the preview still has its player. The pointer must then be
        // cleared because m_Player, a member of this class, is destroyed before m_Values in the
        // base class.
        m_Values.m_Preview.SetPlayer(nullptr);
    }

    void OnInitialUpdate() override
    {
        if (!m_pDoc)
            return;
        // Emptied first, so a repeated initial update does not list the names twice. The handlers
        // pass the row number to the values, so the rows must stay in the order GlobalNames
        // returns.
        m_pGlobal->Clear();
        for (const Q_String& name : CSoundViewValues::GlobalNames(*m_pDoc))
            m_pGlobal->Append(Zolmark_Text(name));
        // Any owner of the mute ticks the box, not just this form. The owner is asked for only
        // when the sound module is initialized.
        m_Values.OnInitialUpdate(*m_pDoc, Sound_IsInitialized() && Sound_GetMuteOwner() != nullptr);
        m_pMute->SetValue(m_Values.m_bMute != 0);
        ShowList();
        Layout();
    }

  private:
    CSoundFxPreview m_Player;
    wxCheckBox* m_pMute;
    wxListBox* m_pGlobal;
};

ZOLMARK_REGISTER_FORM(CPlaceTagsView)
ZOLMARK_REGISTER_FORM(CCameraView)
ZOLMARK_REGISTER_FORM(CSoundView)
