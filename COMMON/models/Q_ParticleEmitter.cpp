#include "Q_ParticleEmitter.h"

#include "Q_ParticleFileIO.h"

namespace {

// The parameter block as stored, byte for byte.
struct StoredEmitterBlock {
    uint32_t shape;
    uint32_t emissionMode;
    uint32_t pathMode;
    float initialAngle;
    float initialAxis[3];
    float rotationRate;
    float rotationRateAxis[3];
    uint32_t unused1;
    uint32_t followSystem;
    uint32_t surfaceOnly;
    uint32_t orbit;
    uint32_t particleLimit;
    float rate;
    float duration;
    float speed;
    float interval; // not used: the interval follows from the rate
    float yaw;
    float pitch;
    float offTime;
    float catchUpLimit;
    float speedRange;
    float yawRange;
    float pitchRange;
    float offTimeJitter;
    float size[3];
    float radius;
    float height;
    float pathSpeed;
    float orbitRadius;
    float orbitRate;
    float orbitAxis[3];
    uint32_t unused2;
};
static_assert(sizeof(StoredEmitterBlock) == Q_ParticleEmitter::kBlockSize);

// The least an event takes: time, offset, value and an empty name.
constexpr uint64_t kMinEventBytes = 12 + Q_ParticleFileIO::kMinStringBytes;

Q_Vec3 Vec(const float (&v)[3])
{
    return Q_Vec3(v[0], v[1], v[2]);
}

Q_Vec3 Difference(const Q_Vec3& to, const Q_Vec3& from)
{
    return Q_Vec3(to.x - from.x, to.y - from.y, to.z - from.z);
}

} // namespace

Q_ParticleEmitter::Q_ParticleEmitter() : path(4, 4), events(4, 4)
{
    SetRate(rate);
    BuildPath(nullptr, 0);
}

Q_ParticleEmitter::Q_ParticleEmitter(const Q_ParticleEmitter& other) : Q_ParticleEmitter()
{
    CopySettings(other);
}

Q_ParticleEmitter& Q_ParticleEmitter::operator=(const Q_ParticleEmitter& other)
{
    if (this != &other)
        CopySettings(other);
    return *this;
}

Q_ParticleEmitter::~Q_ParticleEmitter()
{
    path.Clear();
    events.Clear();
}

void Q_ParticleEmitter::CopySettings(const Q_ParticleEmitter& other)
{
    owner = other.owner;
    description = other.description;
    path.Init(4, 4);
    for (const auto* node = other.path.head; node; node = node->next)
        path.AddTail(node->item);
    events.Init(4, 4);
    for (const auto* node = other.events.head; node; node = node->next)
        events.AddTail(node->item);
    name = other.name;
    shape = other.shape;
    emissionMode = other.emissionMode;
    pathMode = other.pathMode;
    directionMode = other.directionMode;
    originOffset = other.originOffset;
    initialAngle = other.initialAngle;
    initialAxis = other.initialAxis;
    initialRotation = other.initialRotation;
    rotationRate = other.rotationRate;
    rotationRateAxis = other.rotationRateAxis;
    followSystem = other.followSystem;
    surfaceOnly = other.surfaceOnly;
    sequential = other.sequential;
    sequentialStep = other.sequentialStep;
    orbit = other.orbit;
    kind = other.kind;
    particleLimit = other.particleLimit;
    rate = other.rate;
    interval = other.interval;
    duration = other.duration;
    speed = other.speed;
    speedRange = other.speedRange;
    yaw = other.yaw;
    pitch = other.pitch;
    yawRange = other.yawRange;
    pitchRange = other.pitchRange;
    startDelay = other.startDelay;
    offTime = other.offTime;
    offTimeJitter = other.offTimeJitter;
    catchUpLimit = other.catchUpLimit;
    size = other.size;
    radius = other.radius;
    height = other.height;
    horizontal = other.horizontal;
    pathSpeed = other.pathSpeed;
    orbitRadius = other.orbitRadius;
    orbitRate = other.orbitRate;
    orbitAxis = other.orbitAxis;
    pathLength = other.pathLength;
    descriptionName = other.descriptionName;
}

void Q_ParticleEmitter::SetRate(float value)
{
    // Written so that a NaN ends at the lower limit.
    if (!(value >= kMinRate))
        value = kMinRate;
    if (value > kMaxRate)
        value = kMaxRate;
    rate = value;
    interval = 1.0f / rate;
}

int Q_ParticleEmitter::Read(Q_File& file, uint32_t version)
{
    using namespace Q_ParticleFileIO;
    StoredEmitterBlock block;
    if (!file.Read(&block, sizeof(block), 1))
        return 0;
    shape = block.shape;
    emissionMode = block.emissionMode;
    pathMode = block.pathMode;
    initialAngle = block.initialAngle;
    initialAxis = Vec(block.initialAxis);
    rotationRate = block.rotationRate;
    rotationRateAxis = Vec(block.rotationRateAxis);
    followSystem = block.followSystem;
    surfaceOnly = block.surfaceOnly;
    orbit = block.orbit;
    particleLimit = block.particleLimit;
    SetRate(block.rate);
    duration = block.duration;
    speed = block.speed;
    yaw = block.yaw;
    pitch = block.pitch;
    offTime = block.offTime;
    catchUpLimit = block.catchUpLimit;
    speedRange = block.speedRange;
    yawRange = block.yawRange;
    pitchRange = block.pitchRange;
    offTimeJitter = block.offTimeJitter;
    size = Vec(block.size);
    radius = block.radius;
    height = block.height;
    pathSpeed = block.pathSpeed;
    orbitRadius = block.orbitRadius;
    orbitRate = block.orbitRate;
    orbitAxis = Vec(block.orbitAxis);
    initialRotation.SetAxisAngleDeg(initialAxis, initialAngle);

    int present = 0;
    Q_String text;
    if (!ReadOptionalString(file, text, present))
        return 0;
    if (present)
        name = text;
    if (!ReadOptionalString(file, text, present))
        return 0;
    if (present)
        descriptionName = text;

    // A count below zero holds no points.
    uint32_t stored = 0;
    if (!ReadU32(file, stored))
        return 0;
    const int32_t pointCount = static_cast<int32_t>(stored);
    if (pointCount > 0) {
        if (!file.HasRemaining(sizeof(Q_Vec3), uint64_t(pointCount)))
            return 0;
        Q_Vec3* points = new Q_Vec3[pointCount];
        const int read = file.Read(points, sizeof(Q_Vec3), uint32_t(pointCount));
        if (read)
            BuildPath(points, uint32_t(pointCount));
        delete[] points;
        if (!read)
            return 0;
    } else {
        BuildPath(nullptr, 0);
    }

    if (version >= 9) {
        uint32_t eventCount = 0;
        if (!ReadU32(file, eventCount) || !file.HasRemaining(kMinEventBytes, eventCount))
            return 0;
        for (uint32_t i = 0; i < eventCount; ++i) {
            Q_EmitterEvent event;
            if (!ReadF32(file, event.time) || !ReadU32(file, event.userDataOffset) ||
                !ReadU32(file, event.value) || !event.name.Read(file))
                return 0;
            events.AddTail(event);
        }
    }
    if (version >= 10) {
        if (!ReadF32(file, startDelay) || !ReadU32(file, sequential) || !ReadF32(file, sequentialStep))
            return 0;
    }
    if (version >= 12 && !ReadU32(file, directionMode))
        return 0;
    if (version >= 15 && !ReadU32(file, horizontal))
        return 0;
    return 1;
}

void Q_ParticleEmitter::BuildPath(const Q_Vec3* points, uint32_t count)
{
    path.Init(4, 4);
    pathLength = 0.0f;
    if (count == 0) {
        path.AddTail(Q_EmitterKey{});
        return;
    }
    float distance = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        Q_EmitterKey key;
        key.point = points[i];
        key.index = i;
        if (i > 0)
            distance += Difference(points[i], points[i - 1]).Length();
        key.distance = distance;
        if (i + 1 < count) {
            key.direction = Difference(points[i + 1], points[i]);
            key.direction.Normalize();
        } else if (i > 0) {
            key.direction = path.tail->item.direction;
        }
        path.AddTail(key);
    }
    pathLength = distance;
    // A closed loop runs from the last point back to the first.
    if (pathMode == kPathLoop) {
        Q_Vec3 back = Difference(points[0], points[count - 1]);
        pathLength += back.Length();
        back.Normalize();
        path.tail->item.direction = back;
    }
}

bool Q_ParticleEmitter::HasCycle(Q_NameList& visited) const
{
    for (const auto* node = visited.head; node; node = node->next)
        if (node->item == name)
            return true;
    visited.AddTail(name);
    return description ? description->HasCycle(visited) : false;
}
