// CEditorLight: a light placed in the map.  It wraps one light of the
// engine's light manager and adds what the editor needs: an id and script
// name, a position that may float above the ground, a light group, and the
// spheres that show and pick it in the 3D view.  Every setter writes the
// engine light and sends it to the rasterizer at once, so an edit shows in the
// next frame.  Without an engine light (before Create) the getters give 0 (the
// index -1) and the setters of engine-light fields do nothing.
#pragma once

#include "Q_Color.h"
#include "Q_LightMgr.h"
#include "Q_Quaternion.h"
#include "Q_RUTSphere.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

class CWedDoc;
class Q_Light;
class Q_Terrain;

// The light groups: what each lights when the document draws.
namespace CLightGroup {
constexpr int32_t kScene = 1;     // everything
constexpr int32_t kTerrain = 2;   // drives the terrain's two lights
constexpr int32_t kEverything = 3;
constexpr int32_t kUnits = 4;
constexpr int32_t kBuildings = 5;
constexpr int32_t kStatics = 6;
constexpr int32_t kObjects = 7;
constexpr int32_t kFirst = 1;
constexpr int32_t kLast = 7;
} // namespace CLightGroup

class CEditorLight {
  public:
    CEditorLight();
    virtual ~CEditorLight();
    CEditorLight(const CEditorLight&) = delete;
    CEditorLight& operator=(const CEditorLight&) = delete;

    static bool IsValidType(uint32_t type) { return type >= Q_LIGHT_POINT && type <= Q_LIGHT_AMBIENT; }
    static bool IsValidGroup(int32_t group) { return group >= CLightGroup::kFirst && group <= CLightGroup::kLast; }

    // Back to the defaults; the engine light goes back to the manager.
    void Reset();
    // Takes the next id of the document and an engine light (switched off at
    // once when the light is switched off).  0 when the manager has no light
    // left; the light then stays without one.
    int32_t Create(CWedDoc& doc);
    bool HasEngineLight() const { return Engine() != nullptr; }

    // The position, raised by the height above ground unless the light sits
    // on the ground.
    void GetWorldPosition(Q_Vec3& out) const;
    Q_Vec3 GetWorldPosition() const;
    void SetPosition(const Q_Vec3& position);
    void SetHeightAboveGround(float height);
    void SetOrientation(const Q_Quaternion& orientation) { m_qOrientation = orientation; }

    uint32_t GetType() const;
    void SetType(uint32_t type);
    int32_t GetLightIndex() const;
    Q_Color GetDiffuse() const;
    void SetDiffuse(const Q_Color& colour);
    Q_Color GetAmbient() const;
    void SetAmbient(const Q_Color& colour);
    Q_Color GetSpecular() const;
    void SetSpecular(const Q_Color& colour);
    Q_Vec3 GetDirection() const;
    // A zero vector is stored as (0, 1, 0).
    void SetDirection(const Q_Vec3& direction);
    float GetRange() const;
    void SetRange(float range);
    float GetAttenuation0() const;
    void SetAttenuation0(float value);
    float GetAttenuation1() const;
    void SetAttenuation1(float value);
    float GetAttenuation2() const;
    void SetAttenuation2(float value);
    float GetInnerConeAngle() const;
    void SetInnerConeAngle(float radians);
    float GetOuterConeAngle() const;
    void SetOuterConeAngle(float radians);

    // Sends the engine light again (on unless switched off).
    void Resend();

    // Spot and directional lights are never visible; the others when a sphere
    // of their range at the world position touches the view frustum.
    uint32_t UpdateVisibility();
    // Point lights only: the bulb, and the range when selected or highlighted.
    void Draw();
    // The nearer crossing of the ray with the range sphere, ahead of the
    // origin; stored as the pick point.
    bool Pick(const Q_Vec3& origin, const Q_Vec3& direction);

    Q_LightHandle m_hLight = nullptr;
    Q_Vec3 m_vPickPoint;
    uint32_t m_bSwitchedOff = 0;
    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
    Q_Quaternion m_qOrientation;
    int32_t m_nGroup = CLightGroup::kScene;
    float m_fHeightAboveGround = 0.0f;
    Q_RUTSphere m_RangeSphere;
    Q_RUTSphere m_BulbSphere;
    Q_RUTSphere m_HoverSphere;
    uint32_t m_nSpare = 0;
    uint32_t m_bVisible = 0;
    uint32_t m_bSelected = 0;
    uint32_t m_bHighlighted = 0;
    uint32_t m_bAlwaysOnGround = 1;

  private:
    Q_Light* Engine() const;
};

// The terrain slot a directional light drives: the document's first light of
// the terrain group feeds the first terrain light, its other terrain-group
// lights the second, and a light of any other group the objects' light.
uint32_t Wed_TerrainSlotOfLight(const CWedDoc& doc, const CEditorLight& light);
// Copies a directional light's direction and diffuse colour into its terrain
// slot; nothing for other types or without a terrain.
void Wed_CopyLightToTerrain(const CWedDoc& doc, const CEditorLight& light);

// The text the Light tool shows for a light: its name, or when it has none
// the name of its type ("Point Light", ...).
Q_String Wed_LightLabel(const CEditorLight& light);
// The default lighting: the terrain's two lights and the objects' light back
// to their defaults, the world's light records rebuilt from them, and the
// document's lights rebuilt from those records.  Nothing without a terrain.
void Wed_RestoreDefaultLighting(CWedDoc& doc);
