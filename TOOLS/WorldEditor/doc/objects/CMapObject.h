// CMapObject: one thing placed on the map by the Objects tool -- a unit, a
// building, a static object, a plain object (category "Objects", forest-alert
// markers included) or a particle effect.  The document's placed-object list
// owns them.  An object draws with the shared model of its type from the model
// catalogue, or with its own effect instance from the effect catalogue's pool,
// or as a placeholder sphere; units and buildings wear their player's team
// colours; objects and units cast a shadow decal and buildings lay a ground
// decal.
//
// The object refers to its type by index into the document's object-type
// array (the array grows and reallocates, indices stay valid) and to the
// document it was created for; neither is owned.
#pragma once

#include "Q_EffectPool.h"
#include "Q_MaterialMgr.h"
#include "Q_OBBox.h"
#include "Q_Quaternion.h"
#include "Q_String.h"
#include "Q_TerrainDecal.h"
#include "Q_TextureMgr.h"
#include "Q_Vec3.h"

#include <cstddef>
#include <cstdint>

class CObjectType;
class CWedDoc;
class Q_Material;
class Q_Matrix4;
class Q_Model;
class Q_ParticleSystem;

class CMapObject {
  public:
    // The categories of placed things.
    enum Category : int32_t {
        kNone = 0,
        kBuilding = 1,
        kEffect = 2,
        kObject = 3,
        kStaticObject = 4,
        kUnit = 5
    };

    // Decal radii and lifts of Create.
    static constexpr float kBuildingDecalRadius = 40.0f;
    static constexpr float kShadowDecalRadius = 10.0f;
    static constexpr float kShadowDecalLift = 0.05f;
    // The horse shadow's side.
    static constexpr float kHorseShadowSize = 4.375f;
    // Animations Create starts.
    static constexpr int32_t kBuildingAnimation = 1;
    static constexpr int32_t kUnitAnimation = 10;
    // Player, fire and health limits.
    static constexpr int32_t kMaxPlayer = 9;
    static constexpr int32_t kMaxFire = 100;
    static constexpr int32_t kMaxHealth = 100;

    CMapObject();
    ~CMapObject();
    // A level's placed things go and come by the thousand with each open:
    // the memory of those that went is kept (up to kKeptMemories of them,
    // by the thread that deleted them) for the next ones that thread makes
    // instead of going back to the heap.
    static constexpr uint32_t kKeptMemories = 8192;
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);
    // How many objects' memory this thread keeps for its next ones.
    static uint32_t KeptMemories();
    CMapObject(const CMapObject&) = delete;
    CMapObject& operator=(const CMapObject&) = delete;

    // Id 0, name, model, type and effect instance cleared (the instance goes
    // back to its pool), position zero, orientation identity, scale one, the
    // decal's buffers released (its material and texture stay).
    void Reset();

    // --- type and creation ---

    // The type at that index of the document's object-type array; -1 (or an
    // index past the array) clears it.  The document is remembered.
    void SetType(CWedDoc& doc, int32_t typeIndex);
    // The type, resolved through the document; null without one.
    const CObjectType* GetType() const;
    // Category from the type's category name, ignoring case: "Buildings" 1,
    // "Units" 5, "Effects" 2, "Static Objects" 4, "Objects" 3, anything else 0.
    void SetCategoryFromType();
    // Takes the next id of the document, then loads the model (or makes the
    // effect or forest alert) and sets everything up by category.  False
    // without a type, without a model with a loaded definition, for an effect
    // the catalogue does not list or for any other model-less type that is
    // not a forest alert; the caller then discards the object.
    bool Create(CWedDoc& doc);
    // The parts of Create for types without a model.
    bool CreateModelless(CWedDoc& doc);
    bool CreateEffect(CWedDoc& doc);
    bool CreateForestAlert();
    // An effect object leaving the document gives its instance back to the
    // pool; one coming back takes a new one (false when none is to be had).
    // The instance is held in the pool and started when the effect is first
    // drawn, at the tick of its making, as if it had been started then.
    void ReleaseEffect();
    bool RestoreEffect(CWedDoc& doc);
    // Whether the object has its effect's instance, started or held.
    bool HasEffect() const;
    // The effect's instance, started now (at the tick of its making) if it
    // was held; null without one.
    Q_ParticleSystem* StartedEffect();

    // --- queries ---

    // Type values 41, 42 and 49 cast a shadow decal; 79 and 81 are horses.
    bool HasShadowDecal() const;
    bool IsHorse() const;
    // Turn about z in radians, from the orientation's second axis (never NaN).
    float GetYaw() const;
    // The position with z raised by the height above ground unless the object
    // is always on the ground.
    Q_Vec3 GetWorldPosition() const;
    void SetPosition(float x, float y, float z) { m_vPosition = Q_Vec3(x, y, z); }
    void SetPosition(const Q_Vec3& position) { m_vPosition = position; }
    void SetOrientation(const Q_Quaternion& orientation) { m_qOrientation = orientation; }
    // The player slot, fire value and health, each kept in its range (a value
    // out of range, as a damaged level holds, becomes the default).
    void SetPlayer(int32_t player);
    void SetFire(int32_t fire);
    void SetHealth(int32_t health);
    // Copies of the type's names and value; nothing written without a type.
    void GetCategoryName(Q_String& out) const;
    void GetObjectName(Q_String& out) const;
    void GetTypeName(Q_String& out) const;
    // The type's value, -1 without a type.
    int32_t GetTypeId() const;
    // "AlphaBlend" of the model type's "Data_Models" row; 0 when missing.
    uint32_t GetAlphaBlend(CWedDoc& doc) const;
    // The tick the animation or effect is shown at: kept only while visible
    // and either a unit with a model or an effect.
    void SetAnimationTime(uint32_t tick);

    // --- geometry ---

    // Rotation of the orientation (scaled for effects, objects and static
    // objects), translated to the world position.
    void GetObjectMatrix(Q_Matrix4& out) const;
    // The model box placed in the world: scaled for categories 2..4, its
    // centre moved (not rotated) by the world position, its rotation times the
    // orientation.
    void GetWorldBox(Q_OBBox& out) const;
    // The world box's extent along the world axes.
    void GetWorldBox(Q_Vec3& min, Q_Vec3& max) const;
    // The frustum test of the bounding sphere; the visible flag.
    uint32_t UpdateVisibility();
    // The pick box (a building's grown by 1 in x and y) against a ray, or
    // overlapping a box in x and y.
    bool Pick(const Q_Vec3& origin, const Q_Vec3& direction) const;
    bool IntersectsBox(const Q_OBBox& box) const;
    void GetPickBox(Q_OBBox& out) const;

    // --- drawing (each does nothing while the object is not visible) ---

    void Draw(CWedDoc& doc);
    void DrawBox();
    void DrawShadow(CWedDoc& doc);
    void DrawBuildingDecal(CWedDoc& doc);
    // The ground decal a building lays on this map: its type's decal for the
    // class of the terrain's tile set (mountains, swamp, any other the normal
    // one); null when the type has none listed.
    const Q_String* GetBuildingDecalName(const CWedDoc& doc) const;
    void LoadTeamMask(CWedDoc& doc);
    // The decal the object lays, made now if this is its first use; null
    // for an object that lays none.
    Q_TerrainDecal* Decal();
    bool ApplyTeamColors(CWedDoc& doc);

    // ===== fields =====

    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
    Q_Quaternion m_qEffectOrientation; // effects: the instance's orientation at creation
    Q_Quaternion m_qOrientation;
    int32_t m_nPlayer = 0;                 // index into the document's player slots
    int32_t m_nFire = 0;                   // 0..100
    int32_t m_nHealth = 100;               // 0..100 percent
    Q_Model* m_pModel = nullptr;           // the catalogue's shared model, not owned
    Q_ParticleSystem* m_pEffect = nullptr; // held from the effect pool (the pool nulls it)
    Q_EffectHold m_EffectHold;             // the pool's place until the first draw starts it
    uint32_t m_nEffectStartTick = 0;       // the tick a held instance starts at
    int32_t m_nCategory = kNone;
    int32_t m_nForestAlertType = -1; // index into the document's forest alerts
    uint32_t m_bForestAlert = 0;
    Q_TerrainDecal m_Decal;      // made at its first draw (Decal) to the planned size
    float m_fDecalRadius = 0.0f; // 0: the object lays no decal
    float m_fDecalLift = 0.0f;
    float m_fShadowSize = 0.0f;
    Q_Vec3 m_vScale{1.0f, 1.0f, 1.0f};
    float m_fRootHeight = 0.0f;
    float m_fHeightAboveGround = 0.0f;
    Q_OBBox m_ModelBox;
    uint32_t m_nAnimTick = 0;
    uint32_t m_bVisible = 0;
    int32_t m_bSelected = 0;
    int32_t m_bHighlighted = 0;
    int32_t m_bPlacementValid = 1;
    uint32_t m_bAlwaysOnGround = 1;
    uint32_t m_nAlphaBlend = 0;
    Q_MaterialHandle m_hDecalMaterial = nullptr; // looked up once, by handle
    Q_TextureHandle m_hDecalTexture = nullptr;
    Q_TextureHandle m_hModelTexture = nullptr;
    Q_TextureHandle m_hTeamTexture = nullptr;

  private:
    int32_t TeamColorOfPlayer() const;
    // While a level is unbaked: whether the shared model already stands as
    // the pose of this object's category would leave it (see WedTypeFacts).
    bool PoseRepeats(CWedDoc& doc, const Q_Model& model) const;
    // A unit's shadow size: its type's entry in the unit shadows, if listed.
    void TakeShadowSize(CWedDoc& doc, const CObjectType& type);
    // The decal's size and lift, for the first draw to make it.
    void PlanDecal(float radius, float lift);

    CWedDoc* m_pDoc = nullptr;
    int32_t m_nTypeIndex = -1;
};

// The shared clan remap textures and materials of "Data_Clans" (type 5) and
// "Data_Materials" (types 204..207) that units and buildings without a team
// mask recolour; filled once.
void LoadClanRemapTextures(CWedDoc& doc);
