/*
 * Keeps a tree of rows in step with the document's light list and carries each form action through
 * to the lights, the terrain and the views. The rows hold plain pointers to lights in that list,
 * so a change to the list must be followed by a rebuild or refresh before the rows are used again.
 * Rebuilding makes the rows anew, while refreshing only drops and relabels existing ones. Editing
 * runs a dialog on one shared set of property values; making a light adds a history step first,
 * then edits, and undoes the step on cancel.
 */
#include "LightViewValues.h"

#include "CEditorLight.h"
#include "CHistoryStep.h"
#include "CLightPreset.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_LightMgr.h"
#include "Q_Terrain.h"
#include "win32/Win32Text.h"

#include <algorithm>
#include <cmath>

namespace {

CLightTreeItem FolderItem(const char* text, int32_t group)
{
    CLightTreeItem item;
    item.text = Q_String(text);
    item.image = CLightTree::kFolderImage;
    item.selectedImage = CLightTree::kFolderSelectedImage;
    item.group = group;
    return item;
}

CLightTreeItem LightItem(CEditorLight* light)
{
    CLightTreeItem item;
    item.text = Wed_LightLabel(*light);
    item.image = item.selectedImage = CLightTree::ImageOf(*light);
    item.light = light;
    return item;
}

// The list stores non-const pointers, so the const is cast away just for the lookup.
bool InDocument(const CWedDoc& doc, const CEditorLight* light)
{
    return doc.m_Lights.Find(const_cast<CEditorLight*>(light)) != nullptr;
}

void RefreshItems(const CWedDoc& doc, std::vector<CLightTreeItem>& items)
{
    // Rows of departed lights must go first, because the loop below dereferences every light
    // pointer left. Folders have a null light and stay.
    std::erase_if(items,
                  [&](const CLightTreeItem& item) { return item.light && !InDocument(doc, item.light); });
    for (CLightTreeItem& item : items) {
        if (item.light) {
            // A light that lost its name keeps the text it had.
            if (!item.light->m_strName.IsEmpty())
                item.text = item.light->m_strName;
            item.image = item.selectedImage = CLightTree::ImageOf(*item.light);
        }
        // The recursion reaches the lights inside the folders, including "Terrain" nested under
        // the scene.
        RefreshItems(doc, item.children);
    }
}

// Searches depth first. A null light would match the first folder, so the caller screens null out.
const CLightTreeItem* FindIn(const std::vector<CLightTreeItem>& items, const CEditorLight* light)
{
    for (const CLightTreeItem& item : items) {
        if (item.light == light)
            return &item;
        if (const CLightTreeItem* found = FindIn(item.children, light))
            return found;
    }
    return nullptr;
}

void Collect(const std::vector<CLightTreeItem>& items, std::vector<CEditorLight*>& out)
{
    for (const CLightTreeItem& item : items)
        if (item.light)
            out.push_back(item.light);
}

} // namespace

// --- the tree ---

int32_t CLightTree::ImageOf(const CEditorLight& light)
{
    switch (light.GetType()) {
    case Q_LIGHT_SPOT:
        return 1;
    case Q_LIGHT_DIRECTIONAL:
        return 2;
    case Q_LIGHT_AMBIENT:
        return 3;
    default:
        return 0;
    }
}

void CLightTree::Rebuild(const CWedDoc& doc)
{
    // This ends the life of every row pointer that Find or Roots handed out before.
    m_Roots.clear();
    CLightTreeItem scene = FolderItem(kSceneText, CLightGroup::kScene);
    CLightTreeItem terrain = FolderItem(kTerrainText, CLightGroup::kTerrain);
    std::vector<CLightTreeItem> others;
    for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next) {
        CEditorLight* light = node->item;
        if (light->m_nGroup == CLightGroup::kScene)
            scene.children.push_back(LightItem(light));
        else if (light->m_nGroup == CLightGroup::kTerrain)
            terrain.children.push_back(LightItem(light));
        else
            others.push_back(LightItem(light));
    }
    // "Terrain" sits under the scene's lights.
    scene.children.push_back(std::move(terrain));
    // The scene folder is moved only once "Terrain" is inside it, and goes in first because Lights
    // takes the front root as the scene.
    m_Roots.push_back(std::move(scene));
    for (CLightTreeItem& item : others)
        m_Roots.push_back(std::move(item));
}

// Neither adds rows nor moves them between folders; after a light is added or changes group,
// Rebuild is needed.
void CLightTree::Refresh(const CWedDoc& doc)
{
    RefreshItems(doc, m_Roots);
}

bool CLightTree::CanDrag(const CEditorLight* light)
{
    return light && light->m_nGroup != CLightGroup::kTerrain;
}

bool CLightTree::CanDrop(const CEditorLight* light, int32_t folderGroup)
{
    // CanDrag comes first since it rejects null before the group is read. A scene light dropped on
    // the scene folder is refused, as it is already there.
    return CanDrag(light) && folderGroup == CLightGroup::kScene && light->m_nGroup != folderGroup;
}

bool CLightTree::Drop(CWedDoc& doc, CEditorLight* light, int32_t folderGroup)
{
    if (!CanDrop(light, folderGroup) || !InDocument(doc, light))
        return false;
    light->m_nGroup = folderGroup;
    doc.BumpVersion();
    // Last of its group in the list, as the tree shows it.
    doc.m_Lights.RemoveValue(light);
    // With the list A, B, C, where A and C are scene lights, dropping B on the scene folder gives
    // A, C, B. Rebuild then shows B last without any sorting.
    doc.m_Lights.AddTail(light);
    Rebuild(doc);
    return true;
}

const CLightTreeItem* CLightTree::Find(const CEditorLight* light) const
{
    return light ? FindIn(m_Roots, light) : nullptr;
}

std::vector<CEditorLight*> CLightTree::Lights() const
{
    std::vector<CEditorLight*> lights;
    if (m_Roots.empty())
        return lights;
    const CLightTreeItem& scene = m_Roots.front();
    // Takes the scene's direct lights only, since Collect skips folders. The "Terrain" lights
    // follow in the loop below, then the top-level lights, so this order can differ from the
    // document's list.
    Collect(scene.children, lights);
    for (const CLightTreeItem& item : scene.children)
        if (!item.light)
            Collect(item.children, lights);
    for (size_t i = 1; i < m_Roots.size(); ++i)
        if (m_Roots[i].light)
            lights.push_back(m_Roots[i].light);
    return lights;
}

// --- the form ---

void CLightViewValues::Fill(const CWedDoc& doc)
{
    // A stored brightness of 0.5 shows as 50. Without a terrain the previous position is kept.
    if (const Q_Terrain* terrain = doc.GetTerrain())
        m_nShadowBrightness = int32_t(terrain->m_fShadowBrightness * 100.0f);
    m_Tree.Rebuild(doc);
}

void CLightViewValues::OnShadowScrolled(CWedDoc& doc, int32_t position)
{
    // Clamped before use, so the member and the terrain both get a position inside the trackbar's
    // range.
    m_nShadowBrightness = std::clamp(position, 0, CLightPreset::kMaxShadowBrightness);
    if (Q_Terrain* terrain = doc.GetTerrain()) {
        // Position 50 is stored as 0.5. The version is bumped only when this differs from the
        // terrain's value, so a repeated position does not count as an edit.
        const float brightness = float(m_nShadowBrightness) / 100.0f;
        if (terrain->m_fShadowBrightness != brightness)
            doc.BumpVersion();
        terrain->m_fShadowBrightness = brightness;
    }
}

bool CLightViewValues::EditLight(CWedDoc& doc, CEditorLight& light, const DialogRunner& run, IWedView* sender)
{
    // The terrain's lights keep their type.
    const bool typeEnabled = light.m_nGroup != CLightGroup::kTerrain;
    m_Props.LoadFromLight(doc, light, typeEnabled);
    m_Props.m_LiveDirection = nullptr;
    // The callback captures the document and the light by reference, so it may live only as long
    // as the dialog runs. It is cleared before the result is looked at, on OK and cancel alike.
    if (light.GetType() == Q_LIGHT_DIRECTIONAL)
        m_Props.m_LiveDirection = [this, &doc, &light](const Q_Vec3& v) { OnLiveDirection(doc, light, v); };
    // An empty runner counts as a cancelled dialog.
    const bool accepted = run && run(m_Props);
    m_Props.m_LiveDirection = nullptr;
    if (!accepted) {
        m_Props.OnCancel();
        return false;
    }
    // The light takes the new values before the terrain copy and the view update, which both
    // depend on them.
    m_Props.ApplyToLight(light, typeEnabled);
    Wed_NoteThingEdited(doc);
    Wed_CopyLightToTerrain(doc, light);
    doc.UpdateAllViews(sender, WedOrigin::kRasterView, WedHint::kLightsChanged);
    m_Tree.Refresh(doc);
    return true;
}

void CLightViewValues::OnLiveDirection(CWedDoc& doc, CEditorLight& light, const Q_Vec3& v)
{
    if (!doc.GetTerrain() || !doc.GetViewServices())
        return;
    const Q_Vec3 direction(-v.x, -v.y, -v.z);
    // The ball reports the vector it was given when it first draws: that
    // is no edit.
    const Q_Vec3 now = light.GetDirection();
    // The length brings the new direction to unit size for the comparison. For v = (0, 0, 2) the
    // direction is (0, 0, -2) and the length 2, so a light already pointing along (0, 0, -1),
    // within 0.0001 per axis, is left alone.
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0.0f && std::fabs(now.x - direction.x / length) < 1e-4f &&
        std::fabs(now.y - direction.y / length) < 1e-4f && std::fabs(now.z - direction.z / length) < 1e-4f)
        return;
    light.SetDirection(direction);
    // Read back from the light so the dialog's values agree with what the light now holds when OK
    // applies them.
    m_Props.m_vDirection = light.GetDirection();
    Wed_NoteThingEdited(doc);
    Wed_CopyLightToTerrain(doc, light);
}

bool CLightViewValues::NewLight(CWedDoc& doc, const std::function<CHistoryStep*()>& makeStep,
                                const DialogRunner& run, IWedView* sender)
{
    if (doc.m_Lights.count >= kMaxLights) {
        doc.ShowMessage(IDS_TOO_MANY_LIGHTS, WedButtons::kOK, WedIcon::kWarning);
        return false;
    }
    CHistoryStep* step = makeStep ? makeStep() : nullptr;
    if (!step)
        return false;
    // The count taken here proves that the step really added a light: from 3 it must rise to at
    // least 4. Otherwise the step, still owned here, is deleted.
    const uint32_t before = doc.m_Lights.count;
    if (!step->Redo() || doc.m_Lights.count <= before) {
        delete step;
        return false;
    }
    doc.AddHistoryStep(step, false);
    // Relies on the step appending its light at the tail of the list.
    CEditorLight* light = doc.m_Lights.tail->item;
    // The new light needs a row now, because EditLight ends with a Refresh, which adds none.
    m_Tree.Rebuild(doc);
    if (!EditLight(doc, *light, run, sender)) {
        // Undo takes the light back out, so the tree is rebuilt to leave no row pointing at it.
        doc.Undo();
        m_Tree.Rebuild(doc);
        return false;
    }
    return true;
}

void CLightViewValues::RestoreDefaults(CWedDoc& doc)
{
    Wed_RestoreDefaultLighting(doc);
    if (doc.GetTerrain())
        doc.BumpVersion();
    // Reads the shadow brightness back from the terrain as well as rebuilding the tree.
    Fill(doc);
}

bool CLightViewValues::SavePreset(CWedDoc& doc, const Q_String& path) const
{
    // The brightness saved is the form's own value, not one read from the terrain.
    if (CLightPreset::FromDocument(doc, m_nShadowBrightness).Save(path))
        return true;
    doc.ShowMessageText("The lighting preset could not be saved.", WedButtons::kOK, WedIcon::kError);
    return false;
}

bool CLightViewValues::LoadPreset(CWedDoc& doc, const Q_String& path, IWedView* sender)
{
    // Loaded into a local preset first, so a failed load returns before the document is touched.
    CLightPreset preset;
    if (!preset.Load(path)) {
        doc.ShowMessageText("This file is not a lighting preset, or it is damaged.", WedButtons::kOK,
                            WedIcon::kError);
        return false;
    }
    preset.ApplyTo(doc);
    // The trackbar and the terrain show the same brightness.
    OnShadowScrolled(doc, preset.m_nShadowBrightness);
    if (IWedViewServices* view = doc.GetViewServices())
        view->Redraw();
    doc.UpdateAllViews(sender, WedOrigin::kRasterView, WedHint::kLightsChanged);
    m_Tree.Refresh(doc);
    return true;
}
