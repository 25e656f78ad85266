/*
 * Loads particle effects into shared templates, runs instances of them and draws their particles
 * sorted by distance. Load puts emitters and descriptions into process-wide stores, and a template
 * holds pointers to them; Instantiate copies those pointer lists and builds a particle array of
 * its own. Start makes running copies of the start emitters, Update moves them on and adds their
 * particles to one draw queue shared by the systems, and RenderAll sorts, draws and empties that
 * queue. InitModule has to run before RenderAll can draw, since it makes the vertex buffer and the
 * material.
 */
#include "Q_ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Q_Camera.h"
#include "Q_File.h"
#include "Q_Material.h"
#include "Q_RUTBox.h"
#include "Q_RUTLine.h"
#include "Q_RUTSphere.h"
#include "Q_Rasterizer.h"
#include "Q_RasterizerTable.h"
#include "Q_ParticleFileIO.h"

namespace {

// The settings block of version 13 and older; version 14 and later store it
// from the spin rate on (36 bytes).
struct StoredSettings {
    float baseAngle;
    float baseAxis[3];
    float spinRate;
    float spinAxis[3];
    uint32_t particleLimit;
    float gizmoLength;
    float emissionOffset[3];
};
// The block is read straight into this struct, so field order and size are the file format: 13
// fields of 4 bytes. Angle and axis, the first 16 bytes, are the part that newer versions leave
// out.
static_assert(sizeof(StoredSettings) == 52);
constexpr uint32_t kOrientationBytes = 16;

// The least an emitter record and a description record take in any version:
// their blocks and the flags of their strings (and the emitter's path count).
constexpr uint64_t kMinEmitterBytes = Q_ParticleEmitter::kBlockSize + 3 * 4;
constexpr uint64_t kMinDescBytes = Q_ParticleDesc::kBlockSize + 2 * 4;

// The process-wide state of the particle systems.
struct ParticleModule {
    Q_VertexBufferHandle vertexBuffer = nullptr;
    Q_MaterialHandle material = nullptr;
    uint8_t* scratch = nullptr;
    uint32_t scratchCapacity = 0;
    // Handles are node pointers of this list. The templates in it point to items of the two stores
    // below.
    Q_List<Q_ParticleSystem> loaded{1, 4};
    Q_List<Q_ParticleEmitter> emitters{16, 16};
    Q_List<Q_ParticleDesc> descs{16, 16};
    Q_Random random;
    Q_String folder; // of the effect file being read, with its backslash

    // Frees every template's user data block and destroys the templates.
    void UnloadTemplates()
    {
        // User data is freed here because the destructor of Q_ParticleSystem leaves it alone.
        // Instances copy the pointer without owning it, so they must not use it after an unload.
        for (auto* node = loaded.head; node; node = node->next) {
            delete[] node->item.userData;
            node->item.userData = nullptr;
            node->item.userDataSize = 0;
        }
        loaded.Init(1, 4);
    }

    // At process exit the templates go once more, then the scratch buffer.
    ~ParticleModule()
    {
        // Load builds no particle array for a template, and ForgetQueued returns early without
        // one, so destroying templates at exit does not reach into the draw state.
        UnloadTemplates();
        delete[] scratch;
        scratch = nullptr;
    }
};

ParticleModule& Module()
{
    static ParticleModule module;
    return module;
}

void AllocScratch(ParticleModule& module)
{
    delete[] module.scratch;
    module.scratch = new uint8_t[Q_ParticleSystem::kScratchSize];
    module.scratchCapacity = Q_ParticleSystem::kScratchSize;
}

// The prefix "fire" and the name "spark" give "fire_spark".
Q_String Prefixed(const Q_String& prefix, const Q_String& name)
{
    Q_String result(prefix);
    result += "_";
    result += name;
    return result;
}

// Reads count emitter records (after their u32 count) into the work list.
int ReadEmitters(Q_File& file, uint32_t version, uint32_t kind, Q_List<Q_ParticleEmitter>& out)
{
    uint32_t count = 0;
    // The count comes from the file, so it is checked against the bytes left before a node is
    // made. An emitter takes at least 160 + 12 = 172 bytes, so 1000 emitters need 172000.
    if (!Q_ParticleFileIO::ReadU32(file, count) || !file.HasRemaining(kMinEmitterBytes, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = out.NewNode();
        // The node is linked before its record is read, so a failed read leaves a half-filled item
        // in the list; Load drops the whole work list in that case.
        out.LinkTail(node);
        ++out.count;
        node->item = Q_ParticleEmitter();
        if (!node->item.Read(file, version))
            return 0;
        // The kind follows from which of the file's two emitter lists holds the record.
        node->item.kind = kind;
    }
    return 1;
}

int ReadDescs(Q_File& file, uint32_t version, const Q_String& folder, Q_List<Q_ParticleDesc>& out)
{
    uint32_t count = 0;
    if (!Q_ParticleFileIO::ReadU32(file, count) || !file.HasRemaining(kMinDescBytes, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = out.NewNode();
        out.LinkTail(node);
        ++out.count;
        node->item = Q_ParticleDesc();
        if (!node->item.Read(file, folder, version))
            return 0;
    }
    return 1;
}

// The first item of the list with the name, null when none has it.
template <class T> T* FindByName(Q_List<T*>& list, const Q_String& name)
{
    // The walk starts at the head, so among duplicate names the one added first wins.
    for (auto* node = list.head; node; node = node->next)
        if (node->item->name == name)
            return node->item;
    return nullptr;
}

} // namespace

Q_ParticleSystem::Q_ParticleSystem()
    : emitterInstances(8, 4), startEmitters(8, 4), triggeredEmitters(4, 4), pendingEmitters(4, 4),
      descriptions(4, 4), freeParticles(32, 32)
{
}

Q_ParticleSystem::~Q_ParticleSystem()
{
    // The draw queue holds bare pointers into particleArray, so they must leave it before the
    // array is deleted. The running emitters are cleared while the array and the free list still
    // exist.
    ForgetQueued();
    emitterInstances.Clear();
    pendingEmitters.Clear();
    freeParticles.Clear();
    delete[] particleArray;
    particleArray = nullptr;
    startEmitters.Clear();
    triggeredEmitters.Clear();
    descriptions.Clear();
}

void Q_ParticleSystem::InitModule()
{
    ParticleModule& module = Module();
    module.random.Seed(0);
    // A second start gives up the buffer of the first.
    if (module.vertexBuffer)
        Q_VertexBuffer::Release(module.vertexBuffer);
    module.vertexBuffer =
        Q_VertexBuffer::Create("ParticleVertexBuffer", kVertexFormat, kVertexCount, 0, nullptr, 0, 0);
    AllocScratch(module);
    module.material = Q_MaterialMgr::GetMaterial("Particle_System_Material", nullptr, 0);
}

void Q_ParticleSystem::UnloadAll()
{
    Module().UnloadTemplates();
}

Q_ParticleSystemHandle Q_ParticleSystem::FindLoaded(const Q_String& name)
{
    for (auto* node = Module().loaded.head; node; node = node->next)
        if (node->item.name == name)
            return node;
    return nullptr;
}

Q_ParticleSystem* Q_ParticleSystem::FromHandle(Q_ParticleSystemHandle handle)
{
    if (!handle)
        return nullptr;
    // The handle is compared with the list's nodes and not dereferenced, so one that matches no
    // loaded template gives null.
    for (auto* node = Module().loaded.head; node; node = node->next)
        if (node == handle)
            return &node->item;
    return nullptr;
}

Q_List<Q_ParticleEmitter>& Q_ParticleSystem::GetEmitterStore()
{
    return Module().emitters;
}

Q_List<Q_ParticleDesc>& Q_ParticleSystem::GetDescStore()
{
    return Module().descs;
}

Q_Random& Q_ParticleSystem::GetRandom()
{
    return Module().random;
}

Q_VertexBuffer* Q_ParticleSystem::GetVertexBuffer()
{
    return Q_HandleToObject(Module().vertexBuffer);
}

Q_MaterialHandle Q_ParticleSystem::GetMaterial()
{
    return Module().material;
}

uint32_t Q_ParticleSystem::GetLoadedCount()
{
    return Module().loaded.count;
}

Q_ParticleSystemHandle Q_ParticleSystem::Load(const Q_String& path, int addPrefix)
{
    ParticleModule& module = Module();
    path.GetDirectory(module.folder, true);
    Q_String key;
    // The key is the file name without its folder, so two paths with the same file name share the
    // template that was loaded first. The folder is kept for reading the descriptions.
    path.GetFileName(key, false);

    // A hit returns before addPrefix is looked at, so the choice made by the first load stands.
    // The count is 0 after the first load and 1 after the second.
    if (Q_ParticleSystemHandle found = FindLoaded(key)) {
        ++found->item.useCount;
        return found;
    }

    // InitModule normally makes this buffer; the test covers a Load that comes before it.
    if (!module.scratch)
        AllocScratch(module);
    Q_File file;
    if (!file.OpenInMemory(path, module.scratch, module.scratchCapacity))
        return nullptr;
    uint32_t version = 0, format = 0;
    if (!Q_ParticleFileIO::ReadU32(file, version) || !Q_ParticleFileIO::ReadU32(file, format) ||
        format != kFormatWord || version <= kOldestUnreadVersion)
        return nullptr;

    // Everything is read into work objects first: a damaged file adds
    // nothing to the stores or the loaded-effect list.
    Q_ParticleSystem work;
    Q_List<Q_ParticleEmitter> startWork(4, 4), triggeredWork(4, 4);
    Q_List<Q_ParticleDesc> descWork(4, 4);
    uint32_t userSize = 0;
    // These calls follow the order of the file: settings, start emitters, triggered emitters,
    // descriptions, and then the user data.
    if (!work.ReadSettings(file, version) ||
        !ReadEmitters(file, version, Q_ParticleEmitter::kStartEmitter, startWork) ||
        !ReadEmitters(file, version, Q_ParticleEmitter::kTriggered, triggeredWork) ||
        !ReadDescs(file, version, module.folder, descWork))
        return nullptr;
    uint8_t* userData = nullptr;
    // User data exists from version 9 on. Until the template takes the block over below, this
    // function owns it and must delete it on a failed read. A size of 0 leaves the pointer null.
    if (version >= 9) {
        if (!Q_ParticleFileIO::ReadU32(file, userSize) || !file.HasRemaining(1, userSize))
            return nullptr;
        if (userSize) {
            userData = new uint8_t[userSize];
            if (!file.Read(userData, 1, userSize)) {
                delete[] userData;
                return nullptr;
            }
        }
    }
    file.Close();

    // Nothing below returns early, so a template that is in the list gets filled completely.
    auto* node = module.loaded.NewNode();
    module.loaded.LinkTail(node);
    ++module.loaded.count;
    Q_ParticleSystem& effect = node->item;
    effect.name = key;
    effect.useCount = 0;
    effect.particleLimit = work.particleLimit;
    effect.baseAngle = work.baseAngle;
    effect.baseAxis = work.baseAxis;
    effect.spinRate = work.spinRate;
    effect.spinAxis = work.spinAxis;
    effect.gizmoLength = work.gizmoLength;
    effect.emissionOffset = work.emissionOffset;
    effect.SetOrientation(work.orientation);
    effect.userData = userData;
    effect.userDataSize = userSize;

    // The stores take copies of the work items, and the template keeps pointers to those copies. A
    // name and the names that refer to it must get the same prefix, or ResolveNames would find no
    // match.
    auto storeEmitters = [&](Q_List<Q_ParticleEmitter>& from, Q_List<Q_ParticleEmitter*>& to) {
        for (auto* e = from.head; e; e = e->next) {
            if (addPrefix) {
                e->item.name = Prefixed(key, e->item.name);
                e->item.descriptionName = Prefixed(key, e->item.descriptionName);
            }
            to.AddTail(&module.emitters.AddTail(e->item)->item);
        }
    };
    storeEmitters(startWork, effect.startEmitters);
    storeEmitters(triggeredWork, effect.triggeredEmitters);
    for (auto* d = descWork.head; d; d = d->next) {
        if (addPrefix) {
            d->item.name = Prefixed(key, d->item.name);
            for (auto* link = d->item.subEmitterLinks.head; link; link = link->next)
                link->item.name = Prefixed(key, link->item.name);
            for (auto* link = d->item.chainLinks.head; link; link = link->next)
                link->item.name = Prefixed(key, link->item.name);
        }
        effect.descriptions.AddTail(&module.descs.AddTail(d->item)->item);
    }
    // This comes last because it searches the lists filled above by their final names.
    effect.ResolveNames();
    return node;
}

int Q_ParticleSystem::ReadSettings(Q_File& file, uint32_t version)
{
    StoredSettings settings{};
    settings.baseAxis[2] = 1.0f;
    const bool withOrientation = version <= 13;
    // Older versions fill all 52 bytes. Newer ones store 36, so the read starts 16 bytes into the
    // struct, at spinRate, and the fields still land in their places.
    uint8_t* target = reinterpret_cast<uint8_t*>(&settings) + (withOrientation ? 0 : kOrientationBytes);
    if (!file.Read(target, 1, sizeof(settings) - (withOrientation ? 0 : kOrientationBytes)))
        return 0;
    particleLimit = settings.particleLimit ? settings.particleLimit : 1;
    spinRate = settings.spinRate;
    spinAxis.Set(settings.spinAxis[0], settings.spinAxis[1], settings.spinAxis[2]);
    gizmoLength = settings.gizmoLength;
    emissionOffset.Set(settings.emissionOffset[0], settings.emissionOffset[1], settings.emissionOffset[2]);
    // For newer versions the angle, axis and orientation of this object stay as they were.
    if (withOrientation) {
        baseAngle = settings.baseAngle;
        baseAxis.Set(settings.baseAxis[0], settings.baseAxis[1], settings.baseAxis[2]);
        Q_Quaternion rotation;
        rotation.SetAxisAngleDeg(baseAxis, baseAngle);
        SetOrientation(rotation);
    }
    return 1;
}

void Q_ParticleSystem::SetOrientation(const Q_Quaternion& value)
{
    orientation = value;
    // The matrices are only reset here. Start and Update build spinMatrix from the orientation and
    // Update builds the inverse, so neither shows the new orientation before then.
    spinMatrix.SetIdentity();
    inverseOrientationMatrix.SetIdentity();
}

void Q_ParticleSystem::ResolveNames()
{
    // Links are resolved within this effect only: sub-emitter links lead to triggered emitters,
    // chain links to descriptions. A name that is not found leaves a null target.
    for (auto* list : {&startEmitters, &triggeredEmitters})
        for (auto* node = list->head; node; node = node->next)
            node->item->description = FindByName(descriptions, node->item->descriptionName);
    for (auto* node = descriptions.head; node; node = node->next) {
        for (auto* link = node->item->subEmitterLinks.head; link; link = link->next)
            link->item.target = FindByName(triggeredEmitters, link->item.name);
        for (auto* link = node->item->chainLinks.head; link; link = link->next)
            link->item.target = FindByName(descriptions, link->item.name);
    }
}

bool Q_ParticleSystem::HasCycle() const
{
    // Start emitters are left out, since links lead only to triggered emitters and descriptions.
    // Each walk gets an empty visited list, because a name reached from two different starts is
    // not yet a cycle.
    for (const auto* node = triggeredEmitters.head; node; node = node->next) {
        Q_NameList visited(4, 4);
        if (node->item->HasCycle(visited))
            return true;
    }
    for (const auto* node = descriptions.head; node; node = node->next) {
        Q_NameList visited(4, 4);
        if (node->item->HasCycle(visited))
            return true;
    }
    return false;
}

// ---- running instances ----

namespace {

struct DrawState {
    // The pointers are borrowed from the particle arrays of the systems, so a system has to take
    // its own out before its array goes.
    Q_List<Q_Particle*> queue{500, 100};
    // A quad needs six indices, the most a particle takes. RenderAll ends a batch at
    // kBatchParticles, which keeps its writes within this array.
    uint16_t indices[Q_ParticleSystem::kBatchParticles * 6] = {};
    Q_Vec3 wind{0.02f, 0.0f, 0.0f};
    int debugAxes = 0, debugEmitters = 0, debugBounds = 0;
    Q_ParticleSystemHook preUpdate = nullptr;
    uint32_t lastBatches = 0;
};

DrawState& Draw()
{
    static DrawState state;
    return state;
}

// Back to front: the largest camera distance first.
void SortQueue(Q_Particle** items, int32_t count)
{
    // Larger ranges are split as in quicksort; at 16 items or fewer the loop ends and the
    // insertion sort below puts the rest in order.
    while (count > 16) {
        const int32_t mid = count / 2, last = count - 1;
        auto key = [&](int32_t i) { return items[i]->cameraDistance; };
        // Median of three into the middle.
        if (key(0) < key(mid))
            std::swap(items[0], items[mid]);
        if (key(0) < key(last))
            std::swap(items[0], items[last]);
        if (key(mid) < key(last))
            std::swap(items[mid], items[last]);
        // After the three swaps the first key is at least the pivot and the last key at most the
        // pivot, so the scans below need no bounds check.
        const float pivot = key(mid);
        int32_t i = 0, j = last;
        while (i <= j) {
            while (key(i) > pivot)
                ++i;
            while (key(j) < pivot)
                --j;
            if (i <= j)
                std::swap(items[i++], items[j--]);
        }
        // The smaller side by recursion, the larger by the loop.
        if (j + 1 < count - i) {
            // The recursive call gets at most half of the items, which keeps the stack shallow:
            // 1000 items shrink to 500, 250, 125, 62, 31 and 15, so at most six calls nest.
            SortQueue(items, j + 1);
            items += i;
            count -= i;
        } else {
            SortQueue(items + i, count - i);
            count = j + 1;
        }
    }
    for (int32_t i = 1; i < count; ++i) {
        Q_Particle* item = items[i];
        int32_t j = i - 1;
        // With the keys 9, 4, 6 the last item moves past 4 and stops at 9, which gives 9, 6, 4.
        // Equal distances end the move.
        while (j >= 0 && items[j]->cameraDistance < item->cameraDistance) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = item;
    }
}

} // namespace

const Q_Vec3& Q_ParticleSystem::GetWind()
{
    return Draw().wind;
}

void Q_ParticleSystem::SetPreUpdateHook(Q_ParticleSystemHook hook)
{
    Draw().preUpdate = hook;
}

void Q_ParticleSystem::SetDebugFlags(int axes, int emitters, int bounds)
{
    Draw().debugAxes = axes;
    Draw().debugEmitters = emitters;
    Draw().debugBounds = bounds;
}

uint32_t Q_ParticleSystem::GetQueuedCount()
{
    return Draw().queue.count;
}

uint32_t Q_ParticleSystem::GetLastBatchCount()
{
    return Draw().lastBatches;
}

void Q_ParticleSystem::ForgetQueued()
{
    // Without an array this system has nothing in the queue, and the draw state stays untouched.
    if (!particleArray)
        return;
    Q_List<Q_Particle*>& queue = Draw().queue;
    for (auto* node = queue.head; node;)
        node = node->item->owner == this ? queue.Remove(node) : node->next;
}

void Q_ParticleSystem::BuildParticles()
{
    // The draw queue and the free list both point into the old array, so they are emptied before
    // it is deleted. The particle lists of running emitters are not handled here, which is why the
    // callers run Reset first.
    ForgetQueued();
    freeParticles.Init(32, 32);
    delete[] particleArray;
    if (particleLimit > kMaxParticleLimit)
        particleLimit = kMaxParticleLimit;
    particleArray = new Q_Particle[particleLimit];
    // All particles start out free. Update relies on this: a free list as long as particleLimit
    // means that no particle is alive.
    for (uint32_t i = 0; i < particleLimit; ++i) {
        particleArray[i].owner = this;
        freeParticles.AddTail(&particleArray[i]);
    }
}

void Q_ParticleSystem::SetMaxParticles(uint32_t count)
{
    particleLimit = count ? count : 1;
    // Reset also ends the running effect, so Start has to be called again after a change of the
    // limit.
    Reset();
    BuildParticles();
}

int Q_ParticleSystem::Instantiate(Q_ParticleSystemHandle handle)
{
    const Q_ParticleSystem* source = FromHandle(handle);
    // An unknown handle, or this system as its own source, gives 0 and changes nothing.
    if (!source || source == this)
        return 0;
    Reset();
    // These lists hold pointers, so the instance shares the stored emitters and descriptions with
    // its template and must not change them for itself alone.
    startEmitters = source->startEmitters;
    triggeredEmitters = source->triggeredEmitters;
    descriptions = source->descriptions;
    lastTick = source->lastTick;
    previousTick = source->previousTick;
    position = source->position;
    previousPosition = source->previousPosition;
    orientation = source->orientation;
    baseAngle = source->baseAngle;
    baseAxis = source->baseAxis;
    spinRate = source->spinRate;
    spinAxis = source->spinAxis;
    spinAngle = source->spinAngle;
    spinMatrix = source->spinMatrix;
    inverseOrientationMatrix = source->inverseOrientationMatrix;
    velocity = source->velocity;
    userData = source->userData;
    userDataSize = source->userDataSize;
    name = source->name;
    started = source->started;
    level = source->level;
    levelFlag = source->levelFlag;
    useCount = source->useCount;
    speed = source->speed;
    scale = source->scale;
    gizmoLength = source->gizmoLength;
    emissionOffset = source->emissionOffset;
    emissionPoint = source->emissionPoint;
    bounds = source->bounds;
    particleLimit = source->particleLimit ? source->particleLimit : 1;
    // The second Reset clears the started flag copied above and sets allDone, so the instance
    // waits for Start whatever state the source was in.
    Reset();
    BuildParticles();
    noMoreTransitions = 0;
    instantiated = 1;
    return 1;
}

void Q_ParticleSystem::Start(uint32_t tick)
{
    if (started)
        return;
    started = 1;
    noMoreTransitions = 0;
    allDone = 0;
    spinAngle = 0.0f;
    // Both ticks are set to the start tick, so the first Update measures its step from here and
    // not from an older tick.
    lastTick = previousTick = tick;
    spinMatrix = Q_Matrix4(orientation);
    for (auto* node = startEmitters.head; node; node = node->next) {
        // The running emitter is a copy, which leaves the shared one unchanged. Triggered emitters
        // get no copy here; they come in through AddPendingEmitter.
        Q_ParticleEmitter& instance = emitterInstances.AddTail(*node->item)->item;
        instance.owner = this;
        instance.Start();
    }
}

void Q_ParticleSystem::Stop()
{
    // Living particles stay, and Update carries them on until they are gone. Only an effect whose
    // links form a loop gets noMoreTransitions, which Start clears again.
    started = 0;
    for (auto* node = emitterInstances.head; node; node = node->next)
        node->item.StopEmitting();
    if (HasCycle())
        noMoreTransitions = 1;
}

void Q_ParticleSystem::Reset()
{
    // Particles have to go back to the free list before Init drops the emitters that hold them.
    for (auto* node = emitterInstances.head; node; node = node->next) {
        node->item.KillAll();
        node->item.StopEmitting();
    }
    started = 0;
    allDone = 1;
    emitterInstances.Init(8, 4);
    pendingEmitters.Init(4, 4);
}

void Q_ParticleSystem::AddPendingEmitter(const Q_ParticleEmitter& emitter, const Q_Vec3& offset,
                                         int inheritVelocity)
{
    // The copy waits in a list of its own, so a call made while Update walks emitterInstances does
    // not change that list. The velocity it may inherit is the one at the time of this call.
    Q_ParticleEmitter& copy = pendingEmitters.AddTail(emitter)->item;
    copy.owner = this;
    copy.originOffset = offset;
    if (inheritVelocity)
        copy.inheritedVelocity = velocity;
    else
        copy.inheritedVelocity.Clear();
}

void Q_ParticleSystem::Update(const Q_LookAt& view, const Q_Matrix4& viewMatrix, uint32_t tick)
{
    previousTick = lastTick;
    lastTick = tick;
    // A tick that runs backwards gives a step of 0: when 4000 follows 5000, both values become
    // 4000.
    if (tick < previousTick)
        previousTick = tick;
    // Ticks are milliseconds, scaled by the speed of the system: 50 ticks at speed 2 give 50 *
    // 0.001 * 2 = 0.1.
    const float dt = float(lastTick - previousTick) * 0.001f * speed;
    // A step of 0 would divide by zero. Skipping it keeps the last velocity and previousPosition,
    // so the movement counts in the next step. Moving 0.5 in a step of 0.1 gives a velocity of 5.
    if (dt != 0.0f) {
        velocity.Set((position.x - previousPosition.x) / dt, (position.y - previousPosition.y) / dt,
                     (position.z - previousPosition.z) / dt);
        previousPosition = position;
    }
    spinAngle += dt * spinRate;
    // An angle of 370 becomes 10, which keeps the float from losing precision as the effect runs
    // on.
    if (spinAngle > 360.0f)
        spinAngle = std::fmod(spinAngle, 360.0f);
    Q_Quaternion spin = orientation;
    Q_Quaternion turn;
    turn.SetAxisAngleDeg(spinAxis, spinAngle);
    spin.Multiply(turn);
    spinMatrix = Q_Matrix4(spin);
    // The inverse is made from the orientation alone, without the spin. For a unit quaternion the
    // conjugate is the inverse rotation.
    Q_Quaternion inverse = orientation;
    inverse.Conjugate();
    inverseOrientationMatrix = Q_Matrix4(inverse);
    Q_Vec3 offset(emissionOffset.x * scale, emissionOffset.y * scale, emissionOffset.z * scale);
    offset.Transform(spinMatrix);
    emissionPoint.Set(position.x + offset.x, position.y + offset.y, position.z + offset.z);

    allDone = 1;
    DrawState& draw = Draw();
    if (draw.preUpdate)
        draw.preUpdate(this);
    // The box starts inside out, so the first particle sets both corners as long as coordinates
    // stay within 10000. A particle at x = 4, drawn 2 wide and 1 high, has a half of 1 and spans 3
    // to 5.
    Q_Vec3 low(10000.0f, 10000.0f, 10000.0f), high(-10000.0f, -10000.0f, -10000.0f);
    for (auto* node = emitterInstances.head; node;) {
        Q_ParticleEmitter& emitter = node->item;
        emitter.Update(view, viewMatrix, dt);
        // An emitter is removed once it has stopped and its last particle is gone; either one
        // alone keeps it, and keeps allDone at 0.
        if (!emitter.active && !emitter.particles.count) {
            node = emitterInstances.Remove(node);
            continue;
        }
        for (auto* p = emitter.particles.head; p; p = p->next) {
            Q_Particle* particle = p->item;
            draw.queue.AddTail(particle);
            const float half = 0.5f * std::max(particle->drawnWidth, particle->drawnHeight);
            low.Set(std::min(low.x, particle->centre.x - half), std::min(low.y, particle->centre.y - half),
                    std::min(low.z, particle->centre.z - half));
            high.Set(std::max(high.x, particle->centre.x + half), std::max(high.y, particle->centre.y + half),
                     std::max(high.z, particle->centre.z + half));
        }
        allDone = 0;
        node = node->next;
    }
    // Pending emitters join after the walk, so their first Update comes in the next step, and
    // allDone is cleared to keep the effect going until then. Offset and velocity are set on the
    // new copy explicitly, so they do not depend on what copying an emitter carries over.
    if (pendingEmitters.count) {
        allDone = 0;
        for (auto* node = pendingEmitters.head; node; node = node->next) {
            Q_ParticleEmitter& instance = emitterInstances.AddTail(node->item)->item;
            instance.owner = this;
            instance.originOffset = node->item.originOffset;
            instance.inheritedVelocity = node->item.inheritedVelocity;
            instance.Start();
        }
        pendingEmitters.Init(4, 4);
    }
    // With all particles free there are no corners to use, so the box shrinks to a point at the
    // position.
    if (freeParticles.count == particleLimit) {
        bounds.SetCentreSize(position, Q_Vec3());
    } else {
        const Q_Vec3 size(high.x - low.x, high.y - low.y, high.z - low.z);
        bounds.SetCentreSize(Q_Vec3(low.x + size.x / 2, low.y + size.y / 2, low.z + size.z / 2), size);
    }
    // Here no emitter is running or waiting. Stop clears started, which lets Start run the effect
    // again.
    if (allDone)
        Stop();
    if ((draw.debugAxes || draw.debugEmitters || draw.debugBounds) && Rasterizer_IsInstalled())
        DrawDebug(draw.debugAxes, draw.debugEmitters, draw.debugBounds);
}

void Q_ParticleSystem::DrawDebug(int axes, int emitters, int box)
{
    const Q_Color red(1.0f, 0.0f, 0.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);
    // A matrix row is one of the turned axes: row 0 is x in m[0] to m[2], row 1 is y from m[4],
    // row 2 is z from m[8].
    auto along = [](const Q_Vec3& from, const Q_Matrix4& m, int row, float length) {
        return Q_Vec3(from.x + m.m[4 * row] * length, from.y + m.m[4 * row + 1] * length,
                      from.z + m.m[4 * row + 2] * length);
    };
    auto at = [](const Q_Vec3& where, const Q_Matrix4& rotation) {
        Q_Matrix4 world = rotation;
        world.SetTranslation(where);
        return world;
    };
    if (axes) {
        const float length = gizmoLength > 1.0f ? gizmoLength : 1.0f;
        // Line ends are already world coordinates and need the identity, while the spheres and the
        // box are placed by the world matrix.
        Rasterizer_SetWorld(Q_Matrix4());
        Q_RUTDrawLine(position, along(position, spinMatrix, 0, length), red);
        Q_RUTDrawLine(position, along(position, spinMatrix, 1, length), green);
        Q_RUTDrawLine(position, along(position, spinMatrix, 2, length), blue);
        Rasterizer_SetWorld(at(position, spinMatrix));
        Q_RUTDrawWireSphere(0.5f, blue.packed, 5, 4);
    }
    if (emitters) {
        for (auto* node = emitterInstances.head; node; node = node->next) {
            const Q_ParticleEmitter& emitter = node->item;
            Rasterizer_SetWorld(Q_Matrix4());
            Q_RUTDrawLine(emitter.position, along(emitter.position, emitter.rotationMatrix, 0, 0.5f), red);
            Q_RUTDrawLine(emitter.position, along(emitter.position, emitter.rotationMatrix, 1, 1.0f), green);
            Q_RUTDrawLine(emitter.position, along(emitter.position, emitter.rotationMatrix, 2, 0.5f), blue);
            if (emitter.path.count > 1) {
                // Path points are relative to the system, so they are turned by its spin and then
                // moved to its position.
                auto placed = [&](const Q_Vec3& point) {
                    Q_Vec3 p = point;
                    p.Transform(spinMatrix);
                    return Q_Vec3(p.x + position.x, p.y + position.y, p.z + position.z);
                };
                // The loop reads head->next at once, so it needs the count test above. Only a
                // looping path gets the line from its last point back to the first.
                for (auto* key = emitter.path.head; key->next; key = key->next)
                    Q_RUTDrawLine(placed(key->item.point), placed(key->next->item.point), blue);
                if (emitter.pathMode == Q_ParticleEmitter::kPathLoop)
                    Q_RUTDrawLine(placed(emitter.path.tail->item.point),
                                  placed(emitter.path.head->item.point), blue);
            }
            Rasterizer_SetWorld(at(emitter.position, Q_Matrix4()));
            Q_RUTDrawWireSphere(0.3f, green.packed, 5, 4);
        }
    }
    if (box) {
        Rasterizer_SetWorld(at(bounds.centre, Q_Matrix4()));
        Q_RUTDrawBox(2.0f * bounds.halfExtents.x, 2.0f * bounds.halfExtents.y, 2.0f * bounds.halfExtents.z,
                     green);
    }
    Rasterizer_SetWorld(Q_Matrix4());
}

void Q_ParticleSystem::RenderAll()
{
    DrawState& draw = Draw();
    draw.lastBatches = 0;
    if (!draw.queue.count)
        return;
    // Without a device there is nothing to draw with.
    if (!Rasterizer_IsInstalled()) {
        // The queue is emptied all the same, or updates without a device would make it grow on and
        // on.
        draw.queue.Init(500, 100);
        return;
    }
    // The queue in an array to sort it.
    const uint32_t count = draw.queue.count;
    Q_Particle** sorted = new Q_Particle*[count];
    uint32_t n = 0;
    for (auto* node = draw.queue.head; node; node = node->next)
        sorted[n++] = node->item;
    // Particles are blended without writing depth, so the farther ones have to be drawn first.
    SortQueue(sorted, int32_t(count));

    int32_t oldSource = 0, oldDest = 0;
    // The old states are saved before the lock is tried and restored after it, so a failed lock
    // changes none of them for later drawing.
    const int32_t oldBlend = Rast_SwapAlphaBlend(1, &oldSource, &oldDest, 5, 6);
    const int32_t oldZWrite = Rast_SetZWrite(0);
    const int32_t oldLighting = Rast_SetLighting(0, 1);

    const Q_LookAt view = Rasterizer_CurrentLookAt;
    const Q_Matrix4 viewMatrix = Rasterizer_ViewMatrix;
    Q_VertexBuffer* buffer = GetVertexBuffer();
    Q_Material* material = Q_HandleToObject(GetMaterial());
    void* data = nullptr;
    uint32_t size = 0;
    if (buffer && material && buffer->Lock(0x2000, &data, &size) >= 0 && data) {
        Rasterizer_SetWorld(Q_Matrix4());
        Rasterizer_UpdateBillboardMatrix(viewMatrix);
        auto* vertices = static_cast<Q_ParticleVertex*>(data);
        const uint32_t capacity = size / sizeof(Q_ParticleVertex);
        // Setting the first particle's texture and blending up front means that it does not count
        // as a change in the loop.
        Q_TextureHandle texture = sorted[0]->GetTexture();
        uint32_t source = sorted[0]->sourceBlend, dest = sorted[0]->destinationBlend;
        material->SetSingleTexture(texture);
        Rast_SetMaterial(material);
        Rast_SetAlphaBlend(1, int32_t(source), int32_t(dest));
        uint32_t vertexCount = 0, indexCount = 0, inBatch = 0;
        bool locked = true;
        // Draws the vertices written so far and locks the buffer again for the next batch; the
        // unlock has to come before the draw. If the new lock fails, locked stays false and the
        // rest of the queue is skipped for this frame.
        auto flush = [&]() {
            buffer->Unlock();
            locked = false;
            if (inBatch) {
                Rast_DrawIndexedTriangleListVB(buffer, 0, vertexCount, draw.indices, indexCount);
                ++draw.lastBatches;
            }
            vertexCount = indexCount = inBatch = 0;
            data = nullptr;
            if (buffer->Lock(0x2000, &data, &size) >= 0 && data) {
                locked = true;
                vertices = static_cast<Q_ParticleVertex*>(data);
            }
        };
        for (uint32_t i = 0; i < count && locked; ++i) {
            Q_Particle* particle = sorted[i];
            const bool newTexture = particle->GetTexture() != texture;
            const bool newBlend = particle->sourceBlend != source || particle->destinationBlend != dest;
            // Distance order is kept, so only neighbours can share a batch: textures A, A, B, A
            // take three draws. Room for four vertices is required because a quad writes four; a
            // capacity of 10 holds two quads, as 8 + 4 is more than 10.
            if (inBatch &&
                (inBatch == kBatchParticles || newTexture || newBlend || vertexCount + 4 > capacity))
                flush();
            if (!locked)
                break;
            // The new texture and blending are set after the flush, or the waiting particles would
            // be drawn with them.
            if (newTexture) {
                texture = particle->GetTexture();
                material->SetSingleTexture(texture);
                Rast_SetMaterial(material);
            }
            if (newBlend) {
                source = particle->sourceBlend;
                dest = particle->destinationBlend;
                Rast_SetAlphaBlend(1, int32_t(source), int32_t(dest));
            }
            // Indices count from the particle's first vertex. A quad that follows another starts
            // at 4 and gets 4, 5, 6 and 5, 7, 6, two triangles that share the edge from 5 to 6.
            const uint16_t a = uint16_t(vertexCount);
            const uint32_t written = particle->Draw(vertices + vertexCount, view);
            uint16_t* out = draw.indices + indexCount;
            if (written == 3) {
                out[0] = a, out[1] = uint16_t(a + 1), out[2] = uint16_t(a + 2);
                indexCount += 3;
            } else {
                out[0] = a, out[1] = uint16_t(a + 1), out[2] = uint16_t(a + 2);
                out[3] = uint16_t(a + 1), out[4] = uint16_t(a + 3), out[5] = uint16_t(a + 2);
                indexCount += 6;
            }
            vertexCount += written;
            ++inBatch;
        }
        // The last batch has no following particle to flush it. After a failed lock the buffer is
        // not locked, so there is nothing to unlock or draw.
        if (locked) {
            buffer->Unlock();
            if (inBatch) {
                Rast_DrawIndexedTriangleListVB(buffer, 0, vertexCount, draw.indices, indexCount);
                ++draw.lastBatches;
            }
        }
    }
    delete[] sorted;
    draw.queue.Init(500, 100);
    Rast_SwapAlphaBlend(oldBlend, nullptr, nullptr, oldSource, oldDest);
    Rast_SetZWrite(oldZWrite);
    Rast_SetLighting(oldLighting, 1);
}
