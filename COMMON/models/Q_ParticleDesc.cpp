/*
 * Reads, copies and searches particle descriptions. Read takes a fixed block and then the strings
 * and fields that the file version calls for; links arrive as key and name, with their targets
 * still null. FindChain and FindSubEmitter share one search over those links and differ only in
 * the type they cast the target to. HasCycle follows the targets that the transition mode would
 * use and goes on into emitters, passing one list of visited names along.
 */
#include "Q_ParticleDesc.h"

#include "Q_ParticleAtlasCache.h"
#include "Q_ParticleEmitter.h"
#include "Q_ParticleFileIO.h"

namespace {

// The parameter block as stored, byte for byte.
struct StoredDescBlock {
    float startWidth;
    float startHeight;
    float endWidth;
    float endHeight;
    float life;
    float startWidthRange;
    float startHeightRange;
    float endWidthRange;
    float endHeightRange;
    float lifeRange;
    uint32_t gravity;
    uint32_t wind;
    uint32_t local;
    uint32_t inheritVelocity;
    float acceleration[3];
    uint32_t sourceBlend;
    uint32_t destinationBlend;
    uint32_t startColor;
    uint32_t endColor;
    float alphaHoldFraction;
    uint32_t randomSpinDirection;
    float bounceFactor;
    float spinBase;
    float spinRange;
    int32_t collisionMode;
    int32_t orientationType;
    int32_t transitionMode;
};
// Twenty-nine fields of four bytes make 116; a field added or resized stops the build here instead
// of shifting the rest of the record.
static_assert(sizeof(StoredDescBlock) == Q_ParticleDesc::kBlockSize);

// The block of version 10 and later behind the zero-velocity flag.
struct StoredDescExtra {
    uint32_t separateEndSize;
    uint32_t faceBackwards;
    uint32_t alignToImpact;
    float attractionStart;
    float attractionEnd;
    float attractionStartRange;
    float attractionEndRange;
    float attractionHoldFraction;
};
static_assert(sizeof(StoredDescExtra) == 32);

// Brings a stored mode into 0 to high, so a number out of range becomes the nearest known mode:
// with high 4, -1 gives 0 and 9 gives 4.
int32_t Clamp(int32_t value, int32_t high)
{
    return value < 0 ? 0 : (value > high ? high : value);
}

// Appends, so the links keep their file order, on which FindLink relies when a key occurs twice.
void AddLink(Q_List<Q_EmitterLink>& links, uint32_t key, const Q_String& name)
{
    Q_EmitterLink link;
    link.key = key;
    link.name = name;
    links.AddTail(link);
}

// u32 count, then count x (u32 key, string name), appended to the links.
int ReadLinks(Q_File& file, Q_List<Q_EmitterLink>& links)
{
    uint32_t count = 0;
    if (!Q_ParticleFileIO::ReadU32(file, count))
        return 0;
    // Tests the count against the least that many links can take, so a damaged count fails here
    // and not after a long loop.
    if (!file.HasRemaining(4 + Q_ParticleFileIO::kMinStringBytes, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        Q_String name;
        // The links read before a failure stay in the list.
        if (!Q_ParticleFileIO::ReadU32(file, key) || !name.Read(file))
            return 0;
        AddLink(links, key, name);
    }
    return 1;
}

} // namespace

Q_ParticleDesc::Q_ParticleDesc()
    : startColor(1.0f, 1.0f, 1.0f, 1.0f), endColor(1.0f, 1.0f, 1.0f, 1.0f), chainLinks(1, 1),
      subEmitterLinks(1, 1)
{
}

// Drops the links only; their targets and the atlas are plain pointers to objects that belong
// elsewhere.
Q_ParticleDesc::~Q_ParticleDesc()
{
    chainLinks.Clear();
    subEmitterLinks.Clear();
}

// Delegates to the default constructor first, so that the link lists are set up before the
// assignment restarts them.
Q_ParticleDesc::Q_ParticleDesc(const Q_ParticleDesc& other) : Q_ParticleDesc()
{
    *this = other;
}

Q_ParticleDesc& Q_ParticleDesc::operator=(const Q_ParticleDesc& other)
{
    // Without this test a self-assignment would restart the link lists before copying from them,
    // and the links would be lost.
    if (this == &other)
        return *this;
    startWidth = other.startWidth;
    startHeight = other.startHeight;
    endWidth = other.endWidth;
    endHeight = other.endHeight;
    life = other.life;
    separateEndSize = other.separateEndSize;
    startWidthRange = other.startWidthRange;
    startHeightRange = other.startHeightRange;
    endWidthRange = other.endWidthRange;
    endHeightRange = other.endHeightRange;
    lifeRange = other.lifeRange;
    gravity = other.gravity;
    wind = other.wind;
    local = other.local;
    inheritVelocity = other.inheritVelocity;
    zeroVelocityOnTransition = other.zeroVelocityOnTransition;
    newRotationOnChain = other.newRotationOnChain;
    acceleration = other.acceleration;
    attractionStart = other.attractionStart;
    attractionEnd = other.attractionEnd;
    attractionStartRange = other.attractionStartRange;
    attractionEndRange = other.attractionEndRange;
    attractionHoldFraction = other.attractionHoldFraction;
    name = other.name;
    sourceBlend = other.sourceBlend;
    destinationBlend = other.destinationBlend;
    startColor = other.startColor;
    endColor = other.endColor;
    alphaHoldFraction = other.alphaHoldFraction;
    // Both descriptions now point at one cache entry. Its use count is not raised, so that count
    // follows loads, not descriptions.
    atlas = other.atlas;
    randomSpinDirection = other.randomSpinDirection;
    faceBackwards = other.faceBackwards;
    alignToImpact = other.alignToImpact;
    bounceFactor = other.bounceFactor;
    spinBase = other.spinBase;
    spinRange = other.spinRange;
    // The links are copied one by one, targets as they are.
    chainLinks.Init(1, 1);
    for (const auto* node = other.chainLinks.head; node; node = node->next)
        chainLinks.AddTail(node->item);
    subEmitterLinks.Init(1, 1);
    for (const auto* node = other.subEmitterLinks.head; node; node = node->next)
        subEmitterLinks.AddTail(node->item);
    collisionMode = other.collisionMode;
    orientationType = other.orientationType;
    transitionMode = other.transitionMode;
    return *this;
}

// Follows the byte order of the record, so the steps cannot be swapped. The block is held back
// until the strings are read; a failure after the name can therefore leave a new name or new links
// beside old parameters, and a later failure leaves the description partly filled.
int Q_ParticleDesc::Read(Q_File& file, const Q_String& folder, uint32_t version)
{
    using namespace Q_ParticleFileIO;
    StoredDescBlock block;
    if (!file.Read(&block, sizeof(block), 1))
        return 0;

    int present = 0;
    Q_String text;
    if (!ReadOptionalString(file, text, present))
        return 0;
    if (present)
        name = text;

    // Older files name one chained description and one sub-emitter, the
    // default links.
    if (version <= 10) {
        // Key 0 makes these the default links, which serve every surface key without a link of its
        // own. Versions that come here never reach the link lists further down, so the two sources
        // do not mix.
        if (!ReadOptionalString(file, text, present))
            return 0;
        if (present)
            AddLink(chainLinks, 0, text);
        if (!ReadOptionalString(file, text, present))
            return 0;
        if (present)
            AddLink(subEmitterLinks, 0, text);
    }
    // A name the engine no longer uses.
    if (version <= 12 && !ReadOptionalString(file, text, present))
        return 0;

    Q_String atlasName;
    int hasAtlas = 0;
    if (!ReadOptionalString(file, atlasName, hasAtlas))
        return 0;

    if (version >= 8 && !ReadU32(file, zeroVelocityOnTransition))
        return 0;

    startWidth = block.startWidth;
    startHeight = block.startHeight;
    endWidth = block.endWidth;
    endHeight = block.endHeight;
    life = block.life;
    startWidthRange = block.startWidthRange;
    startHeightRange = block.startHeightRange;
    endWidthRange = block.endWidthRange;
    endHeightRange = block.endHeightRange;
    lifeRange = block.lifeRange;
    gravity = block.gravity;
    wind = block.wind;
    local = block.local;
    inheritVelocity = block.inheritVelocity;
    acceleration.Set(block.acceleration[0], block.acceleration[1], block.acceleration[2]);
    sourceBlend = block.sourceBlend;
    destinationBlend = block.destinationBlend;
    startColor = Q_Color(block.startColor);
    endColor = Q_Color(block.endColor);
    alphaHoldFraction = block.alphaHoldFraction;
    randomSpinDirection = block.randomSpinDirection;
    bounceFactor = block.bounceFactor;
    spinBase = block.spinBase;
    spinRange = block.spinRange;
    collisionMode = Clamp(block.collisionMode, kMaxCollisionMode);
    orientationType = Clamp(block.orientationType, kMaxOrientationType);
    transitionMode = Clamp(block.transitionMode, kMaxTransitionMode);

    if (version >= 10) {
        // Older records leave these fields as they were; a fresh description then keeps
        // separateEndSize at 1 and no attraction.
        StoredDescExtra extra;
        if (!file.Read(&extra, sizeof(extra), 1))
            return 0;
        separateEndSize = extra.separateEndSize;
        faceBackwards = extra.faceBackwards;
        alignToImpact = extra.alignToImpact;
        attractionStart = extra.attractionStart;
        attractionEnd = extra.attractionEnd;
        attractionStartRange = extra.attractionStartRange;
        attractionEndRange = extra.attractionEndRange;
        attractionHoldFraction = extra.attractionHoldFraction;
    }

    if (version >= 11) {
        if (!ReadU32(file, newRotationOnChain) || !ReadLinks(file, chainLinks) ||
            !ReadLinks(file, subEmitterLinks))
            return 0;
    }

    // The atlas comes last because Load raises a use count: a record that fails earlier has not
    // taken one.
    atlas = nullptr;
    if (hasAtlas) {
        Q_String path(folder);
        path += atlasName;
        Q_ParticleAtlasCache& cache = Q_ParticleAtlasCache::Module();
        // A missing or damaged atlas file gives a null handle, which Get passes on as a null
        // atlas; the description still counts as read.
        atlas = cache.Get(cache.Load(path));
    }
    return 1;
}

// An exact key wins at once, even if its target is still null; the key-0 link is used only when no
// link has the key. With links of keys 0, 5 and 0, key 5 finds the second, key 7 falls back to the
// third, and key 0 itself matches the first.
void* Q_ParticleDesc::FindLink(const Q_List<Q_EmitterLink>& links, uint32_t key)
{
    const Q_EmitterLink* fallback = nullptr;
    for (const auto* node = links.head; node; node = node->next) {
        if (node->item.key == key)
            return node->item.target;
        if (node->item.key == 0)
            fallback = &node->item;
    }
    return fallback ? fallback->target : nullptr;
}

Q_ParticleDesc* Q_ParticleDesc::FindChain(uint32_t key) const
{
    // The cast from void pointer checks nothing: it holds only while chain lists are given
    // descriptions, and sub-emitter lists emitters, as targets.
    return static_cast<Q_ParticleDesc*>(FindLink(chainLinks, key));
}

Q_ParticleEmitter* Q_ParticleDesc::FindSubEmitter(uint32_t key) const
{
    return static_cast<Q_ParticleEmitter*>(FindLink(subEmitterLinks, key));
}

int Q_ParticleDesc::IsTriangle() const
{
    // Without an atlas the particle is drawn as a quad.
    return atlas && atlas->triangle ? 1 : 0;
}

int Q_ParticleDesc::IsSpinning() const
{
    switch (orientationType) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
        return 1;
    default:
        return 0;
    }
}

// Compares names, not addresses, so two descriptions of the same name count as one. Names are not
// taken out again on the way back: if A links to B and C, and B links to C as well, C is met twice
// and the result is true. Adding the name before following the links is what ends the recursion on
// a real loop.
bool Q_ParticleDesc::HasCycle(Q_NameList& visited) const
{
    for (const auto* node = visited.head; node; node = node->next)
        if (node->item == name)
            return true;
    visited.AddTail(name);

    // Only the list that the transition mode uses is followed; links of the other kind cannot
    // close a cycle. With kTransitionNone the walk ends here.
    if (transitionMode == kChainAtEnd || transitionMode == kChainOnImpact) {
        for (const auto* node = chainLinks.head; node; node = node->next)
            if (node->item.target && static_cast<const Q_ParticleDesc*>(node->item.target)->HasCycle(visited))
                return true;
    } else if (transitionMode == kSubEmitterAtEnd || transitionMode == kSubEmitterOnImpact) {
        for (const auto* node = subEmitterLinks.head; node; node = node->next)
            if (node->item.target &&
                static_cast<const Q_ParticleEmitter*>(node->item.target)->HasCycle(visited))
                return true;
    }
    return false;
}
