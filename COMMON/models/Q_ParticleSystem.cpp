#include "Q_ParticleSystem.h"

#include "Q_File.h"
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
    Q_List<Q_ParticleSystem> loaded{1, 4};
    Q_List<Q_ParticleEmitter> emitters{16, 16};
    Q_List<Q_ParticleDesc> descs{16, 16};
    Q_Random random;
    Q_String folder; // of the effect file being read, with its backslash

    // Frees every template's user data block and destroys the templates.
    void UnloadTemplates()
    {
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
    if (!Q_ParticleFileIO::ReadU32(file, count) || !file.HasRemaining(kMinEmitterBytes, count))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = out.NewNode();
        out.LinkTail(node);
        ++out.count;
        node->item = Q_ParticleEmitter();
        if (!node->item.Read(file, version))
            return 0;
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
    for (auto* node = list.head; node; node = node->next)
        if (node->item->name == name)
            return node->item;
    return nullptr;
}

} // namespace

Q_ParticleSystem::Q_ParticleSystem() : startEmitters(8, 4), triggeredEmitters(4, 4), descriptions(4, 4) {}

Q_ParticleSystem::~Q_ParticleSystem()
{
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
    path.GetFileName(key, false);

    if (Q_ParticleSystemHandle found = FindLoaded(key)) {
        ++found->item.useCount;
        return found;
    }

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
    if (!work.ReadSettings(file, version) ||
        !ReadEmitters(file, version, Q_ParticleEmitter::kStartEmitter, startWork) ||
        !ReadEmitters(file, version, Q_ParticleEmitter::kTriggered, triggeredWork) ||
        !ReadDescs(file, version, module.folder, descWork))
        return nullptr;
    uint8_t* userData = nullptr;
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
    effect.ResolveNames();
    return node;
}

int Q_ParticleSystem::ReadSettings(Q_File& file, uint32_t version)
{
    StoredSettings settings{};
    settings.baseAxis[2] = 1.0f;
    const bool withOrientation = version <= 13;
    uint8_t* target = reinterpret_cast<uint8_t*>(&settings) + (withOrientation ? 0 : kOrientationBytes);
    if (!file.Read(target, 1, sizeof(settings) - (withOrientation ? 0 : kOrientationBytes)))
        return 0;
    SetMaxParticles(settings.particleLimit);
    spinRate = settings.spinRate;
    spinAxis.Set(settings.spinAxis[0], settings.spinAxis[1], settings.spinAxis[2]);
    gizmoLength = settings.gizmoLength;
    emissionOffset.Set(settings.emissionOffset[0], settings.emissionOffset[1], settings.emissionOffset[2]);
    if (withOrientation) {
        baseAngle = settings.baseAngle;
        baseAxis.Set(settings.baseAxis[0], settings.baseAxis[1], settings.baseAxis[2]);
        Q_Quaternion rotation;
        rotation.SetAxisAngleDeg(baseAxis, baseAngle);
        SetOrientation(rotation);
    }
    return 1;
}

void Q_ParticleSystem::SetMaxParticles(uint32_t count)
{
    particleLimit = count ? count : 1;
}

void Q_ParticleSystem::SetOrientation(const Q_Quaternion& value)
{
    orientation = value;
    spinMatrix.SetIdentity();
    inverseOrientationMatrix.SetIdentity();
}

void Q_ParticleSystem::ResolveNames()
{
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
