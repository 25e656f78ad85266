// The document's placed things in the 3D view: the frame's visibility lists,
// the light groups that light each kind of thing, and the draws the scene
// pass asks for.
#include "WedDoc.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "ViewInput.h"

#include "Q_Color.h"
#include "Q_LightMgr.h"
#include "Q_OBBox.h"
#include "Q_RUTLine.h"
#include "Q_RUTSphere.h"
#include "Q_Rasterizer.h"

namespace {

// The blending arguments of the blended pass: source alpha, inverse source alpha.
constexpr int32_t kBlendSourceAlpha = 5;
constexpr int32_t kBlendInverseSourceAlpha = 6;

} // namespace

// Refills the list from m_Objects in document order. DrawVisibleObjects, DrawObjectShadows,
// DrawBuildingDecals and AnimateVisibleEffects walk this list and not m_Objects, so it has to be
// collected before them in a frame. It holds pointers, not copies.
void CWedDoc::CollectVisibleObjects()
{
    m_VisibleObjects.Clear();
    for (Q_ListNode<CMapObject*>* node = m_Objects.head; node; node = node->next)
        if (node->item->UpdateVisibility())
            m_VisibleObjects.AddTail(node->item);
}

void CWedDoc::CollectVisibleLights()
{
    m_VisibleLights.Clear();
    for (Q_ListNode<CEditorLight*>* node = m_Lights.head; node; node = node->next)
        if (node->item->UpdateVisibility())
            m_VisibleLights.AddTail(node->item);
}

void CWedDoc::CollectVisibleSounds()
{
    m_VisibleSounds.Clear();
    for (Q_ListNode<CMapMarker*>* node = m_Sounds.head; node; node = node->next)
        if (node->item->UpdateVisibility())
            m_VisibleSounds.AddTail(node->item);
}

// Merges six marker lists into one draw list, kind after kind, so DrawTagPoints needs a single
// walk and no knowledge of the kinds.
void CWedDoc::CollectVisibleTagPoints()
{
    m_TagDrawList.Clear();
    for (Q_List<CMapMarker*>* list :
         {&m_Waypoints, &m_DefensivePoints, &m_SpawnPoints, &m_StartPoints, &m_WaterGathers, &m_CameraPoints})
        for (Q_ListNode<CMapMarker*>* node = list->head; node; node = node->next)
            if (node->item->UpdateVisibility())
                m_TagDrawList.AddTail(node->item);
}

// Switches each light that has a handle either on or off, so a call replaces the previous
// selection and does not add to it. A light the user switched off stays off even when its group is
// asked for. A null or empty group list returns early and leaves the lights as they were.
void CWedDoc::EnableLightGroups(const int32_t* groups, uint32_t count)
{
    if (!groups || count == 0)
        return;
    for (Q_ListNode<CEditorLight*>* node = m_Lights.head; node; node = node->next) {
        CEditorLight& light = *node->item;
        bool on = false;
        for (uint32_t i = 0; i < count && !on; ++i)
            on = light.m_nGroup == groups[i];
        if (light.m_hLight)
            Q_LightMgr::EnableLight(light.m_hLight, on && !light.m_bSwitchedOff);
    }
}

void CWedDoc::EnableSceneLightGroups()
{
    static constexpr int32_t kGroups[] = {CLightGroup::kScene, CLightGroup::kEverything};
    EnableLightGroups(kGroups, 2);
}

// Returns 0 for a category without a light group of its own; EnableLightsForObject reads that as
// "scene lights only".
int32_t CWedDoc::LightGroupOfCategory(int32_t category)
{
    switch (category) {
    case CMapObject::kBuilding:
        return CLightGroup::kBuildings;
    case CMapObject::kObject:
        return CLightGroup::kObjects;
    case CMapObject::kStaticObject:
        return CLightGroup::kStatics;
    case CMapObject::kUnit:
        return CLightGroup::kUnits;
    default:
        return 0;
    }
}

// Does the work of EnableLightGroups for one object: for a unit, lights of kScene, kEverything and
// kUnits go on and those of kBuildings go off. The selection stays in force until the next such
// call.
void CWedDoc::EnableLightsForObject(const CMapObject& object)
{
    const int32_t own = LightGroupOfCategory(object.m_nCategory);
    for (Q_ListNode<CEditorLight*>* node = m_Lights.head; node; node = node->next) {
        CEditorLight& light = *node->item;
        // The test of own against 0 keeps a category without a group from matching lights whose
        // group number is 0.
        const bool on = light.m_nGroup == CLightGroup::kScene || light.m_nGroup == CLightGroup::kEverything ||
                        (own != 0 && light.m_nGroup == own);
        if (light.m_hLight)
            Q_LightMgr::EnableLight(light.m_hLight, on && !light.m_bSwitchedOff);
    }
}

// Draws in two passes: opaque objects at once, alpha-blended ones set aside and drawn afterwards,
// so they blend over the finished opaque scene. Within the second pass they keep list order; there
// is no sorting by distance.
void CWedDoc::DrawVisibleObjects(bool bDragging)
{
    if (m_nToolMode == VIEW_TOOL_OBJECTS && !bDragging)
        DrawPlacementPreview();
    m_BlendedObjects.Clear();
    // The count restarts after the placement preview, so the preview's box is not part of
    // m_PolyCounts[2].
    Rast_ResetTriangleCount();
    for (Q_ListNode<CMapObject*>* node = m_VisibleObjects.head; node; node = node->next) {
        CMapObject& object = *node->item;
        // The box is drawn here for blended objects too, ahead of the blended pass.
        object.DrawBox();
        if (object.m_nAlphaBlend != 0)
            m_BlendedObjects.AddTail(&object);
        else
            object.Draw(*this);
    }
    if (m_BlendedObjects.head) {
        // The alpha-test threshold drops to 0.01 so that faint pixels reach the blending; at the
        // 0.8 set again below they would be cut away.
        Rast_SetAlphaTest(1, 0.01f);
        Rast_SetAlphaBlend(1, kBlendSourceAlpha, kBlendInverseSourceAlpha);
        Rast_SetFogEnable(1);
        Rast_SetSpecular(1);
        for (Q_ListNode<CMapObject*>* node = m_BlendedObjects.head; node; node = node->next)
            node->item->Draw(*this);
        // These are fixed values, not the ones found on entry: whatever draws after a blended pass
        // starts with fog, specular and blending off and the alpha test at 0.8.
        Rast_SetFogEnable(0);
        Rast_SetSpecular(0);
        Rast_SetAlphaBlend(0, kBlendSourceAlpha, kBlendInverseSourceAlpha);
        Rast_SetAlphaTest(1, 0.8f);
    }
    m_PolyCounts[2] = int32_t(Rast_GetTriangleCount());
    m_BlendedObjects.Clear();
}

void CWedDoc::DrawPlacementPreview()
{
    if (m_nSelectedObjectType < 0 || uint32_t(m_nSelectedObjectType) >= m_ObjectTypes.GetCount())
        return;
    const CObjectType& type = m_ObjectTypes[uint32_t(m_nSelectedObjectType)];
    // Works on a copy of the type's box; moving the original would add the preview position again
    // on each frame.
    Q_OBBox box = type.m_Box;
    box.centre = Q_Vec3(box.centre.x + type.m_vPreviewPosition.x, box.centre.y + type.m_vPreviewPosition.y,
                        box.centre.z + type.m_vPreviewPosition.z);
    box.Draw(type.m_bPlacementReady ? Q_Color(0.0f, 1.0f, 0.0f, 1.0f) : Q_Color(1.0f, 0.0f, 0.0f, 1.0f));
}

void CWedDoc::DrawObjectShadows()
{
    for (Q_ListNode<CMapObject*>* node = m_VisibleObjects.head; node; node = node->next)
        node->item->DrawShadow(*this);
}

void CWedDoc::DrawBuildingDecals()
{
    static constexpr int32_t kGroups[] = {CLightGroup::kScene, CLightGroup::kEverything, CLightGroup::kBuildings};
    EnableLightGroups(kGroups, 3);
    // The depth-write state is read first so that the caller gets back exactly what it had set.
    const int32_t zWrite = Rast_GetZWrite();
    // Without depth writes the decals leave the depth buffer as the scene made it and cannot hide
    // anything drawn later.
    Rast_SetZWrite(0);
    for (Q_ListNode<CMapObject*>* node = m_VisibleObjects.head; node; node = node->next)
        node->item->DrawBuildingDecal(*this);
    Rast_SetZWrite(zWrite);
}

void CWedDoc::DrawVisibleLights()
{
    for (Q_ListNode<CEditorLight*>* node = m_VisibleLights.head; node; node = node->next)
        node->item->Draw();
}

void CWedDoc::DrawVisibleSounds()
{
    EnableSceneLightGroups();
    for (Q_ListNode<CMapMarker*>* node = m_VisibleSounds.head; node; node = node->next) {
        // The list holds plain markers, and the range flag belongs to CSoundMarker, hence the
        // cast. Copying the document's setting just before the draw makes a toggle show in the
        // next frame.
        if (auto* sound = dynamic_cast<CSoundMarker*>(node->item))
            sound->m_bShowRanges = m_bShowSoundRanges ? 1 : 0;
        node->item->Draw();
    }
}

void CWedDoc::DrawTagPoints()
{
    EnableSceneLightGroups();
    for (Q_ListNode<CMapMarker*>* node = m_TagDrawList.head; node; node = node->next)
        node->item->Draw();
    // The rest is the cursor aid for placing water gather points; with another tool or tag kind
    // the markers alone are drawn.
    if (m_nToolMode != VIEW_TOOL_TAG_POINTS || m_nTagKind != int32_t(CMarkerKind::kWaterGather))
        return;
    // Where the cursor is and the passable water it snaps to.
    const Q_Color blue(0.0f, 0.0f, 1.0f, 1.0f);
    Q_Matrix4 at;
    at.SetTranslation(m_vWaterCursor);
    Rasterizer_SetWorld(at);
    Q_RUTDrawSphere(0.5f, blue, nullptr, 1);
    at.SetTranslation(m_vWaterCursorSnapped);
    Rasterizer_SetWorld(at);
    Q_RUTDrawSphere(0.75f, blue, nullptr, 1);
    // The line's ends are world positions already. With the last sphere's translation still set,
    // both would be shifted by the snapped position.
    Rasterizer_SetWorld(Q_Matrix4());
    Q_RUTDrawLine(m_vWaterCursor, m_vWaterCursorSnapped, Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
}

// Effects outside the visible list are not given the new time.
void CWedDoc::AnimateVisibleEffects(uint32_t tickMs)
{
    for (Q_ListNode<CMapObject*>* node = m_VisibleObjects.head; node; node = node->next)
        if (node->item->m_nCategory == CMapObject::kEffect)
            node->item->SetAnimationTime(tickMs);
}

// The document remembers the active object by id, not by pointer, so an object deleted in the
// meantime shows up here as a failed lookup and not as a dangling pointer.
CMapObject* CWedDoc::GetActiveObject()
{
    if (m_nActiveObjectId == 0)
        return nullptr;
    CMapObject* object = FindObject(m_nActiveObjectId);
    // Forgetting the stale id lets the next call return at once without another search.
    if (!object)
        m_nActiveObjectId = 0;
    return object;
}

void CWedDoc::SetActiveObject(const CMapObject* object)
{
    m_nActiveObjectId = object ? object->m_nId : 0;
}
