// The light tool's form without its window: the tree of the document's lights
// by group, what may be dragged where, editing a light with its properties
// dialog (and the terrain light a directional light drives), the shadow
// brightness, the default lighting and the lighting presets.
#pragma once

#include "WedHints.h"
#include "WedPropertyValues.h"

#include "Q_String.h"

#include <cstdint>
#include <functional>
#include <vector>

class CEditorLight;
class CHistoryStep;
class CWedDoc;
class IWedView;

// One row of the light tree: a group folder (light null) or a light.
struct CLightTreeItem {
    Q_String text;
    int32_t image = 0;
    int32_t selectedImage = 0;
    CEditorLight* light = nullptr;
    int32_t group = 0;                    // the folder's group; 0 for a light
    std::vector<CLightTreeItem> children; // a folder's lights (the scene folder also holds "Terrain")
};

// The tree: "Lights In Scene" (group 1) holding "Terrain" (group 2), each
// holding its lights, and the lights of the other groups at the top level.
// Within a group the lights come in the document's list order, the order in
// which the terrain lights and the presets take them, so the first light
// under "Terrain" is the one that drives the first terrain light.
class CLightTree {
  public:
    static constexpr int32_t kFolderImage = 5;
    static constexpr int32_t kFolderSelectedImage = 4;
    static constexpr const char* kSceneText = "Lights In Scene";
    static constexpr const char* kTerrainText = "Terrain";

    // A light's images by type: point 0, spot 1, directional 2, ambient 3.
    static int32_t ImageOf(const CEditorLight& light);

    void Rebuild(const CWedDoc& doc);
    // The rows of lights still in the document get their texts and images
    // again; the rows of lights that left it go.
    void Refresh(const CWedDoc& doc);

    // Group folders and the terrain's lights stay where they are.
    static bool CanDrag(const CEditorLight* light);
    // Only a group folder other than "Terrain" and other than the light's own
    // group takes a drop.
    static bool CanDrop(const CEditorLight* light, int32_t folderGroup);
    // Moves the light into the folder's group, last among its lights; the
    // document's list follows the tree's order.  False when refused.
    bool Drop(CWedDoc& doc, CEditorLight* light, int32_t folderGroup);

    // Top-level rows: the scene folder first, then the lights of other groups.
    const std::vector<CLightTreeItem>& Roots() const { return m_Roots; }
    const CLightTreeItem* Find(const CEditorLight* light) const;
    // Every light in tree order.
    std::vector<CEditorLight*> Lights() const;
    bool IsEmpty() const { return m_Roots.empty(); }

  private:
    std::vector<CLightTreeItem> m_Roots;
};

class CLightViewValues {
  public:
    static constexpr int32_t IDD = 273;
    static constexpr int32_t IDC_RECALCULATE = 1013, IDC_NEW_LIGHT = 1012, IDC_SHADOW_LABEL = 1281,
                             IDC_SHADOW = 1278, IDC_GROUPS = 1364, IDC_TREE = 1360, IDC_RESTORE = 1014,
                             IDC_SAVE_PRESET = 1412, IDC_LOAD_PRESET = 1413;
    static constexpr uint32_t kMaxLights = 7;

    // Runs the properties dialog over the values; true for OK.
    using DialogRunner = std::function<bool(CLightPropsValues&)>;

    // The initial update: the trackbar from the terrain's shadow brightness,
    // the tree from the document.
    void Fill(const CWedDoc& doc);
    // The trackbar moved.
    void OnShadowScrolled(CWedDoc& doc, int32_t position);

    // Edits a light with its dialog.  On OK the values go into the light, the
    // document is marked modified, a directional light drives its terrain
    // light and the views hear of it (origin 5, code 16).  A directional
    // light's direction follows the trackball while the dialog runs.  False
    // when the dialog was cancelled.
    bool EditLight(CWedDoc& doc, CEditorLight& light, const DialogRunner& run, IWedView* sender);
    // The trackball moved to V while `light` is edited: the light points
    // along -V at once.
    void OnLiveDirection(CWedDoc& doc, CEditorLight& light, const Q_Vec3& v);

    // "New Light": at most seven lights (else "Sorry, you have placed the
    // maximum number of lights."); the step makes the light, which is edited
    // at once; a cancelled edit undoes the step.  The step is made by
    // `makeStep` and owned by the history once added.
    bool NewLight(CWedDoc& doc, const std::function<CHistoryStep*()>& makeStep, const DialogRunner& run,
                  IWedView* sender);

    // "Restore Default Lighting": the defaults, then the tree again.
    void RestoreDefaults(CWedDoc& doc);

    // The presets.  Saving writes every light of the document; loading
    // changes the lights whose engine lights have the record's device index,
    // and the shadow brightness.  A file that can't be written or read says
    // so and changes nothing.
    bool SavePreset(CWedDoc& doc, const Q_String& path) const;
    bool LoadPreset(CWedDoc& doc, const Q_String& path, IWedView* sender);

    // The props dialog the form keeps.
    CLightPropsValues m_Props;
    CLightTree m_Tree;
    int32_t m_nShadowBrightness = 0;
};
