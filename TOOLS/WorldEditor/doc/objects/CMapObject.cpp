/*
 * Implements one placed thing of the map: its creation from a type, its boxes for picking and
 * culling, and its drawing with shadows, decals and particle effects. Create needs the type and
 * category set beforehand, because the category decides how the object is built and drawn. Objects
 * of one type share a model, so Draw poses and colours it afresh for each object and then puts the
 * ambient colour back. What is derived from a type is kept in the document's type facts, when it
 * has them, for the next object of that type.
 */
#include "CMapObject.h"

#include "CObjectType.h"
#include "WedColumnLookups.h"
#include "WedDoc.h"
#include "WedStrings.h"
#include "WedTableQuery.h"
#include "WedTypeFacts.h"

#include "Q_Material.h"
#include "Q_MaterialMgr.h"
#include "Q_Matrix4.h"
#include "Q_Model.h"
#include "Q_ParticleSystem.h"
#include "Q_RUTAxis.h"
#include "Q_RUTSphere.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"
#include "Q_TextureMgr.h"
#include "Win32Time.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr int32_t kTeamColorCount = 8;
// LoadTeamMask indexes the per-colour arrays of the type facts with a colour below this count, so
// the two counts have to agree.
static_assert(kTeamColorCount == WedTypeFacts::kTeamColorCount);

// Bone flags that mark the corners of a building's ground decal.
constexpr uint32_t kDecalCornerA = 0x2;
constexpr uint32_t kDecalCornerB = 0x1;

// The four clan remaps units and buildings without a team mask recolour.
struct ClanRemaps {
    static constexpr uint32_t kCount = 4;
    // The slot number ties the three arrays together: name n comes from the clan column numbered n
    // + 1, texture and material n from material type 204 + n.
    Q_String names[kCount];
    Q_TextureHandle textures[kCount] = {};
    Q_MaterialHandle materials[kCount] = {};
};

ClanRemaps& Remaps()
{
    // One set serves the whole process, not one per document, so loading the remaps for another
    // document replaces these.
    static ClanRemaps remaps;
    return remaps;
}

Q_Vec3 Add(const Q_Vec3& a, const Q_Vec3& b)
{
    return Q_Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

bool HasScale(int32_t category)
{
    // Buildings and units ignore m_vScale. The object matrix, the world box and the visibility
    // test all ask here, so they agree on who is scaled.
    return category == CMapObject::kEffect || category == CMapObject::kObject ||
           category == CMapObject::kStaticObject;
}

// The first row of the table whose key column (read as a signed decimal)
// equals the key gives the value column; empty when the table, a column or the
// row is missing.
Q_String LookUpColumn(CWedDoc& doc, const char* tableName, const char* keyColumn, const char* valueColumn,
                      int32_t key, bool unsignedKey = false)
{
    if (doc.m_pColumnLookups)
        return doc.m_pColumnLookups->LookUp(tableName, keyColumn, valueColumn, key, unsignedKey);
    return Wed_LookUpColumn(doc.m_DataTables, tableName, keyColumn, valueColumn, key, unsignedKey);
}

// The decal of the building type for the tile set's style: 1 mountains,
// 2 swamp, anything else the normal one.
const Q_String* BuildingDecalName(const CWedDoc& doc, const Q_String& typeName, int32_t style)
{
    for (uint32_t i = 0; i < doc.m_BuildingDecals.count; ++i) {
        const CBuildingDecalEntry& entry = doc.m_BuildingDecals[i];
        if (!Wed_SameKey(entry.strBuildingType, typeName))
            continue;
        // The style is not the slot number: style 1 takes slot 2, style 2 takes slot 3, and any
        // other, say 0 or 7, takes slot 1. Slot 0 is not used here.
        const uint32_t which = style == 1 ? 2 : style == 2 ? 3 : 1;
        return &entry.strDecals[which];
    }
    return nullptr;
}

// The memory of objects that went, for the next ones: a list through the
// blocks themselves (poisoned while kept, in a build that checks addresses).
struct KeptMemory {
    KeptMemory* next;
};
// Each thread keeps the blocks of the objects it deleted, for the objects it
// makes next (the user-interface thread makes and deletes them all): no lock,
// where a lock's locked instruction was most of an object's allocation.  The
// blocks go back to the heap as the thread ends (objects deleted after that,
// as a process ends, go straight back).
void Poison(void* memory, bool poisoned);
// A plain bool has no destructor, so it can still be read after t_kept has been destroyed. The
// allocation functions test it before they touch t_kept.
thread_local bool t_keptGone = false;
struct KeptBlocks {
    KeptMemory* head = nullptr;
    uint32_t count = 0;
    ~KeptBlocks()
    {
        t_keptGone = true;
        while (KeptMemory* kept = head) {
            // The link lies inside the block, so it is read before the block is freed, and the
            // poisoned rest is opened again before the heap gets it.
            head = kept->next;
            Poison(kept, false);
            ::operator delete(kept);
        }
        count = 0;
    }
};
thread_local KeptBlocks t_kept;

void Poison([[maybe_unused]] void* memory, [[maybe_unused]] bool poisoned)
{
#if defined(__SANITIZE_ADDRESS__)
    // The first bytes stay accessible because they hold the link to the next kept block. Only the
    // remainder of the object is closed while the block waits.
    char* rest = static_cast<char*>(memory) + sizeof(KeptMemory);
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(rest, sizeof(CMapObject) - sizeof(KeptMemory));
    else
        ASAN_UNPOISON_MEMORY_REGION(rest, sizeof(CMapObject) - sizeof(KeptMemory));
#endif
}

} // namespace

void* CMapObject::operator new(std::size_t size)
{
    // Kept blocks have exactly the size of this class. A derived class of another size goes to the
    // heap, as does a request made after this thread's list was destroyed.
    if (size == sizeof(CMapObject) && !t_keptGone) {
        KeptBlocks& kept = t_kept;
        if (KeptMemory* block = kept.head) {
            kept.head = block->next;
            --kept.count;
            Poison(block, false);
            // The next block is asked for while this object is made (an
            // unbake makes them one after another): its lines are fetched
            // now instead of as its constructor writes them.
            if (const char* next = reinterpret_cast<const char*>(kept.head))
                for (size_t line = 0; line < sizeof(CMapObject); line += 64)
                    __builtin_prefetch(next + line, 1);
            return block;
        }
    }
    return ::operator new(size);
}

void CMapObject::operator delete(void* memory, std::size_t size)
{
    if (!memory)
        return;
    if (size == sizeof(CMapObject) && !t_keptGone) {
        KeptBlocks& kept = t_kept;
        // The list is capped per thread, and blocks beyond the cap go to the heap. The block
        // deleted last is reused first, and an object deleted on another thread joins that
        // thread's list, which is harmless to the count here.
        if (kept.count < kKeptMemories) {
            auto* block = static_cast<KeptMemory*>(memory);
            block->next = kept.head;
            kept.head = block;
            ++kept.count;
            Poison(block, true);
            return;
        }
    }
    ::operator delete(memory);
}

uint32_t CMapObject::KeptMemories()
{
    return t_keptGone ? 0 : t_kept.count;
}

CMapObject::CMapObject() = default;

CMapObject::~CMapObject()
{
    // Gives the effect's instance or held place back, since the pool knows a running effect by the
    // address of m_pEffect. This goes through m_pDoc, so the document's effect catalogue must
    // outlive its objects.
    Reset();
}

// Clears the id, name, type, effect, placement and decal plan, but leaves the document, category,
// player, fire and health as they are. ReleaseEffect relies on m_pDoc still being set.
void CMapObject::Reset()
{
    m_nId = 0;
    m_strName.Clear();
    m_pModel = nullptr;
    m_nTypeIndex = -1;
    ReleaseEffect();
    m_vPosition = Q_Vec3();
    m_qOrientation.SetIdentity();
    m_vScale = Q_Vec3(1.0f, 1.0f, 1.0f);
    m_fRootHeight = 0.0f;
    m_fShadowSize = 0.0f;
    m_bVisible = 0;
    m_bSelected = 0;
    m_nAlphaBlend = 0;
    m_hModelTexture = nullptr;
    m_hTeamTexture = nullptr;
    m_Decal.Release();
    m_fDecalRadius = 0.0f;
    m_fDecalLift = 0.0f;
}

// --- type and creation ---

void CMapObject::SetType(CWedDoc& doc, int32_t typeIndex)
{
    m_pDoc = &doc;
    // An index outside the type list is stored as -1: with 10 types, 9 is kept and 10 becomes -1,
    // after which GetType gives null.
    m_nTypeIndex = typeIndex >= 0 && uint32_t(typeIndex) < doc.m_ObjectTypes.GetCount() ? typeIndex : -1;
}

const CObjectType* CMapObject::GetType() const
{
    // The range is tested again on each call, so an index left over from a longer type list gives
    // null instead of reading past the end.
    if (!m_pDoc || m_nTypeIndex < 0 || uint32_t(m_nTypeIndex) >= m_pDoc->m_ObjectTypes.GetCount())
        return nullptr;
    return &m_pDoc->m_ObjectTypes[uint32_t(m_nTypeIndex)];
}

void CMapObject::SetCategoryFromType()
{
    const CObjectType* type = GetType();
    m_nCategory = kNone;
    if (!type)
        return;
    WedTypeFacts::Facts* facts = m_pDoc->m_pTypeFacts ? m_pDoc->m_pTypeFacts->Of(m_nTypeIndex) : nullptr;
    if (facts && facts->hasCategory) {
        m_nCategory = facts->category;
        return;
    }
    static const struct {
        Q_String name;
        int32_t category;
    } kCategories[] = {{Q_String("Buildings"), kBuilding},
                       {Q_String("Units"), kUnit},
                       {Q_String("Effects"), kEffect},
                       {Q_String("Static Objects"), kStaticObject},
                       {Q_String("Objects"), kObject}};
    for (const auto& c : kCategories)
        if (Wed_SameKey(type->m_strCategoryName, c.name))
            m_nCategory = c.category;
    // A name that matched nothing is noted as kNone too, so the next object of this type skips the
    // string comparisons either way.
    if (facts) {
        facts->hasCategory = true;
        facts->category = m_nCategory;
    }
}

bool CMapObject::Create(CWedDoc& doc)
{
    m_pDoc = &doc;
    const CObjectType* type = GetType();
    if (!type)
        return false;
    // The id is taken before the model is looked up, so a creation that fails further down has
    // still asked for one.
    m_nId = doc.TakeNextId();
    // A model type of -1 marks types without a model: effects and the forest alert. Any other such
    // type fails in CreateModelless.
    if (type->m_nModelType == -1)
        return CreateModelless(doc);

    Q_Model* model = doc.m_pTypeFacts ? doc.m_pTypeFacts->Of(m_nTypeIndex)->model : nullptr;
    if (!model) {
        // Only a model that was found is noted in the facts. After a miss, the next object of the
        // type asks the catalogue again.
        model = doc.m_ModelCatalog.GetModel(type->m_nModelType);
        if (model && doc.m_pTypeFacts)
            doc.m_pTypeFacts->Of(m_nTypeIndex)->model = model;
    }
    if (!model || !model->GetDefinition())
        return false;
    m_pModel = model;
    m_nAlphaBlend = GetAlphaBlend(doc);
    m_vScale = Q_Vec3(1.0f, 1.0f, 1.0f);
    m_fRootHeight = model->GetRootHeight();
    // A box that follows no bone is the same for every object of the model.
    if (const Q_OBBox* fixed = doc.m_pTypeFacts ? doc.m_pTypeFacts->FixedBox(model) : nullptr) {
        m_ModelBox = *fixed;
    } else {
        // A box that follows a bone depends on the pose at the time of asking, so it is used for
        // this object but not noted for the others.
        Q_BoneBox box;
        model->GetBoundingBox(0, 0, box);
        m_ModelBox = box.box;
        if (doc.m_pTypeFacts && !box.FollowsBone())
            doc.m_pTypeFacts->NoteFixedBox(model, m_ModelBox);
    }

    // This only warns. Creation carries on, and the object is placed without textures.
    if (model->GetTextureResourceCount() == 0) {
        Q_String definition;
        model->GetDefinitionName(definition);
        std::string text(Wed_GetString(IDS_MODEL_NO_TEXTURES));
        text += type->m_strObjectName.GetAnsi();
        text += ", ";
        text += type->m_strCategoryName.GetAnsi();
        text += ", ";
        text += definition.GetAnsi();
        doc.ShowMessageText(text, WedButtons::kOK, WedIcon::kNone, IDS_MODEL_NO_TEXTURES);
    }

    m_hModelTexture = model->GetTexture();
    // Uses the model and category set by now and the player's colour of this moment. SetPlayer
    // does not load the mask texture again, so a later change of player needs another call to
    // LoadTeamMask.
    LoadTeamMask(doc);

    switch (m_nCategory) {
    case kBuilding:
        PlanDecal(kBuildingDecalRadius, Q_TerrainDecal::kDefaultHeightOffset);
        if (PoseRepeats(doc, *model))
            break;
        model->PlayAnimation(kBuildingAnimation, 0, 0, 1);
        model->SetAnimationPosition(0.0f, 0, 1, 1);
        model->Advance(0, 0, 0, -1);
        model->UpdatePose(0, Q_Matrix4());
        break;
    case kObject:
        if (HasShadowDecal())
            PlanDecal(kShadowDecalRadius, kShadowDecalLift);
        break;
    case kUnit: {
        PlanDecal(kShadowDecalRadius, kShadowDecalLift);
        TakeShadowSize(doc, *type);
        if (PoseRepeats(doc, *model))
            break;
        // Whatever tick the animation starts from, the two calls after it put the pose at tick 0.
        // Every unit of the model therefore ends in the same pose, which is what lets PoseRepeats
        // skip the sequence.
        model->PlayAnimation(kUnitAnimation, Win32_TimeGetTime(), 0, 1);
        model->Advance(0, 0, 0, -1);
        model->UpdatePose(0, Q_Matrix4());
        break;
    }
    default:
        break;
    }
    return true;
}

bool CMapObject::PoseRepeats(CWedDoc& doc, const Q_Model& model) const
{
    // The pose of the category, which plays its animation from a moment that
    // the following steps put back to tick 0.
    return doc.m_pTypeFacts && doc.m_pTypeFacts->PoseRepeats(&model, m_nCategory) && !Q_ModelEventHandlers &&
           !model.MayDrawVariants();
}

void CMapObject::TakeShadowSize(CWedDoc& doc, const CObjectType& type)
{
    WedTypeFacts::Facts* facts = doc.m_pTypeFacts ? doc.m_pTypeFacts->Of(m_nTypeIndex) : nullptr;
    if (!facts || !facts->hasShadowSize) {
        bool listed = false;
        float size = 0.0f;
        // The first entry with the type's name wins. A unit that is not listed keeps the
        // m_fShadowSize it already had, which is 0 after a Reset.
        for (uint32_t i = 0; i < doc.m_UnitShadows.count; ++i)
            if (Wed_SameKey(doc.m_UnitShadows[i].strUnitType, type.m_strTypeName)) {
                size = doc.m_UnitShadows[i].fShadowSize;
                listed = true;
                break;
            }
        if (!facts) {
            if (listed)
                m_fShadowSize = size;
            return;
        }
        // shadowListed keeps "not in the list" apart from a listed size of 0, and it records the
        // miss so that the list is not searched again for this type.
        facts->hasShadowSize = true;
        facts->shadowListed = listed;
        facts->shadowSize = size;
    }
    if (facts->shadowListed)
        m_fShadowSize = facts->shadowSize;
}

void CMapObject::PlanDecal(float radius, float lift)
{
    // Decal makes its arrays only while there is no vertex capacity, so the old decal has to go
    // before a new radius and lift can take effect.
    m_Decal.Release();
    m_fDecalRadius = radius;
    m_fDecalLift = lift;
}

Q_TerrainDecal* CMapObject::Decal()
{
    // The arrays of the decal are made for its first draw: most placed
    // things of a large level are never drawn near enough, or not at all.
    if (!m_Decal.m_nVertexCapacity) {
        // A radius of 0 means that no decal was planned, as after Reset, and callers then get
        // null. Written this way round, the test refuses NaN as well.
        if (!(m_fDecalRadius > 0.0f))
            return nullptr;
        m_Decal.Create(0, m_fDecalRadius, 0);
        m_Decal.SetHeightOffset(m_fDecalLift);
        m_Decal.SetColor(Q_Color(0.0f, 0.0f, 0.0f, 0.8f));
    }
    return &m_Decal;
}

bool CMapObject::CreateModelless(CWedDoc& doc)
{
    if (m_nCategory == kEffect)
        return CreateEffect(doc);
    if (m_nCategory == kObject)
        return CreateForestAlert();
    return false;
}

bool CMapObject::CreateEffect(CWedDoc& doc)
{
    m_pDoc = &doc;
    if (!RestoreEffect(doc))
        return false;
    m_vScale = Q_Vec3(1.0f, 1.0f, 1.0f);
    m_fRootHeight = 0.0f;
    m_ModelBox.Clear();
    // An effect has no model to take a box from, so it gets one that is one unit wide on each
    // axis, which picking and the visibility test then use.
    m_ModelBox.halfExtents = Q_Vec3(0.5f, 0.5f, 0.5f);
    return true;
}

bool CMapObject::RestoreEffect(CWedDoc& doc)
{
    // Nothing happens while the effect runs or its place is still held, so this can be called
    // again at any time to regain a place that the pool has taken back.
    if (HasEffect())
        return true;
    const CObjectType* type = GetType();
    if (!type || m_nCategory != kEffect)
        return false;
    const uint32_t tick = Win32_TimeGetTime();
    if (!doc.m_EffectCatalog.HoldEffect(type->m_nTypeValue, m_EffectHold))
        return false;
    // What the instance takes from its template when it is made.
    m_qEffectOrientation = Q_ParticleSystem::FromHandle(m_EffectHold.handle)->orientation;
    // StartedEffect starts the instance with this tick. An effect placed at tick 1000 and first
    // drawn at tick 6000 is still started as of 1000.
    m_nEffectStartTick = tick;
    m_nAnimTick = tick;
    return true;
}

bool CMapObject::HasEffect() const
{
    // A filled m_EffectHold is not proof enough, because the pool can have dropped the place
    // since. The pool itself is asked whether the hold still counts.
    return m_pEffect || (m_pDoc && m_pDoc->m_EffectCatalog.GetEffectPool().IsHeld(m_EffectHold));
}

Q_ParticleSystem* CMapObject::StartedEffect()
{
    // The address of m_pEffect becomes the owner slot through which the pool later writes null, so
    // the object must stay where it is in memory while its effect runs. When the start fails, the
    // result is null and the caller draws nothing.
    if (!m_pEffect && m_EffectHold.handle && m_pDoc)
        m_pDoc->m_EffectCatalog.StartHeldEffect(m_EffectHold, &m_pEffect, m_nEffectStartTick);
    return m_pEffect;
}

void CMapObject::ReleaseEffect()
{
    // The pool writes null into m_pEffect as it takes the instance back.
    if (m_pDoc) {
        if (m_pEffect)
            m_pDoc->m_EffectCatalog.ReleaseEffect(m_pEffect);
        // Dropping an empty hold does nothing, so objects that never were effects can pass through
        // here too.
        m_pDoc->m_EffectCatalog.DropHeldEffect(m_EffectHold);
    }
    m_pEffect = nullptr;
    m_EffectHold = Q_EffectHold{};
}

bool CMapObject::CreateForestAlert()
{
    const CObjectType* type = GetType();
    if (!type || !Wed_SameKey(type->m_strTypeName, Q_String("OBJECT_FOREST_ALERT")))
        return false;
    m_vScale = Q_Vec3(1.0f, 1.0f, 1.0f);
    m_fRootHeight = 0.0f;
    m_ModelBox.Clear();
    // Half extents of 1 enclose the wire sphere of radius 1 that Draw shows in place of a model.
    m_ModelBox.halfExtents = Q_Vec3(1.0f, 1.0f, 1.0f);
    m_nForestAlertType = 0;
    m_bForestAlert = 1;
    return true;
}

// --- queries ---

bool CMapObject::HasShadowDecal() const
{
    // These are type values, not indices into the type list, and the -1 of an object without a
    // type matches none of them. Create plans a decal by the same test that DrawShadow uses to
    // draw it.
    const int32_t type = GetTypeId();
    return type == 41 || type == 42 || type == 49;
}

bool CMapObject::IsHorse() const
{
    const int32_t type = GetTypeId();
    return type == 79 || type == 81;
}

float CMapObject::GetYaw() const
{
    // Takes the object's y axis, flattened into the XY plane, and measures its angle from world
    // +y. An axis along +y gives 0, along +x gives -pi/2 and along -x gives +pi/2, since acos
    // yields only the size and the sign comes from ax. A vertical y axis has length 0, skips the
    // division and ends at -pi/2.
    const Q_Matrix4 rotation(GetWorldPosition(), m_qOrientation);
    Q_Vec3 x, y, z;
    rotation.GetAxes(x, y, z);
    float ax = y.x, ay = y.y;
    const float length = std::sqrt(ax * ax + ay * ay);
    if (length > 0.0f) {
        ax /= length;
        ay /= length;
    }
    // Rounding can take the normalised component past 1; acos would give NaN.
    const float yaw = std::acos(std::clamp(ay, -1.0f, 1.0f));
    return ax >= 0.0f ? -yaw : yaw;
}

Q_Vec3 CMapObject::GetWorldPosition() const
{
    // The height counts only for objects that are not kept on the ground: z 10 with a height of 3
    // gives 13, or plain 10 when m_bAlwaysOnGround is set.
    Q_Vec3 position = m_vPosition;
    if (!m_bAlwaysOnGround)
        position.z += m_fHeightAboveGround;
    return position;
}

void CMapObject::SetPlayer(int32_t player)
{
    // A value out of range becomes 0 and is not clamped to the nearest end, so kMaxPlayer + 1
    // gives player 0. SetFire follows the same rule.
    m_nPlayer = player >= 0 && player <= kMaxPlayer ? player : 0;
}

void CMapObject::SetFire(int32_t fire)
{
    m_nFire = fire >= 0 && fire <= kMaxFire ? fire : 0;
}

void CMapObject::SetHealth(int32_t health)
{
    // Unlike player and fire, a bad health falls back to the maximum: -5 gives kMaxHealth, not 0.
    m_nHealth = health >= 0 && health <= kMaxHealth ? health : kMaxHealth;
}

void CMapObject::GetCategoryName(Q_String& out) const
{
    // Without a type the caller's string keeps its old text, so it should come in empty.
    // GetObjectName and GetTypeName behave the same way.
    if (const CObjectType* type = GetType())
        out = type->m_strCategoryName;
}

void CMapObject::GetObjectName(Q_String& out) const
{
    if (const CObjectType* type = GetType())
        out = type->m_strObjectName;
}

void CMapObject::GetTypeName(Q_String& out) const
{
    if (const CObjectType* type = GetType())
        out = type->m_strTypeName;
}

int32_t CMapObject::GetTypeId() const
{
    const CObjectType* type = GetType();
    return type ? type->m_nTypeValue : -1;
}

uint32_t CMapObject::GetAlphaBlend(CWedDoc& doc) const
{
    const CObjectType* type = GetType();
    if (!type)
        return 0;
    WedTypeFacts::Facts* facts = doc.m_pTypeFacts ? doc.m_pTypeFacts->Of(m_nTypeIndex) : nullptr;
    if (facts && facts->hasAlphaBlend)
        return facts->alphaBlend;
    // The last argument has the key column read as unsigned, the way Wed_ReadTypeFileEntries reads
    // a "Type" column. A missing row or an empty cell gives 0, and that result is noted as well.
    const Q_String text = LookUpColumn(doc, "Data_Models", "Type", "AlphaBlend", type->m_nModelType, true);
    const uint32_t blend = text.IsEmpty() ? 0 : text.ToUInt();
    if (facts) {
        facts->hasAlphaBlend = true;
        facts->alphaBlend = blend;
    }
    return blend;
}

void CMapObject::SetAnimationTime(uint32_t tick)
{
    // An object out of view keeps its old tick, so UpdateVisibility has to run first. Models other
    // than units never move on from the tick they have.
    if (m_bVisible && ((m_nCategory == kUnit && m_pModel) || HasEffect()))
        m_nAnimTick = tick;
}

int32_t CMapObject::TeamColorOfPlayer() const
{
    // The result is always between 0 and kTeamColorCount - 1, whatever the player or the document
    // holds, so callers use it as an array index without a test of their own. A stored colour of
    // 8, for example, comes out as 0.
    if (!m_pDoc || m_nPlayer < 0 || uint32_t(m_nPlayer) >= CWedDoc::kPlayerCount)
        return 0;
    const int32_t colour = m_pDoc->m_Players[m_nPlayer].m_nTeamColor;
    return colour >= 0 && colour < kTeamColorCount ? colour : 0;
}

// --- geometry ---

void CMapObject::GetObjectMatrix(Q_Matrix4& out) const
{
    out = Q_Matrix4(m_qOrientation);
    if (HasScale(m_nCategory)) {
        Q_Matrix4 scale;
        scale.m[0] = m_vScale.x;
        scale.m[5] = m_vScale.y;
        scale.m[10] = m_vScale.z;
        out.PreMultiply(scale);
    }
    // The translation is set last, so neither the scale nor the rotation moves the object from its
    // position.
    out.SetTranslation(GetWorldPosition());
}

void CMapObject::GetWorldBox(Q_OBBox& out) const
{
    out = m_ModelBox;
    if (HasScale(m_nCategory))
        out.Scale(m_vScale);
    out.centre = Add(out.centre, GetWorldPosition());
    out.rotation *= m_qOrientation;
}

void CMapObject::GetWorldBox(Q_Vec3& min, Q_Vec3& max) const
{
    Q_OBBox box;
    GetWorldBox(box);
    box.GetMinMax(min, max);
}

void CMapObject::GetPickBox(Q_OBBox& out) const
{
    // Buildings get one extra unit on each side in x and y, while their height stays as it is:
    // half extents of 3 become 4, which widens the box from 6 to 8. Both picking and the overlap
    // test work with this larger box.
    if (m_nCategory != kBuilding) {
        GetWorldBox(out);
        return;
    }
    out = m_ModelBox;
    out.halfExtents.x += 1.0f;
    out.halfExtents.y += 1.0f;
    out.centre = Add(out.centre, GetWorldPosition());
    out.rotation *= m_qOrientation;
}

uint32_t CMapObject::UpdateVisibility()
{
    Q_OBBox box = m_ModelBox;
    if (HasScale(m_nCategory))
        box.Scale(m_vScale);
    const Q_Vec3 centre = Add(GetWorldPosition(), m_ModelBox.centre);
    // Twice the half diagonal leaves a margin around the box: half extents of 1, 2 and 2 have
    // length 3 and give a radius of 6. The stored answer steers the draw methods and
    // SetAnimationTime, so it must be renewed before them whenever the view or the object moves.
    const float radius = 2.0f * box.halfExtents.Length();
    m_bVisible = Rasterizer_ClassifySphere(centre, radius, nullptr) ? 1 : 0;
    return m_bVisible;
}

bool CMapObject::Pick(const Q_Vec3& origin, const Q_Vec3& direction) const
{
    Q_OBBox box;
    GetPickBox(box);
    return box.IntersectRay(origin, direction, nullptr) != 0;
}

bool CMapObject::IntersectsBox(const Q_OBBox& other) const
{
    Q_OBBox box;
    GetPickBox(box);
    return other.OverlapsXY(box) != 0;
}

// --- drawing ---

void CMapObject::Draw(CWedDoc& doc)
{
    if (!m_bVisible)
        return;
    Q_Matrix4 matrix;
    GetObjectMatrix(matrix);

    if (m_pModel) {
        // The material belongs to the shared model and still carries the textures of the object
        // drawn before, so they are set again for each object.
        if (m_nCategory == kBuilding || m_nCategory == kUnit)
            ApplyTeamColors(doc);
        Q_Material* material = m_pModel->GetMaterial();
        // The ambient values are saved here and put back after drawing. Otherwise the colour of a
        // selected object would spread to the other objects that use this material.
        const uint32_t savedSource = material ? material->ambientSource : 0;
        const Q_Color savedAmbient = material ? material->ambient : Q_Color();
        if (material && (m_bSelected || m_bHighlighted)) {
            material->ambientSource = 0;
            material->ambient =
                m_bSelected ? Q_Color(0.0f, 1.0f, 1.0f, 1.0f) : Q_Color(0.0f, 1.0f, 0.0f, 1.0f);
            material->changed = 1;
        }
        // The shared model shows this object's moment of its animation.
        m_pModel->Advance(m_nAnimTick, 0, 0, -1);
        m_pModel->UpdatePose(m_nAnimTick, matrix);
        doc.EnableLightsForObject(*this);
        m_pModel->Draw(matrix);
        if (material) {
            material->ambientSource = savedSource;
            material->ambient = savedAmbient;
            material->changed = 1;
        }
        return;
    }

    // Reached by the forest alert, which never has an effect, and by an effect whose place in the
    // pool is gone. The wire sphere keeps such objects visible and selectable on the map.
    if (!HasEffect()) {
        Rasterizer_SetWorld(matrix);
        Q_RUTDrawWireSphere(1.0f, kCyan, 5, 4);
        if (m_bSelected)
            Q_RUTDrawWireSphere(1.0f, kWhite, 5, 4);
        else if (m_bHighlighted)
            Q_RUTDrawWireSphere(1.0f, kGreen, 5, 4);
        return;
    }

    // With effects switched off the selection marks are left out too, and a held effect stays
    // unstarted.
    if (!doc.m_bShowEffects)
        return;
    if (m_bSelected || m_bHighlighted) {
        Rasterizer_SetWorld(matrix);
        Q_RUTDrawWireSphere(0.5f, m_bSelected ? kWhite : kGreen, 5, 4);
        Q_RUTDrawAxis(1.0f, 1.0f);
    }
    // The first draw that gets this far turns the held place into a running instance.
    Q_ParticleSystem* effect = StartedEffect();
    if (!effect)
        return;
    // Particles take a single scale, so only x counts. A value of 0 or less leaves the scale the
    // instance already has.
    if (m_vScale.x > 0.0f)
        effect->scale = m_vScale.x;
    effect->SetPosition(GetWorldPosition());
    // Starts from the template's stored orientation each time. Multiplying onto the instance's
    // current one would add the object's rotation again with every frame.
    Q_Quaternion orientation = m_qEffectOrientation;
    orientation *= m_qOrientation;
    effect->SetOrientation(orientation);
    const Q_Matrix4 view = Rasterizer_ViewMatrix;
    effect->Update(Rasterizer_CurrentLookAt, view, m_nAnimTick);
}

void CMapObject::DrawBox()
{
    if (!m_bVisible || !m_pModel)
        return;
    Q_OBBox box = m_ModelBox;
    if (m_nCategory == kObject || m_nCategory == kStaticObject)
        box.Scale(m_vScale);
    Q_Matrix4 matrix;
    GetObjectMatrix(matrix);
    box.Transform(matrix);
    // An invalid placement outranks selection, and selection outranks highlighting. An object in
    // none of these states gets no box.
    if (!m_bPlacementValid)
        box.Draw(Q_Color(1.0f, 0.0f, 0.0f, 1.0f));
    else if (m_bSelected)
        box.Draw(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
    else if (m_bHighlighted)
        box.Draw(Q_Color(0.0f, 1.0f, 0.0f, 1.0f));
}

void CMapObject::DrawShadow(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    // Buildings are left out because DrawBuildingDecal uses their decal for the ground texture
    // instead.
    if (!m_bVisible || !m_pModel || !terrain || (m_nCategory != kObject && m_nCategory != kUnit))
        return;
    Q_OBBox box = m_ModelBox;
    if (m_nCategory == kObject)
        box.Scale(m_vScale);
    Q_Matrix4 matrix;
    GetObjectMatrix(matrix);
    box.Transform(matrix);
    Q_TerrainDecal* decal = Decal();
    if (!decal)
        return;
    decal->SetColor(Q_Color(0.0f, 0.0f, 0.0f, 1.0f));

    float width = 0.0f, height = 0.0f, angle = 0.0f;
    // Only horses have a shadow with a direction, turned by their yaw. Other units use the size
    // from the unit shadow list, and the listed objects half the height of their model box, both
    // at angle 0.
    if (m_nCategory == kUnit && IsHorse()) {
        decal->SetMaterial(Q_HandleToObject(doc.m_hHorseShadowMaterial));
        width = height = kHorseShadowSize;
        angle = GetYaw();
    } else if (m_nCategory == kUnit) {
        decal->SetMaterial(Q_HandleToObject(doc.m_hShadowMaterial));
        width = height = m_fShadowSize;
    } else if (HasShadowDecal()) {
        decal->SetMaterial(Q_HandleToObject(doc.m_hShadowMaterial));
        width = height = m_ModelBox.halfExtents.z;
    } else {
        return;
    }
    decal->Build(*terrain, box.centre.x, box.centre.y, width, height, angle);
    decal->Draw();
}

const Q_String* CMapObject::GetBuildingDecalName(const CWedDoc& doc) const
{
    const Q_Terrain* terrain = doc.GetTerrain();
    const CObjectType* type = GetType();
    if (!terrain || !type)
        return nullptr;
    // The terrain keeps the class its tile set was made for: 1 mountains,
    // 2 swamp, any other the normal ground.
    return BuildingDecalName(doc, type->m_strTypeName, terrain->m_nTerrainClass);
}

void CMapObject::DrawBuildingDecal(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    const CObjectType* type = GetType();
    if (!m_bVisible || m_nCategory != kBuilding || !m_pModel || !terrain || !type)
        return;
    const Q_String* name = GetBuildingDecalName(doc);
    if (!name || name->IsEmpty())
        return;

    // Runs on the first draw and again whenever the handle no longer resolves to a material. The
    // material is named after the decal file without its extension.
    if (!Q_HandleToObject(m_hDecalMaterial)) {
        Q_String materialName = *name;
        materialName.StripExtension();
        m_hDecalMaterial = Q_MaterialMgr::GetMaterial(materialName, nullptr, 0);
        Q_Material* material = Q_HandleToObject(m_hDecalMaterial);
        if (!material)
            return;
        m_hDecalTexture = Q_TextureMgr::LoadTexture(*name, 0);
        if (!m_hDecalTexture)
            return;
        material->SetSingleTexture(m_hDecalTexture);
    }

    // The two flagged bones are opposite corners of the decal. If several bones carry the same
    // flag the last one wins, and without both corners nothing is drawn.
    int32_t boneA = -1, boneB = -1;
    for (uint32_t bone = 0; bone < m_pModel->GetBoneCount(); ++bone) {
        const uint32_t flags = m_pModel->GetBoneFlags(bone);
        if (flags & kDecalCornerA)
            boneA = int32_t(bone);
        if (flags & kDecalCornerB)
            boneB = int32_t(bone);
    }
    if (boneA < 0 || boneB < 0)
        return;
    Q_Vec3 a, b;
    m_pModel->GetBonePosition(uint32_t(boneA), a);
    m_pModel->GetBonePosition(uint32_t(boneB), b);
    // The corners are in the model's own space. With a at (-3, -2) and b at (3, 2) the middle is
    // the origin and the decal measures 6 by 4. The middle is then rotated and moved with the
    // building, and since Build takes only x and y, the height above ground plays no part.
    const Q_Vec3 middle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    Q_Vec3 centre = middle;
    centre.Transform(Q_Matrix4(m_qOrientation));
    centre = Add(centre, m_vPosition);
    Q_TerrainDecal* decal = Decal();
    if (!decal)
        return;
    decal->SetMaterial(Q_HandleToObject(m_hDecalMaterial));
    // Decal makes its colour black for shadows, so white is set here to let the texture show its
    // own colours.
    decal->SetColor(Q_Color(1.0f, 1.0f, 1.0f, 1.0f));
    decal->Build(*terrain, centre.x, centre.y, std::fabs(a.x - b.x), std::fabs(a.y - b.y), GetYaw());
    decal->Draw();
}

void CMapObject::LoadTeamMask(CWedDoc& doc)
{
    const CObjectType* type = GetType();
    if (!type || !m_pModel || !m_pModel->GetMaterial())
        return;
    if (m_nCategory != kBuilding && m_nCategory != kUnit)
        return;
    WedTypeFacts::Facts* facts = doc.m_pTypeFacts ? doc.m_pTypeFacts->Of(m_nTypeIndex) : nullptr;
    const int32_t colour = TeamColorOfPlayer();
    // The mask is kept per type and the texture per type and colour, so a second player's colour
    // reuses the mask and only asks for its texture. An empty mask is remembered too and leaves
    // m_hTeamTexture untouched.
    if (facts && facts->hasTeamMask && facts->hasTeamTexture[colour]) {
        if (!facts->teamMask.IsEmpty())
            m_hTeamTexture = facts->teamTexture[colour];
        return;
    }
    Q_String mask;
    if (facts && facts->hasTeamMask)
        mask = facts->teamMask;
    else {
        if (m_nCategory == kBuilding)
            mask = LookUpColumn(doc, "Data_Buildings", "Type", "TeamTextureMaskNormal", type->m_nTypeValue);
        else
            mask = LookUpColumn(doc, "Data_Units", "Type", "MaskTextureName", type->m_nTypeValue);
        if (facts) {
            facts->hasTeamMask = true;
            facts->teamMask = mask;
        }
    }
    // The team colours keep each texture they made: the same mask and colour
    // give the same texture again.
    const Q_TextureHandle texture = mask.IsEmpty() ? nullptr : doc.m_TeamColors.GetTeamTexture(mask, colour);
    if (facts) {
        facts->hasTeamTexture[colour] = true;
        facts->teamTexture[colour] = texture;
    }
    if (!mask.IsEmpty())
        m_hTeamTexture = texture;
}

bool CMapObject::ApplyTeamColors(CWedDoc& doc)
{
    Q_Material* material = m_pModel ? m_pModel->GetMaterial() : nullptr;
    if (!GetType() || !material)
        return false;
    if (m_hModelTexture && m_hTeamTexture) {
        // Stage 0 the team texture, stage 1 the model's own.
        material->SetTwoTextures(m_hModelTexture, m_hTeamTexture);
        return true;
    }
    // Without a team texture of its own, the model is coloured through the remap materials, which
    // all such objects share. They keep the last colour set, so this has to run directly before
    // each draw.
    ClanRemaps& remaps = Remaps();
    const int32_t colour = TeamColorOfPlayer();
    for (uint32_t n = 0; n < ClanRemaps::kCount; ++n) {
        Q_Material* remap = Q_HandleToObject(remaps.materials[n]);
        if (!remap || remaps.names[n].IsEmpty())
            continue;
        const Q_TextureHandle team = doc.m_TeamColors.GetTeamTexture(remaps.names[n], colour);
        remap->SetTwoTextures(remaps.textures[n], team);
    }
    m_hTeamTexture = nullptr;
    return true;
}

void LoadClanRemapTextures(CWedDoc& doc)
{
    ClanRemaps& remaps = Remaps();
    // Emptied first, so a missing table or column leaves empty slots, which ApplyTeamColors skips,
    // and not the remaps of an earlier load.
    remaps = ClanRemaps();
    CDataTables& tables = doc.m_DataTables;

    const int32_t clans = tables.FindTable("Data_Clans");
    if (clans >= 0) {
        int32_t columns[1 + ClanRemaps::kCount];
        columns[0] = tables.FindColumn(uint32_t(clans), "Type");
        // Once a column is missing, ok stays false and stops the loops below, so the entries of
        // columns that were never filled are not read.
        bool ok = columns[0] >= 0;
        for (uint32_t n = 0; n < ClanRemaps::kCount && ok; ++n) {
            columns[n + 1] =
                tables.FindColumn(uint32_t(clans), Q_String("ClanRemapTexture%d", int32_t(n + 1)));
            ok = columns[n + 1] >= 0;
        }
        // The query ends with the enclosing block, before Wed_ScanColumns begins its own on the
        // same tables.
        WedRowQuery rows(tables, clans);
        Q_String values[1 + ClanRemaps::kCount];
        ok = ok && rows.Started();
        for (uint32_t c = 0; c <= ClanRemaps::kCount && ok; ++c)
            ok = rows.Bind({{columns[c], &values[c]}});
        while (ok && rows.Next()) {
            // Only the first row whose type is 5 supplies the names; the rows after it are not
            // read.
            if (values[0].ToInt() != 5)
                continue;
            for (uint32_t n = 0; n < ClanRemaps::kCount; ++n)
                remaps.names[n] = values[n + 1];
            break;
        }
    }

    Wed_ScanColumns(tables, "Data_Materials", "Type", "FileName",
                    [&](const Q_String& typeText, const Q_String& fileText) {
                        const int32_t type = typeText.ToInt();
                        if (type < 204 || type > 207)
                            return true;
                        // Types 204 to 207 become slots 0 to 3, so 206 fills slot 2. The scan runs
                        // on to the end of the table, and a repeated type replaces the earlier
                        // row.
                        const uint32_t n = uint32_t(type - 204);
                        remaps.textures[n] = Q_TextureMgr::LoadTexture(fileText, 0);
                        // The material shares the texture's name with another extension:
                        // "stone.tga" leads to "stone.mat".
                        Q_String materialName = fileText;
                        materialName.StripExtension();
                        materialName += ".mat";
                        remaps.materials[n] = Q_MaterialMgr::GetMaterial(materialName, nullptr, 0);
                        return true;
                    });
}
