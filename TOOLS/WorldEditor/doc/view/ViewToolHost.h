// The 3D view's tools without the window: what an input tick does to the
// document once CViewInput has read it.  The host runs the tools' actions and
// releases, keeps the one stroke every tool's steps go through (CWedStroke),
// does the end-of-stroke work, and answers Space and Delete.  What only a
// window can do (drawing, the status text, the Info window, the menu loop and
// the popups and dialogs) it asks of IViewToolWindow, which the 3D view
// implements and tests fake.
#pragma once

#include "ViewInput.h"
#include "ViewLakes.h"
#include "ViewObjectTool.h"
#include "ViewPointTools.h"
#include "ViewTerrainTools.h"
#include "WedStroke.h"

#include <memory>

class CWedDoc;
class IWedPropertyDialogs;
class IWedView;
class Q_Camera;

class IViewToolWindow {
  public:
    virtual ~IViewToolWindow() = default;
    // Set the redraw flag and invalidate the view.
    virtual void Redraw() = 0;
    // The frame's status pane 1.
    virtual void SetStatusText(const char* /*text*/) {}
    // The Info window shows the terrain point under the cursor.
    virtual void ShowTerrainPointInfo(const Q_Vec3& /*point*/) {}
    // The texture tool's right click: the variants popup of the block there.
    virtual void ShowVariantsPopup(const Q_Vec3& /*point*/) {}
    // True while the frame runs a menu.
    virtual bool IsInMenuLoop() { return false; }
    // The property dialogs of placed things (null: none).
    virtual IWedPropertyDialogs* GetPropertyDialogs() { return nullptr; }
    // The view that sends the tools' hints (it does not hear them itself).
    virtual IWedView* GetSenderView() { return nullptr; }
};

class CViewToolHost : public CViewInputHost, private CViewObjectToolHost, private CPointToolHost {
  public:
    CViewToolHost(CWedDoc* doc, Q_Camera& camera, IViewToolWindow& window);
    ~CViewToolHost() override;
    CViewToolHost(const CViewToolHost&) = delete;
    CViewToolHost& operator=(const CViewToolHost&) = delete;

    CViewInput& GetInput() { return m_input; }
    const CViewInput& GetInput() const { return m_input; }
    CWedStroke* GetStroke() { return m_pStroke.get(); }
    // The lake tool, and the lakes under the footprint that every stamp fills.
    CViewLakes& GetLakes() { return m_lakes; }
    CViewPointTools* GetPointTools() { return m_pPointTools.get(); }

    // The next input tick starts with every button up; a running stroke ends.
    void SetIgnoreButtons() override { m_input.SetIgnoreButtons(); }

    // What the tag and sound forms ask of the view.
    void SetTagClickPending() { m_input.m_bClickPending[VIEW_KIND_TAGS] = true; }
    void SetSoundClickPending() { m_input.m_bClickPending[VIEW_KIND_SOUNDS] = true; }
    void SetLightClickPending() { m_input.m_bClickPending[VIEW_KIND_LIGHTS] = true; }

    // --- CViewInputHost ---
    Q_Terrain* GetTerrain() override;
    uint32_t GetToolMode() override;
    int32_t GetPickMode() override;
    void SetPickMode(int32_t nPickMode) override;
    float GetScrollSpeed() override;
    bool IsInMenuLoop() override { return m_window.IsInMenuLoop(); }
    void Redraw() override { m_window.Redraw(); }
    void SetStatusText(const char* text) override { m_window.SetStatusText(text); }
    void SendHint(WedHint hint) override;
    void ShowTerrainPointInfo(const Q_Vec3& point) override { m_window.ShowTerrainPointInfo(point); }
    void StampFootprint(const Q_Vec3& point) override;
    void SetPaintColor(uint32_t abgr) override;
    void RunToolAction(CViewToolAction action, const CViewToolTick& tick) override;
    void RunToolRelease(uint32_t nToolMode, const CViewToolTick& tick) override;
    void RunObjectTool(const CViewToolTick& tick) override;
    void PushPullWithoutHit(int32_t direction) override;
    void ReleaseRefresh() override;
    void RecomputePassability() override;
    void BeginStroke() override;
    void EndStroke() override;
    void ClearVertexSelection() override;
    void DeselectAll(uint32_t nToolMode) override;
    void DeleteSelected(uint32_t nToolMode) override;
    void SelectTagKindAt(const Q_Vec3& origin, const Q_Vec3& direction) override;

  private:
    // The light, sound and tag point tools' tick.
    void RunPointTool(CPointTool tool, const CViewToolTick& tick, bool bRelease);

    // --- CViewObjectToolHost and CPointToolHost ---
    IWedPropertyDialogs* GetPropertyDialogs() override { return m_window.GetPropertyDialogs(); }
    void EditLight(CEditorLight& light) override;
    void EditSoundProperties(CSoundMarker& sound) override;
    void EditMarker(CMapMarker& marker) override;

    CWedDoc* m_pDoc;
    IViewToolWindow& m_window;
    CViewInput m_input;
    CViewLakes m_lakes;
    std::unique_ptr<CWedStroke> m_pStroke;
    std::unique_ptr<CViewTerrainTools> m_pTerrainTools;
    std::unique_ptr<CViewObjectTool> m_pObjectTool;
    std::unique_ptr<CViewPointTools> m_pPointTools;
};
