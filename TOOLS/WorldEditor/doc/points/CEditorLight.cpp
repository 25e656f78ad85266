/*
 * Ties an editor light to an engine light held by handle: the handle is resolved on each access, a
 * setter writes the field and then has Resend pass the light on in its current on or off state.
 * Position, height, name and flags live in the editor object, and the engine gets only the
 * combined world position. In a frame UpdateVisibility has to run before Draw, which relies on the
 * flag it leaves, while Pick works from the current position and range. The free functions at the
 * end link lights to the three terrain slots, label them and restore the default lighting.
 */
#include "CEditorLight.h"

#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_Geometry.h"
#include "Q_Light.h"
#include "Q_Matrix4.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <string>

CEditorLight::CEditorLight() = default;

CEditorLight::~CEditorLight()
{
    Reset();
}

Q_Light* CEditorLight::Engine() const
{
    return m_hLight ? Q_HandleToObject(m_hLight) : nullptr;
}

// Runs from the destructor too, and may be called repeatedly: the handle is nulled after the
// engine light is destroyed, so a second call destroys nothing.
void CEditorLight::Reset()
{
    m_nId = 0;
    m_strName.Clear();
    m_vPosition = Q_Vec3();
    m_qOrientation = Q_Quaternion();
    m_bVisible = 0;
    m_bSelected = 0;
    m_bHighlighted = 0;
    m_bAlwaysOnGround = 1;
    m_nSpare = 0;
    if (m_hLight)
        Q_LightMgr::DestroyLight(m_hLight);
    m_hLight = nullptr;
}

// Call it while no engine light is held, as after construction or Reset, because the handle is
// overwritten. The id is taken first, so a failed call uses one up as well.
int32_t CEditorLight::Create(CWedDoc& doc)
{
    m_nId = doc.TakeNextId();
    m_hLight = Q_LightMgr::CreateLight();
    // Tests the resolved object rather than the handle, so a handle that leads to no light also
    // counts as failure. It is then nulled because Reset and Resend test only the handle.
    if (!Engine()) {
        m_hLight = nullptr;
        return 0;
    }
    if (m_bSwitchedOff)
        Q_LightMgr::EnableLight(m_hLight, 0);
    return 1;
}

void CEditorLight::GetWorldPosition(Q_Vec3& out) const
{
    out = m_vPosition;
    // With z 10 and height 5 the result is 15 when the flag is clear and 10 when it is set; the
    // stored height is kept either way.
    if (!m_bAlwaysOnGround)
        out.z += m_fHeightAboveGround;
}

Q_Vec3 CEditorLight::GetWorldPosition() const
{
    Q_Vec3 out;
    GetWorldPosition(out);
    return out;
}

void CEditorLight::Resend()
{
    // Enabling doubles as sending. Passing the switched-off state each time keeps an edit from
    // turning a switched-off light back on.
    if (m_hLight)
        Q_LightMgr::EnableLight(m_hLight, m_bSwitchedOff ? 0 : 1);
}

void CEditorLight::SetPosition(const Q_Vec3& position)
{
    // Kept even without an engine light. The engine receives the raised position, never this raw
    // one, so the height is not lost or added twice.
    m_vPosition = position;
    if (Q_Light* light = Engine()) {
        light->position = GetWorldPosition();
        Resend();
    }
}

void CEditorLight::SetHeightAboveGround(float height)
{
    m_fHeightAboveGround = height;
    if (Q_Light* light = Engine()) {
        light->position = GetWorldPosition();
        Resend();
    }
}

namespace {

// The engine-light fields behind the getters and setters.
template <class T, class Field> T Get(const Q_Light* light, Field field, T none)
{
    return light ? light->*field : none;
}

} // namespace

// Defines a getter and setter pair for one Q_Light field. Without an engine light the getter gives
// Type{} and the setter drops the value. Values are stored unchecked, so range checks belong to
// the caller, as CLightPresetRecord::IsSound does for presets.
#define WED_LIGHT_FIELD(Getter, Setter, Type, field)                                                             \
    Type CEditorLight::Getter() const { return Get<Type>(Engine(), &Q_Light::field, Type{}); }                    \
    void CEditorLight::Setter(Type value)                                                                        \
    {                                                                                                            \
        if (Q_Light* light = Engine()) {                                                                         \
            light->field = value;                                                                                \
            Resend();                                                                                            \
        }                                                                                                        \
    }

WED_LIGHT_FIELD(GetRange, SetRange, float, range)
WED_LIGHT_FIELD(GetAttenuation0, SetAttenuation0, float, attenuation0)
WED_LIGHT_FIELD(GetAttenuation1, SetAttenuation1, float, attenuation1)
WED_LIGHT_FIELD(GetAttenuation2, SetAttenuation2, float, attenuation2)
WED_LIGHT_FIELD(GetInnerConeAngle, SetInnerConeAngle, float, theta)
WED_LIGHT_FIELD(GetOuterConeAngle, SetOuterConeAngle, float, phi)
#undef WED_LIGHT_FIELD

#define WED_LIGHT_COLOUR(Getter, Setter, field)                                                                  \
    Q_Color CEditorLight::Getter() const { return Get<Q_Color>(Engine(), &Q_Light::field, Q_Color()); }           \
    void CEditorLight::Setter(const Q_Color& colour)                                                             \
    {                                                                                                            \
        if (Q_Light* light = Engine()) {                                                                         \
            light->field = colour;                                                                               \
            Resend();                                                                                            \
        }                                                                                                        \
    }

WED_LIGHT_COLOUR(GetDiffuse, SetDiffuse, diffuse)
WED_LIGHT_COLOUR(GetAmbient, SetAmbient, ambient)
WED_LIGHT_COLOUR(GetSpecular, SetSpecular, specular)
#undef WED_LIGHT_COLOUR

uint32_t CEditorLight::GetType() const
{
    return Get<uint32_t>(Engine(), &Q_Light::type, 0u);
}

void CEditorLight::SetType(uint32_t type)
{
    if (Q_Light* light = Engine()) {
        light->type = type;
        Resend();
    }
}

int32_t CEditorLight::GetLightIndex() const
{
    const Q_Light* light = Engine();
    // The index needs its own "none" value: -1 is also what a fresh preset record holds.
    return light ? int32_t(light->index) : -1;
}

Q_Vec3 CEditorLight::GetDirection() const
{
    return Get<Q_Vec3>(Engine(), &Q_Light::direction, Q_Vec3());
}

void CEditorLight::SetDirection(const Q_Vec3& direction)
{
    if (Q_Light* light = Engine()) {
        // Only a zero squared length is replaced. Other vectors keep their length, so (0, 0, 2) is
        // stored as it is.
        light->direction = direction.LengthSquared() == 0.0f ? Q_Vec3(0.0f, 1.0f, 0.0f) : direction;
        Resend();
    }
}

uint32_t CEditorLight::UpdateVisibility()
{
    // Cleared before the type test, so a light changed to spot or directional does not keep the
    // flag of an earlier frame.
    m_bVisible = 0;
    const uint32_t type = GetType();
    if (type == Q_LIGHT_SPOT || type == Q_LIGHT_DIRECTIONAL)
        return 0;
    const float range = GetRange();
    m_RangeSphere.SetRadius(range);
    // Any result but culled counts as visible, so a sphere only partly inside the view is still
    // drawn.
    m_bVisible = uint32_t(Rasterizer_ClassifySphere(GetWorldPosition(), range, nullptr)) != RASTERIZER_SPHERE_CULLED;
    return m_bVisible;
}

void CEditorLight::Draw()
{
    if (!m_bVisible || GetType() != Q_LIGHT_POINT)
        return;
    const Q_Vec3 where = GetWorldPosition();
    const float range = GetRange();
    // Brings the engine up to date when m_vPosition, the height or m_bAlwaysOnGround was changed
    // directly, without a setter.
    Engine()->position = where;
    Resend();
    Q_Matrix4 matrix(where, m_qOrientation);
    m_RangeSphere.SetRadius(range);
    // One world matrix serves all the spheres below, so they share the light's centre and differ
    // only in radius and colour.
    Rasterizer_SetWorld(matrix);

    const Q_Color diffuse = GetDiffuse();
    // The bulb keeps radius 1 whatever the range, and its alpha is fixed at 0.75 instead of the
    // diffuse colour's own.
    m_BulbSphere.SetRadius(1.0f);
    m_BulbSphere.SetColor(Q_Color(diffuse.r, diffuse.g, diffuse.b, 0.75f));
    m_BulbSphere.Draw();
    // Selection wins over highlighting: a light that is both gets the white wire sphere and no
    // filled hover sphere.
    if (m_bSelected) {
        m_RangeSphere.SetColor(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
        m_RangeSphere.DrawWire();
    } else if (m_bHighlighted) {
        m_RangeSphere.SetColor(Q_Color(0.0f, 1.0f, 0.0f, 1.0f));
        m_RangeSphere.DrawWire();
        m_HoverSphere.SetRadius(range);
        m_HoverSphere.SetColor(Q_Color(diffuse.r, diffuse.g, diffuse.b, 0.35f));
        m_HoverSphere.Draw();
    }
}

// Looks at neither the type nor the visible flag, so a caller that wants only drawn lights has to
// filter them.
bool CEditorLight::Pick(const Q_Vec3& origin, const Q_Vec3& direction)
{
    const Q_Vec3 centre = GetWorldPosition();
    // The range as it is now, not as the last frame drew it.
    const float radius = HasEngineLight() ? GetRange() : m_RangeSphere.radius;
    Q_Vec3 hit;
    if (!Q_IntersectRaySphere(origin, direction, radius, centre, hit))
        return false;
    // A light behind the eye is not under the mouse.
    const float ahead =
        (hit.x - origin.x) * direction.x + (hit.y - origin.y) * direction.y + (hit.z - origin.z) * direction.z;
    // The dot product is negative when the hit lies against the ray: from the origin along (0, 1,
    // 0), a hit at (0, -5, 0) gives -5 and is refused. Zero still passes.
    if (ahead < 0.0f)
        return false;
    // Written only on success, so a miss leaves the previous pick point in place.
    m_vPickPoint = hit;
    return true;
}

uint32_t Wed_TerrainSlotOfLight(const CWedDoc& doc, const CEditorLight& light)
{
    if (light.m_nGroup != CLightGroup::kTerrain)
        return 2;
    // The search ends at the first terrain-group light, whichever it is. With A, B and C in that
    // group in list order, A gets slot 0 and B and C get slot 1, so removing A moves B to slot 0.
    for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        if (node->item->m_nGroup == CLightGroup::kTerrain)
            return node->item == &light ? 0 : 1;
    return 1;
}

void Wed_CopyLightToTerrain(const CWedDoc& doc, const CEditorLight& light)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain || light.GetType() != Q_LIGHT_DIRECTIONAL)
        return;
    // Several lights can share slot 1 or 2, where the last one copied wins.
    Q_TerrainLight& slot = terrain->m_lights[Wed_TerrainSlotOfLight(doc, light)];
    slot.direction = light.GetDirection();
    slot.color = light.GetDiffuse();
}

Q_String Wed_LightLabel(const CEditorLight& light)
{
    if (!light.m_strName.IsEmpty())
        return light.m_strName;
    switch (light.GetType()) {
    case Q_LIGHT_POINT:
        return Q_String(std::string(Wed_GetString(IDS_LIGHT_POINT)).c_str());
    case Q_LIGHT_SPOT:
        return Q_String(std::string(Wed_GetString(IDS_LIGHT_SPOT)).c_str());
    case Q_LIGHT_DIRECTIONAL:
        return Q_String(std::string(Wed_GetString(IDS_LIGHT_DIRECTIONAL)).c_str());
    case Q_LIGHT_AMBIENT:
        return Q_String(std::string(Wed_GetString(IDS_LIGHT_AMBIENT)).c_str());
    // Reached by a type outside the four above; the label is then empty.
    default:
        return Q_String();
    }
}

void Wed_RestoreDefaultLighting(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return;
    // The direction is taken by value so it can be normalised in place: (1, -1, -0.7) has length
    // about 1.578 and becomes about (0.634, -0.634, -0.444).
    const auto set = [&](uint32_t slot, Q_Vec3 direction, const Q_Color& colour) {
        direction.Normalize();
        terrain->m_lights[slot].direction = direction;
        terrain->m_lights[slot].color = colour;
    };
    set(0, Q_Vec3(1.0f, -1.0f, -0.7f), Q_Color(0.25f, 0.25f, 0.25f, 1.0f));
    set(1, Q_Vec3(1.0f, 1.0f, -1.0f), Q_Color(0.75f, 0.75f, 0.75f, 1.0f));
    set(2, Q_Vec3(1.0f, 1.0f, -1.0f), Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Has to follow the three slots, since the world's light records are rebuilt from them.
    doc.m_World.ResetLights(Q_Color(1.0f, 1.0f, 1.0f), 0.25f);
    // The old lights' names leave the registry with them.
    for (const Q_ListNode<CEditorLight*>* node = doc.m_Lights.head; node; node = node->next)
        doc.UnregisterName(node->item->m_strName);
    // Comes last: it rebuilds the document's lights from the reset records, while the loop above
    // still needs the old lights for their names.
    doc.UnbakeLights();
}
