// Q_Model: one drawable model.  It points to a definition shared through the
// model-file cache and owns its skeleton animator, its animated mesh, its
// child models, the effect instances attached to it and its animation state.
//
// Free (run by Load and the destructor) drops what the model owns but gives
// nothing back to the caches: definition, skeleton, mesh and skin stay counted
// until the model system shuts its caches down.
#pragma once

#include <cstdint>

#include "Q_AnimClock.h"
#include "Q_BitSet.h"
#include "Q_BoneBox.h"
#include "Q_File.h"
#include "Q_Matrix4.h"
#include "Q_Quaternion.h"
#include "Q_String.h"
#include "Q_TextureMgr.h"
#include "Q_Vec3.h"

class Q_AnimatedMesh;
class Q_Material;
class Q_ModelDefinition;
class Q_ModelSystem;
class Q_ParticleSystem;
class Q_SkeletonAnimator;
class Q_Skin;
struct Q_ChildModelRef;
struct Q_MaterialHandleTag;

// What a model is loaded from.
struct Q_ModelRef {
    Q_ModelSystem* system = nullptr;
    Q_String fileName;
    int32_t variant = -1; // -1 = none
};

// Status words of a model.
constexpr int32_t Q_MODEL_STATUS_LOADING = -1;
constexpr int32_t Q_MODEL_STATUS_SKELETON_FAILED = 9;
constexpr int32_t Q_MODEL_STATUS_MESH_FAILED = 10;
constexpr int32_t Q_MODEL_STATUS_SKIN_FAILED = 11;
constexpr int32_t Q_MODEL_STATUS_CHILD_FAILED = 12;
constexpr int32_t Q_MODEL_STATUS_IDLE = 14;

// An animation event's handler: the handler's data (the payload after its
// handler number), its size and the model's event context.
using Q_ModelEventHandler = void (*)(const void* data, uint32_t size, uint32_t context);
// The handler table the host program installs; null: events are not
// dispatched.  A handler number at or beyond the count is skipped.
extern Q_ModelEventHandler* Q_ModelEventHandlers;
extern uint32_t Q_ModelEventHandlerCount;

// The material of a model without texture resources.
extern const char* const Q_MODEL_DEFAULT_MATERIAL;

class Q_Model {
  public:
    Q_Model() = default;
    ~Q_Model() { Free(); }
    Q_Model(const Q_Model&) = delete;
    Q_Model& operator=(const Q_Model&) = delete;

    // Loads the definition through the model-file cache, then the skeleton,
    // mesh, skin and children.  False with the failing step's status; the
    // mount variant reads every file through that mounted archive.
    bool Load(const Q_ModelRef& reference);
    bool Load(const Q_ModelRef& reference, Q_MountHandle mount);
    uint32_t IsLoaded() const { return m_bLoaded; }
    void Free();

    // Advances the secondary channel, poses and skins the mesh and places the
    // effects and children.
    void UpdatePose(uint32_t tick, const Q_Matrix4& world);
    void Draw(const Q_Matrix4& world);

    Q_Material* GetMaterial();
    Q_TextureHandle GetTexture() const { return m_hTexture; }
    void SetMaterialVariant(int32_t resource);

    void GetDefinitionName(Q_String& out) const;
    uint32_t GetTextureResourceCount() const;
    uint32_t GetEffectCount() const { return m_nEffectCount; }
    uint32_t GetChildCount() const { return m_nChildCount; }
    const Q_ChildModelRef* GetChildRecord(uint32_t child) const;
    Q_Model* GetChild(uint32_t child) const
    {
        return m_pChildren && child < m_nChildCount ? &m_pChildren[child] : nullptr;
    }
    Q_SkeletonAnimator* GetSkeletonAnimator() const { return m_pAnimator; }
    Q_AnimatedMesh* GetAnimatedMesh() const { return m_pMesh; }
    const Q_ModelDefinition* GetDefinition() const { return m_pDefinition; }
    const Q_Skin* GetSkin() const { return m_pSkin; }
    Q_ModelSystem* GetModelSystem() const { return m_pSystem; }
    Q_ParticleSystem* GetEffectInstance(uint32_t effect) const
    {
        return m_ppEffects && effect < m_nEffectCount ? m_ppEffects[effect] : nullptr;
    }

    uint32_t GetBoneCount() const;
    void GetBonePosition(uint32_t bone, Q_Vec3& out) const;
    void GetBoneRotation(uint32_t bone, Q_Quaternion& out) const;
    uint32_t GetBoneFlags(uint32_t bone) const;
    float GetRootHeight() const;
    void GetBoundingBox(uint32_t group, uint32_t index, Q_BoneBox& out) const;

    // Animation control.
    int32_t SelectAnimation(int32_t animation, int32_t variant, uint32_t tick, int32_t rootOnly,
                            int32_t keepPhase, int32_t hold, int32_t skipIndependent, int32_t restart);
    int32_t PlayAnimation(int32_t animation, uint32_t tick, int32_t rootOnly, int32_t skipIndependent);
    int32_t FindDefaultAnimation() const;
    uint32_t GetAnimationVariantCount(int32_t animation) const;
    // Moves the animation to the tick on both channels and the mesh clocks,
    // switches random variants at the end of a cycle, advances the children
    // and fires the events passed over.
    void Advance(uint32_t tick, int32_t rootOnly, int32_t force, int32_t variantRequest);
    // Puts every clock at the position (0..1); with fire set, the events
    // between the previous position and this one are dispatched at once.
    void SetAnimationPosition(float position, int32_t evaluateRoot, int32_t skipIndependent, int32_t fire);
    void SetEventsEnabled(uint32_t on) { m_bEventsEnabled = on; }
    // Whether an Advance may draw the current animation's next variant at
    // random (as it wraps or ends): the animation chooses among more than one
    // and the model repicks.  A model that does not, with no event handlers
    // installed, is left by a second run of the same animation steps at the
    // same ticks (play, position, advance, pose) as the first run left it.
    bool MayDrawVariants() const;
    void SetRandomSource(uint32_t value) { m_nRandomSource = value; }

    int32_t GetStatus() const { return m_nStatus; }
    int32_t GetModelVariant() const { return m_nModelVariant; }
    int32_t GetCurrentAnimation() const { return m_nCurrentAnimation; }
    int32_t GetCurrentVariant() const { return m_nCurrentVariant; }
    uint32_t GetNextVariant() const { return m_nNextVariant; }
    uint32_t GetLooping() const { return m_bLooping; }
    uint32_t GetHold() const { return m_bHold; }
    uint32_t GetRandomSource() const { return m_nRandomSource; }
    int32_t GetTextureResourceIndex() const { return m_nTextureResource; }
    uint32_t HasSkeleton() const { return m_bHasSkeleton; }
    uint32_t HasMesh() const { return m_bHasMesh; }

    void SetShowBones(uint32_t on) { m_bShowBones = on; }
    void SetDrawMesh(uint32_t on) { m_bDrawMesh = on; }
    void SetSkinning(uint32_t on) { m_bSkinning = on; }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    float GetSpeed() const { return m_fSpeed; }
    void SetBoneGizmoSize(float size) { m_fBoneGizmoSize = size; }
    void SetEventContext(uint32_t context) { m_nEventContext = context; }

    // Visibility forced on regardless of the animation variant.
    Q_BitSet& GetChildrenForcedOn() { return m_ChildrenForcedOn; }
    Q_BitSet& GetEffectsForcedOn() { return m_EffectsForcedOn; }
    const Q_BitSet& GetChildrenOfVariant() const { return m_ChildrenOfVariant; }
    const Q_BitSet& GetEffectsOfVariant() const { return m_EffectsOfVariant; }

  private:
    bool LoadWith(const Q_ModelRef& reference, const Q_MountHandle* mount);
    bool LoadSkeleton(const Q_MountHandle* mount);
    bool LoadMesh(const Q_MountHandle* mount);
    bool LoadSkin(const Q_MountHandle* mount);
    bool LoadChildren(const Q_MountHandle* mount);
    void PrepareEffects();
    void ReleaseEffects();
    void ReleaseEffectInstances();
    void FreeChildren();
    int32_t MeshIndexOfVariant() const;
    Q_String InFolder(const Q_String& name) const;
    bool ChildTakesPart(uint32_t child) const;
    bool EffectShown(uint32_t effect) const;
    bool BoneFrame(uint32_t bone, Q_Matrix4& out) const;
    Q_Matrix4 ChildAttachment(uint32_t child) const;
    void PlaceEffects(const Q_Matrix4& world);
    int32_t DrawVariant(uint32_t animation);
    bool SecondaryWrapped(float position) const;
    float PrimaryPosition() const;
    float PrimaryPositionAt(uint32_t tick) const;
    const Q_AnimClock* PrimaryClock() const;
    bool PrimaryWrapped(float position) const;
    bool PrimaryEnded(float position) const;
    bool RepickVariant(float position, int32_t request, bool& pending, uint32_t& target);
    bool CollectEvents(int32_t animation, int32_t variant, float from, float position, bool wrap,
                       Q_BitSet& triggered, Q_BitSet& fired, bool& fullPose);
    void FireEvents(Q_BitSet& triggered, Q_BitSet& fired, int32_t animation, int32_t variant);
    void DispatchEvent(uint32_t event) const;
    static bool EventTriggers(float t, float p, float q, float speed, bool wrap);

    int32_t m_nStatus = Q_MODEL_STATUS_IDLE;
    uint32_t m_bLoaded = 0;
    uint32_t m_nReserved1 = 0;
    uint32_t m_bRepickVariants = 1;
    uint32_t m_bEventsEnabled = 1;
    uint32_t m_bSkinning = 1;
    uint32_t m_bShowBones = 0;
    uint32_t m_bDrawMesh = 1;
    uint32_t m_bLooping = 0;
    uint32_t m_bHold = 0;
    int32_t m_bPositionMoved = 0;
    uint32_t m_nRandomSource = 0;
    int32_t m_nCurrentAnimation = -1;
    int32_t m_nCurrentVariant = -1;
    uint32_t m_nNextVariant = 0;
    int32_t m_nModelVariant = -1;
    float m_fSpeed = 1.0f;
    float m_fBoneGizmoSize = 0.125f;
    float m_fPreviousPosition = 0.0f;
    uint32_t m_nLastAdvanceTick = 0;
    uint32_t m_nReserved2 = 0;
    Q_Vec3 m_PrimaryMotionPosition;
    Q_Quaternion m_PrimaryMotionRotation;
    int32_t m_nTextureResource = -1;
    Q_Vec3 m_SecondaryMotionPosition;
    Q_Quaternion m_SecondaryMotionRotation;
    float m_fSecondaryPosition = 0.0f;
    uint32_t m_bHasSkeleton = 0;
    uint32_t m_bHasMesh = 0;
    uint32_t m_nReserved3 = 0;
    uint32_t m_nChildCount = 0;
    uint32_t m_nReserved4 = 0;
    uint32_t m_nEffectCount = 0;
    Q_BitSet m_ChildrenForcedOn;
    Q_BitSet m_ReservedSet1;
    Q_BitSet m_EffectsForcedOn;
    Q_BitSet m_ReservedSet2;
    Q_BitSet m_ChildrenOfVariant;
    Q_BitSet m_ReservedSet3;
    Q_BitSet m_EffectsOfVariant;
    Q_BitSet m_ReservedSet4;
    Q_ModelSystem* m_pSystem = nullptr;
    Q_ModelDefinition* m_pDefinition = nullptr;
    Q_SkeletonAnimator* m_pAnimator = nullptr;
    Q_AnimatedMesh* m_pMesh = nullptr;
    Q_Skin* m_pSkin = nullptr;
    Q_Model* m_pChildren = nullptr;
    Q_ParticleSystem** m_ppEffects = nullptr;
    Q_TextureHandle m_hTexture = nullptr;
    const Q_MaterialHandleTag* m_hMaterial = nullptr;
    Q_Matrix4 m_ReservedMatrix;
    uint32_t m_nEventContext = 0;
    Q_BitSet m_TriggeredPrimary;
    Q_BitSet m_TriggeredSecondary;
    Q_BitSet m_FiredPrimary;
    Q_BitSet m_FiredSecondary;
};
