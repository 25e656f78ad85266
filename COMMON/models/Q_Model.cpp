/*
 * Loads a model from its definition, then animates, places and draws it together with its child
 * models and particle effects. LoadWith builds skeleton, mesh, skin and children in that order,
 * and Free hands the shared parts back and resets the fields. SelectAnimation sets the clips, the
 * child and effect sets and the variant to come next. Advance moves the primary clock and sends
 * events, UpdatePose poses the mesh and places effects and children for a tick, and Draw shows the
 * result. Children are complete models, so these steps recurse down the tree.
 */
#include "Q_Model.h"

#include "Q_AnimatedMesh.h"
#include "Q_MaterialMgr.h"
#include "Q_MeshManager.h"
#include "Q_ModelDefinition.h"
#include "Q_ModelFileCache.h"
#include "Q_ModelSystem.h"
#include "Q_ParticleSystem.h"
#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonManager.h"
#include "Q_SkinCache.h"

#include <algorithm>
#include <cstring>

// Table that DispatchEvent indexes with the number at the start of an event's payload. A null
// table turns dispatching off, and a null entry skips that one handler. The count below must match
// the table, because it is the only upper bound checked before the call.
Q_ModelEventHandler* Q_ModelEventHandlers = nullptr;
uint32_t Q_ModelEventHandlerCount = 0;

const char* const Q_MODEL_DEFAULT_MATERIAL = "DEFAULT_MODELSYSTEM_MATERIAL";

namespace {

// Scratch values of the placement computations (user-interface thread only).
Q_Vec3 s_ScratchPosition;

bool TestBit(const Q_BitSet& set, uint32_t bit)
{
    return set.TestBit(bit) != 0;
}

// The name without folder and extension.
Q_String BareName(const Q_String& name)
{
    Q_String out;
    name.GetFileName(out, false);
    return out;
}

} // namespace

bool Q_Model::Load(const Q_ModelRef& reference)
{
    return LoadWith(reference, nullptr);
}

bool Q_Model::Load(const Q_ModelRef& reference, Q_MountHandle mount)
{
    return LoadWith(reference, &mount);
}

// Common path of both Load overloads. A null mount reads the files by name, with mesh and skin
// names prefixed by the system's folder; a mount makes each part, children included, come from
// that archive under the name as written in the definition.
bool Q_Model::LoadWith(const Q_ModelRef& reference, const Q_MountHandle* mount)
{
    // A reference refused here leaves whatever was loaded before in place; only the status
    // changes.
    if (!reference.system || reference.variant == -1 || reference.fileName.IsEmpty()) {
        m_nStatus = Q_MODEL_STATUS_LOADING;
        return false;
    }
    // Free comes before the fields are filled because it resets the system, the variant and the
    // status as well. Settings such as the speed or the event switch therefore have to be made
    // after a load.
    Free();
    m_nStatus = Q_MODEL_STATUS_LOADING;
    m_pSystem = reference.system;
    m_nModelVariant = reference.variant;

    Q_ModelFileCache* files = m_pSystem->GetModelFileCache();
    if (files)
        m_pDefinition = mount ? files->GetFrom(reference.fileName, *mount) : files->Get(reference.fileName);
    if (!m_pDefinition)
        return false;
    m_bLoaded = 1;

    int32_t failed = 0;
    // The order matters: LoadSkin does nothing unless LoadMesh has set m_bHasMesh. The chain stops
    // at the first part that fails, and that part decides the status.
    if (!LoadSkeleton(mount))
        failed = Q_MODEL_STATUS_SKELETON_FAILED;
    else if (!LoadMesh(mount))
        failed = Q_MODEL_STATUS_MESH_FAILED;
    else if (!LoadSkin(mount))
        failed = Q_MODEL_STATUS_SKIN_FAILED;
    else if (!LoadChildren(mount))
        failed = Q_MODEL_STATUS_CHILD_FAILED;
    if (failed) {
        // Free sets the status to idle, so the failure code is written after it.
        Free();
        m_nStatus = failed;
        return false;
    }

    GetMaterial();
    PrepareEffects();
    const uint32_t resources = m_pDefinition->GetTextureResourceCount();
    if (resources) {
        // Free left m_nTextureResource at -1, so a fresh load starts with resource 0. This comes
        // after LoadChildren because SetMaterialVariant passes the choice on to the children.
        const uint32_t i = m_nTextureResource >= 0 && static_cast<uint32_t>(m_nTextureResource) < resources
                               ? static_cast<uint32_t>(m_nTextureResource)
                               : 0;
        SetMaterialVariant(static_cast<int32_t>(i));
    }
    m_nStatus = Q_MODEL_STATUS_IDLE;
    return true;
}

// Fails only when the definition names a skeleton and the system has no skeleton manager. A
// definition without names succeeds with m_pAnimator null, which the rest of the class takes as a
// model without bones.
bool Q_Model::LoadSkeleton(const Q_MountHandle* mount)
{
    if (m_pDefinition->GetNameCount() == 0)
        return true;
    Q_SkeletonManager* manager = m_pSystem->GetSkeletonManager();
    if (!manager)
        return false;
    m_pAnimator = new Q_SkeletonAnimator;
    m_bHasSkeleton = 1;
    Q_SkeletonRef reference;
    reference.fileName = *m_pDefinition->GetSkeletonName();
    reference.manager = manager;
    const bool loaded = mount ? m_pAnimator->LoadFromMemory(reference, *mount) : m_pAnimator->Load(reference);
    if (!loaded) {
        // A model without its skeleton file still shows its mesh.
        delete m_pAnimator;
        m_pAnimator = nullptr;
        m_bHasSkeleton = 0;
        return true;
    }
    m_pAnimator->SetCrossFade(0.3f, 0);
    return true;
}

// Maps the model variant to a mesh number of the definition. Both the variant and the number found
// are range-checked, and either one out of range gives -1, which LoadMesh and LoadSkin treat as a
// failure.
int32_t Q_Model::MeshIndexOfVariant() const
{
    if (m_nModelVariant < 0 || static_cast<uint32_t>(m_nModelVariant) >= m_pDefinition->GetVariantCount())
        return -1;
    const int32_t mesh = m_pDefinition->GetVariantMesh(static_cast<uint32_t>(m_nModelVariant));
    if (mesh < 0 || static_cast<uint32_t>(mesh) >= m_pDefinition->GetMeshCount())
        return -1;
    return mesh;
}

Q_String Q_Model::InFolder(const Q_String& name) const
{
    Q_String path = m_pSystem->GetFolder();
    path += '\\';
    path += name;
    return path;
}

bool Q_Model::LoadMesh(const Q_MountHandle* mount)
{
    Q_MeshManager* manager = m_pSystem->GetMeshManager();
    if (!manager)
        return false;
    // A definition may have no mesh at all, for instance to group children. m_bHasMesh then stays
    // 0 and LoadSkin also succeeds without doing anything.
    if (m_pDefinition->GetMeshCount() == 0)
        return true;
    const int32_t index = MeshIndexOfVariant();
    if (index < 0)
        return false;
    const Q_MeshRef* reference = m_pDefinition->GetMesh(static_cast<uint32_t>(index));
    m_pMesh = new Q_AnimatedMesh;
    const bool loaded = mount ? m_pMesh->LoadFrom(reference->meshFile, manager, *mount)
                              : m_pMesh->Load(InFolder(reference->meshFile), manager);
    if (!loaded) {
        delete m_pMesh;
        m_pMesh = nullptr;
        return false;
    }
    // Set only once the mesh is really there, since LoadSkin relies on it.
    m_bHasMesh = 1;
    return true;
}

bool Q_Model::LoadSkin(const Q_MountHandle* mount)
{
    if (!m_bHasMesh)
        return true;
    const int32_t index = MeshIndexOfVariant();
    if (index < 0)
        return false;
    Q_SkinCache* skins = m_pSystem->GetSkinCache();
    if (!skins)
        return false;
    // A skin still held is given back first, so the cache's use count stays in step with the
    // single pointer kept here.
    if (m_pSkin) {
        skins->Release(m_pSkin);
        m_pSkin = nullptr;
    }
    const Q_MeshRef* reference = m_pDefinition->GetMesh(static_cast<uint32_t>(index));
    // The skin is optional: with no file name, or when the cache returns null, m_pSkin stays null
    // and the load still succeeds.
    if (!reference->skinFile.IsEmpty())
        m_pSkin =
            mount ? skins->GetFrom(reference->skinFile, *mount) : skins->Get(InFolder(reference->skinFile));
    return true;
}

// Loads each child as a full model of its own, which in turn loads its children. One child that
// fails makes the whole call fail, and LoadWith then drops this model too.
bool Q_Model::LoadChildren(const Q_MountHandle* mount)
{
    FreeChildren();
    if (!m_pSystem->GetModelFileCache())
        return false;
    const uint32_t count = m_pDefinition->GetChildCount();
    if (count == 0)
        return true;
    m_pChildren = new Q_Model[count];
    for (uint32_t i = 0; i < count; ++i) {
        const Q_ChildModelRef* record = m_pDefinition->GetChild(i);
        Q_ModelRef reference;
        reference.system = m_pSystem;
        reference.fileName = record->modelName;
        // Children take the parent's model variant, so a single variant number selects matching
        // meshes and textures through the whole tree.
        reference.variant = m_nModelVariant;
        Q_Model& child = m_pChildren[i];
        const bool loaded = mount ? child.Load(reference, *mount) : child.Load(reference);
        if (!loaded) {
            // The children loaded so far are counted for Free to clean up.
            m_nChildCount = count;
            FreeChildren();
            return false;
        }
        // -1 means the child has no animation to start with. Otherwise it starts at tick 0, and
        // its own independent children are left alone.
        if (record->GetStartAnimation() != -1)
            child.PlayAnimation(record->GetStartAnimation(), 0, 0, 1);
        child.SetRandomSource(record->randomSource);
    }
    m_nChildCount = count;
    // One bit per child in each set, all clear. ChildTakesPart needs a bit in one of them, so no
    // child is shown until SelectAnimation copies a variant's child set or a child is forced on.
    m_ChildrenForcedOn.Init(count);
    m_ChildrenForcedOn.ClearAll();
    m_ChildrenOfVariant.Init(count);
    m_ChildrenOfVariant.ClearAll();
    return true;
}

void Q_Model::FreeChildren()
{
    delete[] m_pChildren;
    m_pChildren = nullptr;
    m_nChildCount = 0;
}

// The instances go back before the array is deleted, because the pool holds the address of each
// slot and writes to it when it takes the instance back.
void Q_Model::ReleaseEffects()
{
    if (!m_ppEffects)
        return;
    ReleaseEffectInstances();
    delete[] m_ppEffects;
    m_ppEffects = nullptr;
    m_nEffectCount = 0;
}

void Q_Model::ReleaseEffectInstances()
{
    // Without a system there is no pool to return to, so the slots are left as they are.
    if (!m_ppEffects || !m_pSystem)
        return;
    // The pool empties the slot it took each instance from.
    for (uint32_t i = 0; i < m_nEffectCount; ++i)
        if (m_ppEffects[i])
            m_pSystem->GetEffectPool().Release(m_ppEffects[i]);
}

// Sets up empty slots only; PlaceEffects takes an instance from the pool the first time an effect
// is shown. The parentheses after the array size zero the pointers, and a null slot is what marks
// an effect as not running.
void Q_Model::PrepareEffects()
{
    ReleaseEffects();
    const uint32_t count = m_pDefinition->GetEffectCount();
    if (count == 0)
        return;
    m_ppEffects = new Q_ParticleSystem*[count]();
    m_nEffectCount = count;
    m_EffectsForcedOn.Init(count);
    m_EffectsForcedOn.ClearAll();
    m_EffectsOfVariant.Init(count);
    m_EffectsOfVariant.ClearAll();
}

void Q_Model::Free()
{
    // The shared resources go back to their caches while the caches this
    // model took them from are still the model system's.
    Q_SkinCache* skins = m_pSystem ? m_pSystem->GetSkinCache() : nullptr;
    if (m_pAnimator) {
        // Release is called only when the object's manager is still the one the system holds. If
        // there is no system or the manager was replaced, the object is deleted without it; the
        // mesh below follows the same rule.
        if (m_pSystem && m_pAnimator->GetManager() &&
            m_pAnimator->GetManager() == m_pSystem->GetSkeletonManager())
            m_pAnimator->Release();
        delete m_pAnimator;
    }
    if (m_pMesh) {
        if (m_pSystem && m_pMesh->GetManager() && m_pMesh->GetManager() == m_pSystem->GetMeshManager())
            m_pMesh->Release();
        delete m_pMesh;
    }
    if (m_pSkin && skins)
        skins->Release(m_pSkin);
    // Children and effects must go while m_pSystem and m_nEffectCount still have their values,
    // because ReleaseEffectInstances needs both.
    FreeChildren();
    // The effect instances go back to the pool, which empties their slots; a
    // pool that shut down emptied them when it destroyed its instances.
    ReleaseEffectInstances();
    delete[] m_ppEffects;

    // From here on the fields get their defaults, the same for a new load as for an unloaded
    // model. The current animation and variant become -1, which no valid selection equals, so the
    // first SelectAnimation after a load is not mistaken for a repeat.
    m_nStatus = Q_MODEL_STATUS_IDLE;
    m_bLoaded = 0;
    m_nReserved1 = 0;
    m_bRepickVariants = 1;
    m_bEventsEnabled = 1;
    m_bSkinning = 1;
    m_bShowBones = 0;
    m_bDrawMesh = 1;
    m_bLooping = 0;
    m_bHold = 0;
    m_bPositionMoved = 0;
    m_nRandomSource = 0;
    m_nCurrentAnimation = -1;
    m_nCurrentVariant = -1;
    m_nNextVariant = 0;
    m_nModelVariant = -1;
    m_fSpeed = 1.0f;
    m_fBoneGizmoSize = 0.125f;
    m_fPreviousPosition = 0.0f;
    m_nLastAdvanceTick = 0;
    m_nReserved2 = 0;
    m_PrimaryMotionPosition = Q_Vec3{};
    m_PrimaryMotionRotation = Q_Quaternion{};
    m_nTextureResource = -1;
    m_SecondaryMotionPosition = Q_Vec3{};
    m_SecondaryMotionRotation = Q_Quaternion{};
    m_fSecondaryPosition = 0.0f;
    m_bHasSkeleton = 0;
    m_bHasMesh = 0;
    m_nReserved3 = 0;
    m_nChildCount = 0;
    m_nReserved4 = 0;
    m_nEffectCount = 0;
    // The bit sets own storage sized for the old definition, so they are freed here and sized
    // again by LoadChildren, PrepareEffects and CollectEvents.
    for (Q_BitSet* set : {&m_ChildrenForcedOn, &m_ReservedSet1, &m_EffectsForcedOn, &m_ReservedSet2,
                          &m_ChildrenOfVariant, &m_ReservedSet3, &m_EffectsOfVariant, &m_ReservedSet4,
                          &m_TriggeredPrimary, &m_TriggeredSecondary, &m_FiredPrimary, &m_FiredSecondary})
        set->Free();
    m_pSystem = nullptr;
    m_pDefinition = nullptr;
    m_pAnimator = nullptr;
    m_pMesh = nullptr;
    m_pSkin = nullptr;
    m_pChildren = nullptr;
    m_ppEffects = nullptr;
    m_hTexture = nullptr;
    m_hMaterial = nullptr;
    m_ReservedMatrix.SetIdentity();
    m_nEventContext = 0;
}

// Finds the material on first use and keeps the handle; as long as the handle is null, each call
// tries again. The name is that of the first texture in resource 0, or the default material when
// the definition has none. The result can be null, and Draw checks for that.
Q_Material* Q_Model::GetMaterial()
{
    if (!m_hMaterial && m_pSystem) {
        Q_MaterialMgr::SetMaterialFolder(m_pSystem->GetFolder());
        Q_String name(Q_MODEL_DEFAULT_MATERIAL);
        const Q_TextureResource* resource = m_pDefinition ? m_pDefinition->GetTextureResource(0) : nullptr;
        if (resource && resource->nameCount > 0 && resource->names)
            name = BareName(resource->names[0]);
        m_hMaterial = Q_MaterialMgr::GetMaterial(name, nullptr, 0);
    }
    return Q_HandleToObject(m_hMaterial);
}

// Chooses the texture in two steps: the model variant picks an entry in the resource's index list,
// and that entry picks the name. With variant 2 and indices 0, 0, 1, names[1] is used, and a
// texture red.tga leads to the material red.mat. An index out of range at either step leaves
// everything as it was.
void Q_Model::SetMaterialVariant(int32_t resourceIndex)
{
    if (!m_pDefinition || resourceIndex < 0)
        return;
    const Q_TextureResource* resource =
        m_pDefinition->GetTextureResource(static_cast<uint32_t>(resourceIndex));
    if (!resource || m_nModelVariant < 0 || static_cast<uint32_t>(m_nModelVariant) >= resource->indexCount)
        return;
    const int32_t nameIndex = resource->indices[m_nModelVariant];
    if (nameIndex < 0 || static_cast<uint32_t>(nameIndex) >= resource->nameCount)
        return;
    const Q_String& textureName = resource->names[nameIndex];
    // A definition is present only while m_pSystem is set, since LoadWith fills and Free clears
    // them together; that is why the system needs no test here.
    Q_TextureMgr::SetTextureFolder(m_pSystem->GetFolder());
    // A texture that does not load leaves the previous handle in m_hTexture, and the material
    // below then gets that one.
    if (Q_TextureHandle texture = Q_TextureMgr::LoadTexture(textureName, 1024))
        m_hTexture = texture;
    Q_String materialName = BareName(textureName);
    materialName += ".mat";
    Q_MaterialHandle handle = Q_MaterialMgr::GetMaterial(materialName, nullptr, 0);
    Q_Material* material = Q_HandleToObject(handle);
    // Leaving here also skips the children and keeps the old m_nTextureResource.
    if (!material)
        return;
    material->SetSingleTexture(m_hTexture);
    if (m_pMesh)
        m_pMesh->SetMaterial(material);
    // Each child looks the index up in its own definition. A child that lacks the resource returns
    // early without holding up the others.
    for (uint32_t i = 0; i < m_nChildCount; ++i)
        m_pChildren[i].SetMaterialVariant(resourceIndex);
    m_nTextureResource = resourceIndex;
}

void Q_Model::GetDefinitionName(Q_String& out) const
{
    if (m_pDefinition)
        out = m_pDefinition->GetFilePath();
    else
        out = Q_String();
}

uint32_t Q_Model::GetTextureResourceCount() const
{
    return m_pDefinition ? m_pDefinition->GetTextureResourceCount() : 0;
}

const Q_ChildModelRef* Q_Model::GetChildRecord(uint32_t child) const
{
    return m_pDefinition ? m_pDefinition->GetChild(child) : nullptr;
}

uint32_t Q_Model::GetBoneCount() const
{
    return m_pAnimator ? m_pAnimator->GetBoneCount() : 0;
}

// Gives the bone's place in model space, from the animator's current matrices. The range test also
// covers a model without an animator, whose bone count is 0; the result is then a zero vector.
// GetBoneRotation works in the same way.
void Q_Model::GetBonePosition(uint32_t bone, Q_Vec3& out) const
{
    if (bone >= GetBoneCount()) {
        out = Q_Vec3{};
        return;
    }
    m_pAnimator->GetBoneMatrices()[bone].GetTranslation(out);
}

void Q_Model::GetBoneRotation(uint32_t bone, Q_Quaternion& out) const
{
    if (bone >= GetBoneCount()) {
        out = Q_Quaternion{};
        return;
    }
    m_pAnimator->GetBoneMatrices()[bone].ToQuaternion(out);
}

uint32_t Q_Model::GetBoneFlags(uint32_t bone) const
{
    if (bone >= GetBoneCount())
        return 0;
    return m_pAnimator->GetSkeleton()->GetBone(bone)->flags;
}

float Q_Model::GetRootHeight() const
{
    if (!m_pAnimator)
        return 0.0f;
    // The value passes through one static shared by all models, so this must not be called from
    // several threads at once.
    s_ScratchPosition = m_pAnimator->GetPrimaryRootPosition();
    return s_ScratchPosition.z;
}

// Gives the box in model space; the caller still has to apply the world placement. A box that
// follows a bone moves with the bone's position and turns with it only if the box asks for
// rotation. A box without a bone goes through an identity matrix.
void Q_Model::GetBoundingBox(uint32_t group, uint32_t index, Q_BoneBox& out) const
{
    if (!m_pDefinition || !m_pDefinition->GetBoneBoxes().GetBox(group, index, out))
        return;
    Q_Matrix4 placement;
    if (out.FollowsBone()) {
        const uint32_t bone = static_cast<uint32_t>(out.GetBone());
        Q_Vec3 position;
        GetBonePosition(bone, position);
        if (out.GetUseRotation()) {
            Q_Quaternion rotation;
            GetBoneRotation(bone, rotation);
            placement.SetRotation(rotation);
        }
        placement.SetTranslation(position);
    }
    out.box.Transform(placement);
}

// Two things must agree: the child's record has to list this model variant, and the child must be
// either forced on or part of the current animation variant. UpdatePose, Draw and Advance all ask
// here, so a child is posed, drawn and advanced under one rule.
bool Q_Model::ChildTakesPart(uint32_t child) const
{
    const Q_ChildModelRef* record = GetChildRecord(child);
    if (!record || child >= m_nChildCount || m_nModelVariant < 0)
        return false;
    if (!TestBit(record->variantSet, static_cast<uint32_t>(m_nModelVariant)))
        return false;
    return TestBit(m_ChildrenForcedOn, child) || TestBit(m_ChildrenOfVariant, child);
}

// The same rule as for children, applied to effects. It reads m_pDefinition without a test, so the
// caller must have made sure that a definition is loaded.
bool Q_Model::EffectShown(uint32_t effect) const
{
    const Q_EffectRef* record = m_pDefinition->GetEffect(effect);
    if (!record || m_nModelVariant < 0)
        return false;
    if (!TestBit(record->variantSet, static_cast<uint32_t>(m_nModelVariant)))
        return false;
    return TestBit(m_EffectsForcedOn, effect) || TestBit(m_EffectsOfVariant, effect);
}

// Builds the frame that attachments use: the skeleton's stored rotation for the bone first, then
// the bone's current matrix. It returns false and leaves out untouched when there is no skeleton
// or no such bone.
bool Q_Model::BoneFrame(uint32_t bone, Q_Matrix4& out) const
{
    if (!m_pAnimator || !m_pAnimator->GetSkeleton() || bone >= GetBoneCount())
        return false;
    const Q_Quaternion* rotations = m_pAnimator->GetSkeleton()->GetBoneRotations();
    out.SetIdentity();
    if (rotations)
        out.SetRotation(rotations[bone]);
    out.Multiply(m_pAnimator->GetBoneMatrices()[bone]);
    return true;
}

// Places the child so that its attach bone falls on the parent's attach bone: first the inverse of
// the child's bone frame, then the parent's bone frame. With no rotation, a child bone at (0, 0,
// 2) and a parent bone at (5, 0, 0) give a shift of (5, 0, -2), which brings the child bone to (5,
// 0, 0). A side that is not attached to a bone counts as the identity. The caller multiplies by
// the world matrix afterwards.
Q_Matrix4 Q_Model::ChildAttachment(uint32_t child) const
{
    Q_Matrix4 attachment;
    if (child >= m_nChildCount || !m_pAnimator || !m_pAnimator->GetSkeleton())
        return attachment;
    const Q_ChildModelRef* record = GetChildRecord(child);
    Q_Matrix4 parentPart;
    if (record->GetParentAttachKind() == 1 && record->GetParentBone() >= 0)
        if (!BoneFrame(static_cast<uint32_t>(record->GetParentBone()), parentPart))
            parentPart.SetIdentity();
    if (record->GetChildAttachKind() == 1 && record->GetChildBone() >= 0) {
        Q_Matrix4 childPart;
        // Invert gives 0 when it inverted the frame; a singular one leaves
        // the child part the identity.
        if (m_pChildren[child].BoneFrame(static_cast<uint32_t>(record->GetChildBone()), childPart) &&
            childPart.Invert() == 0)
            attachment = childPart;
    }
    attachment.Multiply(parentPart);
    return attachment;
}

// Makes the pool instances match the effects shown now: it returns those no longer shown, takes
// those newly shown and moves the rest. It reads bone matrices, so it has to run after the
// animator's update for the tick.
void Q_Model::PlaceEffects(const Q_Matrix4& world)
{
    for (uint32_t i = 0; i < m_nEffectCount; ++i) {
        Q_ParticleSystem*& slot = m_ppEffects[i];
        if (!EffectShown(i)) {
            // Back to the pool, which empties the slot.
            if (slot)
                m_pSystem->GetEffectPool().Release(slot);
            continue;
        }
        // When the handle is missing or the pool has nothing to give, the slot stays null and the
        // next pose tries again.
        if (!slot) {
            Q_ParticleSystemHandle handle = m_pDefinition->GetEffectHandle(i);
            if (!handle)
                continue;
            // The pool keeps the slot as the instance's owner and empties it
            // when it takes the instance back.
            slot = m_pSystem->GetEffectPool().Acquire(handle, &slot);
            if (!slot)
                continue;
        }
        const Q_EffectRef* record = m_pDefinition->GetEffect(i);
        Q_Matrix4 placement = world;
        if (record->attachKind == 1) {
            Q_Matrix4 frame;
            // Without a valid bone frame the instance keeps running at the place it last had.
            if (!BoneFrame(record->boneIndex, frame))
                continue;
            frame.Multiply(world);
            placement = frame;
        }
        Q_Vec3 position;
        placement.GetTranslation(position);
        Q_Quaternion rotation;
        placement.ToQuaternion(rotation);
        slot->SetPosition(position);
        slot->SetOrientation(rotation);
    }
}

// Detects a loop restart by the position going backwards against the play direction. Playing
// forward, 0.95 followed by 0.05 is a wrap; with negative speed, 0.05 followed by 0.95 is one. An
// old position outside the range on the far side does not count, nor does any step of an animation
// that does not loop.
bool Q_Model::SecondaryWrapped(float position) const
{
    if (!m_bLooping)
        return false;
    const float q = m_fSecondaryPosition;
    if (m_fSpeed >= 0.0f)
        return q <= 1.0f && position < q;
    return q >= 0.0f && position <= 1.0f && position > q;
}

void Q_Model::UpdatePose(uint32_t tick, const Q_Matrix4& world)
{
    if (!m_pDefinition)
        return;
    // The old position is saved before the clock moves, because SecondaryWrapped compares the new
    // position with it.
    if (m_pAnimator)
        m_fSecondaryPosition = m_pAnimator->GetSecondaryPosition();
    else if (m_pMesh)
        m_fSecondaryPosition = m_pMesh->GetFirstClock().GetPosition();
    // Advance notes its tick in m_nLastAdvanceTick. When it already ran for this tick the
    // secondary clip is left alone here, so that it is not moved twice.
    if (tick != m_nLastAdvanceTick && m_pAnimator) {
        // The clock is copied so that looking ahead to the tick does not move the animator's own.
        Q_AnimClock clock = m_pAnimator->GetSecondaryClock();
        const float position = clock.PeekPosition(tick);
        const Q_ModelAnimation* animation =
            m_nCurrentAnimation >= 0 ? m_pDefinition->GetAnimation(static_cast<uint32_t>(m_nCurrentAnimation))
                                     : nullptr;
        const Q_AnimVariant* next =
            animation ? m_pDefinition->GetVariant(static_cast<uint32_t>(m_nCurrentAnimation), m_nNextVariant)
                      : nullptr;
        const Q_SkeletonData* skeleton = m_pAnimator->GetSkeleton();
        // At a loop restart the secondary clip changes to the variant chosen in advance, provided
        // it differs from the current one and its clip exists in the skeleton. m_nCurrentVariant
        // is not touched here; SelectAnimation changes it.
        if (SecondaryWrapped(position) && animation && animation->ChoosesRandomVariant() && next &&
            static_cast<int32_t>(m_nNextVariant) != m_nCurrentVariant && skeleton &&
            next->clipIndex < skeleton->GetClipCount()) {
            m_pAnimator->SetSecondaryClip(static_cast<int32_t>(next->clipIndex), tick, 1, -1, -1, 1, 0);
            m_pAnimator->PlaySecondary(tick, static_cast<int32_t>(m_bLooping));
        } else {
            m_pAnimator->UpdateSecondary(tick);
        }
        m_SecondaryMotionPosition = m_pAnimator->GetSecondaryMotionPosition();
        m_SecondaryMotionRotation = m_pAnimator->GetSecondaryMotionRotation();
    }
    if (m_pMesh) {
        // The mesh is posed before it is skinned, and both follow the animator's update so that
        // Skin works with the bones of this tick.
        m_pMesh->Pose(tick);
        if (m_bSkinning)
            m_pMesh->Skin(m_pAnimator, m_pSkin);
    }
    PlaceEffects(world);
    for (uint32_t i = 0; i < m_nChildCount; ++i) {
        Q_Model& child = m_pChildren[i];
        if (ChildTakesPart(i)) {
            Q_Matrix4 placement = ChildAttachment(i);
            placement.Multiply(world);
            child.UpdatePose(tick, placement);
        } else {
            // A child that takes no part gets no UpdatePose, so its effects would stay where they
            // were last placed unless they went back to the pool here.
            child.ReleaseEffectInstances();
        }
    }
}

// Draws from the state UpdatePose left behind and moves no clock, so it can be called repeatedly
// for one tick, for instance once per view. Child placements are worked out again from the current
// bone matrices.
void Q_Model::Draw(const Q_Matrix4& world)
{
    if (!m_pDefinition)
        return;
    Rasterizer_SetWorld(world);
    if (m_pAnimator && m_bShowBones) {
        // The rasterizer entry may be null. Its return value is kept as the earlier fog state and
        // put back after the bones are drawn.
        const int32_t fog = Rast_SetFogEnable ? Rast_SetFogEnable(0) : 0;
        m_pAnimator->DrawBones(m_fBoneGizmoSize);
        if (Rast_SetFogEnable)
            Rast_SetFogEnable(fog);
    }
    if (m_pMesh && m_bDrawMesh) {
        // A null material leaves the mesh with the one it already had.
        if (Q_Material* material = GetMaterial())
            m_pMesh->SetMaterial(material);
        m_pMesh->Draw();
    }
    // Copied by value, since each child's Draw overwrites the global world matrix.
    const Q_Matrix4 saved = Rasterizer_WorldMatrix;
    bool childDrawn = false;
    for (uint32_t i = 0; i < m_nChildCount; ++i) {
        if (!ChildTakesPart(i))
            continue;
        Q_Matrix4 placement = ChildAttachment(i);
        placement.Multiply(world);
        m_pChildren[i].Draw(placement);
        childDrawn = true;
    }
    // Only a child's draw moved the world matrix away from this model's.
    if (childDrawn)
        Rasterizer_SetWorld(saved);
}

// Picks a variant of the animation by weight, with m_nRandomSource choosing which of the system's
// two random draws is used. It returns -1 for an unknown animation or a failed draw, and callers
// must check for that before using the result as an index. The definition must be loaded.
int32_t Q_Model::DrawVariant(uint32_t animationIndex)
{
    const Q_ModelAnimation* animation = m_pDefinition->GetAnimation(animationIndex);
    if (!animation)
        return -1;
    // Starting at -1 makes a draw that writes nothing count as failed.
    int32_t r = -1;
    if (m_nRandomSource == 0)
        m_pSystem->RandomBelowFirst(animation->totalWeight, r);
    else
        m_pSystem->RandomBelowSecond(animation->totalWeight, r);
    if (r < 0)
        return -1;
    uint32_t sum = 0;
    for (uint32_t v = 0; v < animation->variantCount; ++v) {
        sum += animation->variants[v].weight;
        if (sum >= static_cast<uint32_t>(r))
            return static_cast<int32_t>(v);
    }
    return -1;
}

uint32_t Q_Model::GetAnimationVariantCount(int32_t animation) const
{
    if (!m_pDefinition || animation < 0)
        return 0;
    const Q_ModelAnimation* record = m_pDefinition->GetAnimation(static_cast<uint32_t>(animation));
    return record ? record->variantCount : 0;
}

// The first animation with at least one variant, since SelectAnimation refuses an empty one; -1 if
// there is none.
int32_t Q_Model::FindDefaultAnimation() const
{
    if (!m_pDefinition)
        return -1;
    for (uint32_t a = 0; a < m_pDefinition->GetAnimationCount(); ++a)
        if (m_pDefinition->GetAnimation(a)->variantCount > 0)
            return static_cast<int32_t>(a);
    return -1;
}

bool Q_Model::MayDrawVariants() const
{
    if (!m_bRepickVariants || !m_pDefinition || m_nCurrentAnimation < 0 ||
        static_cast<uint32_t>(m_nCurrentAnimation) >= m_pDefinition->GetAnimationCount())
        return false;
    const Q_ModelAnimation* animation =
        m_pDefinition->GetAnimation(static_cast<uint32_t>(m_nCurrentAnimation));
    return animation && animation->ChoosesRandomVariant() && animation->variantCount > 1;
}

// Starts the animation with variant 0. Asking for the one already current does not restart it,
// whichever variant is playing; it only lifts a hold, so calling this every frame is harmless to
// the clocks.
int32_t Q_Model::PlayAnimation(int32_t animation, uint32_t tick, int32_t rootOnly, int32_t skipIndependent)
{
    if (!m_pDefinition)
        return 0;
    if (animation == m_nCurrentAnimation) {
        m_bHold = 0;
        return 0;
    }
    return SelectAnimation(animation, 0, tick, rootOnly, 0, 0, skipIndependent, 0);
}

// Makes variant v of animation a current, here and in the children that follow this model. It
// returns a when the selection went through or was already in force, and -1 when the random draw
// failed. Callers must pass an animation that has variants, otherwise nothing changes.
int32_t Q_Model::SelectAnimation(int32_t a, int32_t v, uint32_t tick, int32_t rootOnly, int32_t keepPhase,
                                 int32_t hold, int32_t skipIndependent, int32_t restart)
{
    if (!m_pDefinition || GetAnimationVariantCount(a) == 0)
        return 0;
    if (a == m_nCurrentAnimation && v == m_nCurrentVariant)
        return a;
    m_nCurrentAnimation = a;
    m_nCurrentVariant = v;
    if (m_pDefinition->GetAnimationCount() == 0)
        return v;
    const Q_ModelAnimation* animation = m_pDefinition->GetAnimation(static_cast<uint32_t>(a));
    const Q_AnimVariant* variant =
        v >= 0 ? m_pDefinition->GetVariant(static_cast<uint32_t>(a), static_cast<uint32_t>(v)) : nullptr;
    if (!variant)
        return 0;
    m_nNextVariant = 0;
    // The variant after this one is drawn now, so that UpdatePose and RepickVariant already know
    // what to change to when the clip wraps. With a single variant, or without random choice, it
    // stays 0.
    if (animation->ChoosesRandomVariant() && animation->variantCount > 1) {
        const int32_t drawn = DrawVariant(static_cast<uint32_t>(a));
        if (drawn < 0)
            return -1;
        m_nNextVariant = static_cast<uint32_t>(drawn);
    }
    m_bLooping = animation->Loops() ? 1 : 0;
    // Clip numbers come from the definition, the clips from the skeleton file. A number the
    // skeleton does not have leaves the animator on its present clip, and the mesh animation below
    // is guarded likewise.
    if (m_pAnimator && m_pAnimator->GetSkeleton() &&
        variant->clipIndex < m_pAnimator->GetSkeleton()->GetClipCount()) {
        m_pAnimator->SetPrimaryClip(static_cast<int32_t>(variant->clipIndex), tick, restart, -1, -1,
                                    keepPhase, rootOnly);
        m_pAnimator->PlayBoth(tick, static_cast<int32_t>(m_bLooping));
    }
    if (m_pMesh && m_pMesh->GetMesh() && variant->meshAnimIndex < m_pMesh->GetMesh()->GetAnimationCount()) {
        m_pMesh->SetAnimation(variant->meshAnimIndex);
        m_pMesh->GetFirstClock().Play(tick, static_cast<int>(m_bLooping));
        m_pMesh->GetSecondClock().Play(tick, static_cast<int>(m_bLooping));
    }
    m_bHold = static_cast<uint32_t>(hold);
    // From here on ChildTakesPart and EffectShown answer for the new variant. The sets are sized
    // only when there are children or effects, hence the tests.
    if (m_nChildCount)
        m_ChildrenOfVariant.Copy(variant->childSet);
    if (m_nEffectCount)
        m_EffectsOfVariant.Copy(variant->effectSet);
    for (uint32_t i = 0; i < m_nChildCount; ++i) {
        const Q_ChildModelRef* record = GetChildRecord(i);
        // Independent children keep their own animation when the caller asks for that; calls
        // passed further down always ask for it.
        if (skipIndependent && record->independent)
            continue;
        Q_Model& child = m_pChildren[i];
        // Animation numbers mean the same thing only within one group, so a child with another
        // group id is left alone.
        if (!child.m_pDefinition || child.m_pDefinition->GetGroupId() != m_pDefinition->GetGroupId())
            continue;
        const uint32_t n = child.GetAnimationVariantCount(a);
        // A child without this animation plays its start animation. One with fewer variants falls
        // back to variant 0: for v = 3 and two variants it plays variant 0, while for v = 1 it
        // follows exactly.
        if (n == 0)
            child.PlayAnimation(record->GetStartAnimation(), tick, rootOnly, 1);
        else if (static_cast<uint32_t>(v) >= n)
            child.PlayAnimation(a, tick, rootOnly, 1);
        else
            child.SelectAnimation(a, v, tick, rootOnly, keepPhase, 0, 1, 0);
    }
    // The fired bits count places in the old variant's event list and mean nothing for the new
    // one.
    m_FiredPrimary.ClearAll();
    m_FiredSecondary.ClearAll();
    return a;
}

// The clock that leads the model: the animator's if there is one, otherwise the mesh's first. It
// is null for a model with neither, and PrimaryPosition then reports 0.
const Q_AnimClock* Q_Model::PrimaryClock() const
{
    if (m_pAnimator)
        return &m_pAnimator->GetPrimaryClock();
    if (m_pMesh)
        return &m_pMesh->GetFirstClock();
    return nullptr;
}

float Q_Model::PrimaryPosition() const
{
    const Q_AnimClock* clock = PrimaryClock();
    return clock ? clock->GetPosition() : 0.0f;
}

float Q_Model::PrimaryPositionAt(uint32_t tick) const
{
    const Q_AnimClock* clock = PrimaryClock();
    if (!clock)
        return 0.0f;
    // Peeking works on a copy, so asking for a later tick does not move the model.
    Q_AnimClock copy = *clock;
    return copy.PeekPosition(tick);
}

// The same test as SecondaryWrapped, against the position Advance saved. It is only meaningful
// after Advance has stored m_fPreviousPosition.
bool Q_Model::PrimaryWrapped(float p) const
{
    if (!m_bLooping)
        return false;
    const float q = m_fPreviousPosition;
    if (m_fSpeed >= 0.0f)
        return q <= 1.0f && p < q;
    return q >= 0.0f && p <= 1.0f && p > q;
}

// The end of an animation that does not loop: 1 when playing forward, 0 when playing backward. A
// looping one never ends.
bool Q_Model::PrimaryEnded(float p) const
{
    if (m_bLooping)
        return false;
    return m_fSpeed >= 0.0f ? p >= 1.0f : p <= 0.0f;
}

// Decides at a wrap or an end whether the variant changes. False tells Advance to stop for this
// tick; true means carry on, with pending set if target is to be selected. A held, stopped or
// paused animation, or one without random variants, carries on unchanged.
bool Q_Model::RepickVariant(float position, int32_t request, bool& pending, uint32_t& target)
{
    if (m_nCurrentAnimation < 0 || !m_pDefinition)
        return false;
    const Q_AnimClock* clock = PrimaryClock();
    if (m_bHold || !clock || !clock->IsPlaying() || clock->IsPaused())
        return true;
    if (m_pDefinition->GetAnimationCount() == 0)
        return false;
    const Q_ModelAnimation* animation =
        m_pDefinition->GetAnimation(static_cast<uint32_t>(m_nCurrentAnimation));
    if (!animation || !animation->ChoosesRandomVariant() || animation->variantCount <= 1 ||
        !(PrimaryWrapped(position) || PrimaryEnded(position)))
        return true;
    uint32_t next = 0;
    // A request other than -1 replaces the random draw. Advance passes its own variant to its
    // children this way, and a number the child does not have becomes 0.
    if (request != -1) {
        next = static_cast<uint32_t>(request) < animation->variantCount ? static_cast<uint32_t>(request) : 0;
    } else {
        const int32_t drawn = DrawVariant(static_cast<uint32_t>(m_nCurrentAnimation));
        if (drawn < 0)
            return false;
        next = static_cast<uint32_t>(drawn);
    }
    // The variant chosen earlier becomes the target, and the fresh pick takes its place. With
    // variant 0 current, 2 stored and 1 just picked, target is 2 and m_nNextVariant becomes 1. If
    // the stored one equals the current one, no change is pending.
    if (static_cast<int32_t>(m_nNextVariant) != m_nCurrentVariant) {
        pending = true;
        target = m_nNextVariant;
    }
    m_nNextVariant = next;
    return true;
}

bool Q_Model::EventTriggers(float t, float p, float q, float speed, bool wrap)
{
    p = std::clamp(p, 0.0f, 1.0f);
    q = std::clamp(q, 0.0f, 1.0f);
    if (speed >= 0.0f) {
        if (p >= q)
            return q <= t && t <= p;
        return wrap && (t >= q || t <= p);
    }
    if (p <= q)
        return p <= t && t <= q;
    return wrap && (t >= p || t <= q);
}

// Marks in triggered the events of the variant that this step passes and that have not fired yet.
// Bit k stands for the k-th entry of the variant's event list, not for the event's number in the
// definition. Triggered is rebuilt on each call that gets that far, while fired carries over
// between calls.
bool Q_Model::CollectEvents(int32_t a, int32_t v, float from, float position, bool wrap, Q_BitSet& triggered,
                            Q_BitSet& fired, bool& fullPose)
{
    if (!m_bEventsEnabled || a < 0 || v < 0 || !m_pDefinition)
        return false;
    const Q_AnimVariant* variant =
        m_pDefinition->GetVariant(static_cast<uint32_t>(a), static_cast<uint32_t>(v));
    if (!variant || variant->eventIndexCount == 0)
        return false;
    const uint32_t count = variant->eventIndexCount;
    // The sets only grow, so going back and forth between variants does not size them anew.
    if (triggered.bitCount < count)
        triggered.Init(count);
    if (fired.bitCount < count)
        fired.Init(count);
    triggered.ClearAll();
    bool collected = false;
    for (uint32_t k = 0; k < count; ++k) {
        if (fired.TestBit(k))
            continue;
        const Q_AnimEvent* event = m_pDefinition->GetEvent(variant->eventIndices[k]);
        if (!event || !EventTriggers(event->position, position, from, m_fSpeed, wrap))
            continue;
        triggered.SetBit(k);
        collected = true;
        // Only ever set, never cleared, so Advance can gather the answer of two calls in one flag.
        if (event->fullPose)
            fullPose = true;
    }
    return collected;
}

// The payload starts with a four-byte handler number, and the handler gets the rest: a payload of
// 12 bytes passes 8. Exactly 4 bytes are valid and pass a size of 0. An event with a shorter
// payload or an unknown handler is ignored.
void Q_Model::DispatchEvent(uint32_t event) const
{
    if (!Q_ModelEventHandlers)
        return;
    uint32_t size = 0;
    const uint8_t* payload = m_pDefinition->GetEventPayload(event, &size);
    if (!payload || size < 4)
        return;
    int32_t handler = 0;
    // Copied bytewise because the payload need not be aligned for an int32_t.
    std::memcpy(&handler, payload, 4);
    if (handler < 0 || static_cast<uint32_t>(handler) >= Q_ModelEventHandlerCount ||
        !Q_ModelEventHandlers[handler])
        return;
    Q_ModelEventHandlers[handler](payload + 4, size - 4, m_nEventContext);
}

// Sends the triggered events in list order and marks each as fired. The a and v passed in must be
// those given to CollectEvents, because the bits refer to that variant's list.
void Q_Model::FireEvents(Q_BitSet& triggered, Q_BitSet& fired, int32_t a, int32_t v)
{
    if (!m_bEventsEnabled || !m_bPositionMoved || a < 0 || v < 0)
        return;
    const Q_AnimVariant* variant =
        m_pDefinition->GetVariant(static_cast<uint32_t>(a), static_cast<uint32_t>(v));
    if (!variant || !m_pDefinition->GetEventData() || m_pDefinition->GetEventCount() == 0)
        return;
    for (uint32_t k = 0; k < variant->eventIndexCount; ++k) {
        if (!triggered.TestBit(k) || fired.TestBit(k))
            continue;
        DispatchEvent(variant->eventIndices[k]);
        fired.SetBit(k);
    }
    triggered.ClearAll();
    m_bPositionMoved = 0;
}

// Moves the model to the tick: it detects wraps, settles the variant, collects events, updates the
// animator and mesh, and then sends the events and advances the children. Events go out after the
// update, so a handler that looks at the model sees the new pose.
void Q_Model::Advance(uint32_t tick, int32_t rootOnly, int32_t force, int32_t variantRequest)
{
    m_bPositionMoved = 0;
    // Read before anything moves; wraps, events and the moved flag are all measured from this
    // position.
    m_fPreviousPosition = PrimaryPosition();
    m_nLastAdvanceTick = tick;
    const float position = PrimaryPositionAt(tick);
    // A new pass through the loop, or a forced step, lets each event fire again.
    if (PrimaryWrapped(position) || force) {
        m_FiredPrimary.ClearAll();
        m_FiredSecondary.ClearAll();
    }
    // Kept because SelectAnimation below may change both members, while the primary events still
    // belong to the old variant.
    const int32_t animation = m_nCurrentAnimation;
    const int32_t variant = m_nCurrentVariant;
    bool pending = false;
    uint32_t target = 0;
    if (m_bRepickVariants && !RepickVariant(position, variantRequest, pending, target))
        return;

    bool fullPose = false;
    // The incoming variant starts anew, so its events are looked for from 0 up to the new
    // position: playing forward and landing at 0.1 catches one at 0.05.
    const bool secondary = pending && CollectEvents(animation, static_cast<int32_t>(target), 0.0f, position,
                                                    false, m_TriggeredSecondary, m_FiredSecondary, fullPose);
    const bool primary = CollectEvents(animation, variant, m_fPreviousPosition, position, !pending,
                                       m_TriggeredPrimary, m_FiredPrimary, fullPose);

    if (m_pAnimator) {
        // Events are collected before the animator moves for this reason: one marked fullPose
        // overrides the caller's wish for the root only.
        const bool rootPose = rootOnly && !fullPose;
        if (pending)
            SelectAnimation(m_nCurrentAnimation, static_cast<int32_t>(target), tick, rootPose ? 1 : 0, 1, 0,
                            1, 1);
        else if (rootPose)
            m_pAnimator->UpdateBoth(tick);
        else
            m_pAnimator->UpdatePrimary(tick);
        m_PrimaryMotionPosition = m_pAnimator->GetPrimaryMotionPosition();
        m_PrimaryMotionRotation = m_pAnimator->GetPrimaryMotionRotation();
        m_SecondaryMotionPosition = m_pAnimator->GetSecondaryMotionPosition();
        m_SecondaryMotionRotation = m_pAnimator->GetSecondaryMotionRotation();
    }
    if (m_pMesh)
        m_pMesh->Advance(tick);
    if (PrimaryPosition() != m_fPreviousPosition || force)
        m_bPositionMoved = 1;

    if (primary)
        FireEvents(m_TriggeredPrimary, m_FiredPrimary, animation, variant);
    if (secondary)
        FireEvents(m_TriggeredSecondary, m_FiredSecondary, m_nCurrentAnimation, m_nCurrentVariant);

    // Asked after any variant change, so the new child set already applies. The children are asked
    // to take this model's variant and are not forced.
    for (uint32_t i = 0; i < m_nChildCount; ++i)
        if (ChildTakesPart(i))
            m_pChildren[i].Advance(tick, rootOnly, 0, m_nCurrentVariant);
    // The incoming variant is now the current one, so what it has already sent is carried over and
    // not sent again on the next step.
    if (pending)
        m_FiredPrimary.Copy(m_FiredSecondary);
}

// Jumps to a position between 0 and 1 instead of playing to it. Children are moved as well,
// whether shown or not, except independent ones when skipIndependent is set.
void Q_Model::SetAnimationPosition(float position, int32_t evaluateRoot, int32_t skipIndependent,
                                   int32_t fire)
{
    position = std::clamp(position, 0.0f, 1.0f);
    if (!m_pDefinition)
        return;
    // Taken before the clocks are set, because the events below are those between the old and the
    // new position.
    m_fPreviousPosition = PrimaryPosition();
    if (m_pAnimator)
        m_pAnimator->SetPosition(position, evaluateRoot);
    if (m_pMesh) {
        m_pMesh->GetFirstClock().SetPosition(position, 1);
        m_pMesh->GetSecondClock().SetPosition(position, 1);
    }
    for (uint32_t i = 0; i < m_nChildCount; ++i) {
        const Q_ChildModelRef* record = GetChildRecord(i);
        if (skipIndependent && record->independent)
            continue;
        m_pChildren[i].SetAnimationPosition(position, 0, 1, 1);
    }
    if (!fire || !m_bEventsEnabled || m_nCurrentAnimation < 0 || m_nCurrentVariant < 0 ||
        !m_pDefinition->GetEventData())
        return;
    const Q_AnimVariant* variant = m_pDefinition->GetVariant(static_cast<uint32_t>(m_nCurrentAnimation),
                                                             static_cast<uint32_t>(m_nCurrentVariant));
    if (!variant)
        return;
    // The fired bits are neither read nor set here, so moving back and forth over an event sends
    // it each time. Wrap is on: with forward speed, a jump from 0.8 to 0.2 counts as passing the
    // end and sends events at 0.9 and 0.1, but not one at 0.5.
    for (uint32_t k = 0; k < variant->eventIndexCount; ++k) {
        const Q_AnimEvent* event = m_pDefinition->GetEvent(variant->eventIndices[k]);
        if (event && EventTriggers(event->position, position, m_fPreviousPosition, m_fSpeed, true))
            DispatchEvent(variant->eventIndices[k]);
    }
}
