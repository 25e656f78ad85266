// The form of the lighting tool: the lights of the map in a tree by group,
// the shadow brightness, the default lighting and the lighting presets.
// CLightViewValues decides; this form shows it and runs the dialogs.
#include "CDragDropTreeCtrl.h"
#include "PropertyDialogs.h"
#include "ToolFormView.h"
#include "WedAppSupport.h"
#include "WedCommandIds.h"
#include "WedDoc.h"
#include "LightViewValues.h"

#include "CEditorLight.h"
#include "CPointSteps.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <memory>
#include <vector>

namespace {

// The tree's pictures in image-list order: point, spot, directional and
// ambient lights, then the open and the closed group.
constexpr const char* kTreePictures[] = {"lights_0_point",       "lights_1_spot",       "lights_2_directional",
                                         "lights_3_ambient",     "lights_4_group_open", "lights_5_group"};
// The size before scaling: each use passes it through FromDIP, and the image list and its pictures
// must come out equal.
constexpr int kTreeImageSize = 17;

// What a row of the tree stands for.
class CLightItemData : public wxTreeItemData {
  public:
    // The tree control owns this object and deletes it with its row; the light is only pointed to
    // and isn't deleted with it.
    CLightItemData(CEditorLight* light, int32_t group) : m_pLight(light), m_nGroup(group) {}
    // Null on the row of a group, which is how the rest of the form tells groups from lights.
    CEditorLight* m_pLight;
    int32_t m_nGroup;
};

} // namespace

// m_Values.m_Tree holds the tree as data and the control shows a copy of it. ShowTree rebuilds
// that copy from nothing; RefreshRows patches it in place but adds no rows, so whatever can add a
// light or move one between groups has to end in ShowTree.
class CLightView : public CToolFormView {
  public:
    using V = CLightViewValues;

    CLightView(wxWindow* parent, CWedDoc* doc) : CToolFormView(parent, doc)
    {
        // Set before the controls are made, because they take their font from the form at
        // creation.
        SetFont(GetFont().Scaled(0.85f));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        const int gap = FromDIP(4);
        auto* recalculate = new wxButton(this, V::IDC_RECALCULATE, "Recalculate Lighting (L)");
        sizer->Add(recalculate, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        m_pNewLight = new wxButton(this, V::IDC_NEW_LIGHT, "New Light");
        m_pNewLight->Hide();
        sizer->Add(m_pNewLight, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        sizer->Add(new wxStaticText(this, V::IDC_SHADOW_LABEL, "Shadow Brightness"), 0, wxLEFT | wxRIGHT | wxTOP,
                   gap);
        m_pShadow = new wxSlider(this, V::IDC_SHADOW, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                                 wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
        sizer->Add(m_pShadow, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

        auto* groups = new wxStaticBoxSizer(wxVERTICAL, this, "Light Groups");
        // Controls inside a static box sizer are made as children of the box, not of the form.
        m_pTree = new CDragDropTreeCtrl(groups->GetStaticBox(), V::IDC_TREE, FromDIP(wxSize(-1, 220)));
        m_pTree->SetWindowStyle(m_pTree->GetWindowStyle() | wxTR_FULL_ROW_HIGHLIGHT | wxTR_HAS_BUTTONS |
                                wxTR_LINES_AT_ROOT);
        m_pTree->SetFont(GetFont());
        // The tree fits the pane and scrolls its long rows, rather than
        // widening the form past the pane's edge.
        m_pTree->SetMinSize(FromDIP(wxSize(40, 220)));
        // The tree and its box are the only items with a stretch factor, so spare height goes to
        // them and the buttons keep theirs.
        groups->Add(m_pTree, 1, wxEXPAND | wxALL, gap);
        sizer->Add(groups, 1, wxEXPAND | wxALL, gap);

        auto* restore = new wxButton(this, V::IDC_RESTORE, "Restore Default Lighting");
        sizer->Add(restore, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
        auto* save = new wxButton(this, V::IDC_SAVE_PRESET, "Save Preset...");
        sizer->Add(save, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
        auto* load = new wxButton(this, V::IDC_LOAD_PRESET, "Load Preset...");
        sizer->Add(load, 0, wxEXPAND | wxALL, gap);
        SetSizer(sizer);

        m_Images = std::make_unique<wxImageList>(FromDIP(kTreeImageSize), FromDIP(kTreeImageSize), true, 1);
        // The order in which the pictures are added gives their indices, and the image numbers of
        // the CLightTreeItem rows refer to these.
        for (const char* picture : kTreePictures)
            m_Images->Add(Zolmark_Picture(picture, FromDIP(kTreeImageSize)).GetBitmap(
                wxSize(FromDIP(kTreeImageSize), FromDIP(kTreeImageSize))));
        // SetImageList leaves the list with its caller, unlike AssignImageList, so m_Images has to
        // keep it for as long as the tree draws.
        m_pTree->SetImageList(m_Images.get());

        recalculate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { LightTerrain(); });
        m_pNewLight->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewLight(); });
        m_pShadow->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
            if (m_pDoc)
                m_Values.OnShadowScrolled(*m_pDoc, m_pShadow->GetValue());
        });
        restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRestoreDefaults(); });
        save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSavePreset(); });
        load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadPreset(); });
        // A new light stands where the 3D view's camera looks.
        m_NewLightStep = [this]() -> CHistoryStep* {
            IWedViewServices* view = m_pDoc ? m_pDoc->GetViewServices() : nullptr;
            Q_Vec3 eye, target;
            // No document, no 3D view or no camera target all give null, meaning that no step can
            // be made. A view implies a document, so the code below needs no further test.
            if (!view || !view->GetCameraLookAt(eye, target))
                return nullptr;
            // Only the target is used; the eye comes with the same call. Each call allocates a new
            // step, and the form neither keeps nor deletes it.
            return new CNewLightStep(m_pDoc, target);
        };
        m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) { OnActivated(event.GetItem()); });

        // Group folders and the terrain's lights stay; only the scene's
        // folder takes a light from elsewhere.
        m_pTree->m_CanDrag = [this](const wxTreeItemId& item, int, int) {
            // The light is remembered here because the drop callbacks aren't told what is being
            // dragged. A group row gives null, which CanDrag is asked about too.
            m_pDragged = LightOf(item);
            return CLightTree::CanDrag(m_pDragged);
        };
        m_pTree->m_CanDrop = [this](const wxTreeItemId& target) {
            const auto* data = dynamic_cast<CLightItemData*>(m_pTree->GetItemData(target));
            // The target must be a group's row: a row with a light on it, or a place without row
            // data, refuses the drop before the group is looked at.
            return data && !data->m_pLight && CLightTree::CanDrop(m_pDragged, data->m_nGroup);
        };
        m_pTree->m_Dropped = [this]() {
            // The data tree is changed here; the control's rows follow when ShowTree runs later.
            if (m_pDoc && m_pDragged)
                m_Values.m_Tree.Drop(*m_pDoc, m_pDragged, CLightGroup::kScene);
            m_pDragged = nullptr;
            // The rows again, after the control's own move has finished.
            CallAfter([this] { ShowTree(); });
        };
    }

    void OnInitialUpdate() override
    {
        if (!m_pDoc)
            return;
        // Fill comes first, as both the brightness and the rows are read from m_Values.
        m_Values.Fill(*m_pDoc);
        m_pShadow->SetValue(m_Values.m_nShadowBrightness);
        ShowTree();
        Layout();
    }

    // Answers every hint alike by patching the rows, which keeps the designer's open branches and
    // scroll position. Until the first Fill has put something in the tree there is nothing to
    // patch.
    void OnUpdate(IWedView*, WedOrigin, WedHint) override
    {
        if (!m_pDoc || m_Values.m_Tree.IsEmpty())
            return;
        // The data tree is brought up to date first, because RefreshRows compares the control's
        // rows with it.
        m_Values.m_Tree.Refresh(*m_pDoc);
        RefreshRows(m_pTree->GetRootItem());
    }

  private:
    // Gives null for an invalid item, for the root, which carries no data, and for a group, so
    // callers need only one test.
    CEditorLight* LightOf(const wxTreeItemId& item) const
    {
        const auto* data = item.IsOk() ? dynamic_cast<CLightItemData*>(m_pTree->GetItemData(item)) : nullptr;
        return data ? data->m_pLight : nullptr;
    }

    void AddItems(const wxTreeItemId& parent, const std::vector<CLightTreeItem>& items)
    {
        for (const CLightTreeItem& item : items) {
            const wxTreeItemId id = m_pTree->AppendItem(parent, Zolmark_Text(item.text), item.image, item.selectedImage,
                                                        new CLightItemData(item.light, item.group));
            // Children go in before the group is expanded, because a row without children has
            // nothing to open.
            AddItems(id, item.children);
            if (!item.light)
                m_pTree->Expand(id);
        }
    }

    // The rows of lights still in the tree take their texts and pictures
    // again and the rows of lights that left it go; every other row, the
    // open branches and the scroll position stay as the designer left them.
    void RefreshRows(const wxTreeItemId& parent)
    {
        if (!parent.IsOk())
            return;
        // Rows to delete are collected and removed after the loop, since deleting one during the
        // walk would upset the cookie that GetNextChild continues from.
        std::vector<wxTreeItemId> gone;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = m_pTree->GetFirstChild(parent, cookie); item.IsOk();
             item = m_pTree->GetNextChild(parent, cookie)) {
            CEditorLight* light = LightOf(item);
            // A row without a light is a group: it stays, and its own children are checked in
            // turn.
            if (!light) {
                RefreshRows(item);
                continue;
            }
            // The light may be gone already, so the row's pointer is only looked up here and not
            // followed.
            const CLightTreeItem* row = m_Values.m_Tree.Find(light);
            if (!row) {
                gone.push_back(item);
                continue;
            }
            const wxString text = Zolmark_Text(row->text);
            // Text and pictures are written only when they differ, so an update that changes
            // nothing doesn't make the control redraw its rows.
            if (m_pTree->GetItemText(item) != text)
                m_pTree->SetItemText(item, text);
            if (m_pTree->GetItemImage(item) != row->image)
                m_pTree->SetItemImage(item, row->image);
            if (m_pTree->GetItemImage(item, wxTreeItemIcon_Selected) != row->selectedImage)
                m_pTree->SetItemImage(item, row->selectedImage, wxTreeItemIcon_Selected);
        }
        for (const wxTreeItemId& item : gone)
            m_pTree->Delete(item);
    }

    // The tree control shows the values' tree; the light being edited stays
    // selected.
    void ShowTree()
    {
        // The selection is kept as a light, not as a row: DeleteAllItems makes each item id
        // invalid and deletes the row data with it.
        CEditorLight* selected = LightOf(m_pTree->GetSelection());
        // Freeze and Thaw must pair up, so no return may be put between them.
        m_pTree->Freeze();
        m_pTree->DeleteAllItems();
        // A hidden root holds the top-level rows.
        const wxTreeItemId root = m_pTree->AddRoot(wxEmptyString);
        m_pTree->SetWindowStyle(m_pTree->GetWindowStyle() | wxTR_HIDE_ROOT);
        AddItems(root, m_Values.m_Tree.Roots());
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = m_pTree->GetFirstChild(root, cookie); item.IsOk();
             item = m_pTree->GetNextChild(root, cookie))
            m_pTree->Expand(item);
        // If the light is no longer in the tree, the search finds nothing and no row is selected.
        if (selected)
            SelectLight(root, selected);
        m_pTree->Thaw();
    }

    // Searches depth first and stops at the first match. The light must not be null, since LightOf
    // gives null for groups and the first group would then match.
    bool SelectLight(const wxTreeItemId& parent, const CEditorLight* light)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = m_pTree->GetFirstChild(parent, cookie); item.IsOk();
             item = m_pTree->GetNextChild(parent, cookie)) {
            if (LightOf(item) == light) {
                m_pTree->SelectItem(item);
                return true;
            }
            if (SelectLight(item, light))
                return true;
        }
        return false;
    }

    // Wraps the modal dialog in a function, so that m_Values can ask for an edit without knowing
    // the dialog class. It returns true only for OK. It captures the form and must not be kept
    // beyond the form's life.
    CLightViewValues::DialogRunner Runner()
    {
        return [this](CLightPropsValues& values) {
            CLightPropsDlg dialog(wxGetTopLevelParent(this), m_pDoc, values);
            return dialog.ShowModal() == wxID_OK;
        };
    }

    void OnActivated(const wxTreeItemId& item)
    {
        CEditorLight* light = LightOf(item);
        // Activating a group's row does nothing here.
        if (!m_pDoc || !light)
            return;
        m_Values.EditLight(*m_pDoc, *light, Runner(), this);
        // OnUpdate ignores its arguments; it is called directly to show the light's new text and
        // picture without rebuilding the tree.
        OnUpdate(nullptr, WedOrigin::kToolForm0, WedHint::kFormRedrew);
    }

    void OnNewLight()
    {
        if (!m_pDoc || !m_NewLightStep)
            return;
        m_Values.NewLight(*m_pDoc, m_NewLightStep, Runner(), this);
        // A new light has no row yet and RefreshRows adds none, so the tree is built again.
        ShowTree();
    }

    void OnRestoreDefaults()
    {
        if (!m_pDoc)
            return;
        // The defaults go into the document first, then the controls show them, and the terrain is
        // lit last, from the new settings.
        m_Values.RestoreDefaults(*m_pDoc);
        m_pShadow->SetValue(m_Values.m_nShadowBrightness);
        ShowTree();
        LightTerrain();
    }

    void OnSavePreset()
    {
        if (!m_pDoc)
            return;
        wxFileDialog dialog(this, "Save Lighting Preset...", wxGetCwd(), "Custom Lighting 1.slp",
                            "Preset Files (*.slp)|*.slp|All Files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            return;
        wxFileName name(dialog.GetPath());
        // A name typed without an extension gets one, so "dusk" becomes "dusk.slp", while
        // "dusk.txt" is left alone.
        if (!name.HasExt())
            name.SetExt("slp");
        m_Values.SavePreset(*m_pDoc, Zolmark_ToEnginePath(name.GetFullPath().utf8_string()));
    }

    void OnLoadPreset()
    {
        if (!m_pDoc)
            return;
        wxFileDialog dialog(this, "Load Lighting Preset...", wxGetCwd(), "Custom Lighting 1.slp",
                            "Preset Files (*.slp)|*.slp|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // Cancelling leaves the document, the tree and the lighting as they were.
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The preset goes through m_Values, so the brightness and the rows are read back from
        // there before the terrain is lit.
        m_Values.LoadPreset(*m_pDoc, Zolmark_ToEnginePath(dialog.GetPath().utf8_string()), this);
        m_pShadow->SetValue(m_Values.m_nShadowBrightness);
        ShowTree();
        LightTerrain();
    }

    // The frame's Light Terrain command.
    void LightTerrain()
    {
        // Sends the frame the same event as its menu entry would, so the command's code stays in
        // one place. ProcessEvent handles it at once, before this method returns.
        wxCommandEvent command(wxEVT_MENU, Wed_WindowIdOf(ID_LIGHT_TERRAIN));
        if (wxWindow* frame = wxGetTopLevelParent(this))
            frame->GetEventHandler()->ProcessEvent(command);
    }

    CLightViewValues m_Values;
    wxButton* m_pNewLight;
    wxSlider* m_pShadow;
    CDragDropTreeCtrl* m_pTree;
    std::unique_ptr<wxImageList> m_Images;
    // Set when the tree asks whether a row may be dragged, read while a target is judged, and
    // cleared after the drop.
    CEditorLight* m_pDragged = nullptr;
    // Makes the New Light step.
    std::function<CHistoryStep*()> m_NewLightStep;
};

ZOLMARK_REGISTER_FORM(CLightView)
