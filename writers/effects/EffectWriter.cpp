/*
 * Turns in-memory effect and atlas descriptions into the bytes of their files. Both public writers
 * push fields one after another through a local Writer, which owns the growing buffer and the
 * string form. The output carries no field tags, so the order of the calls and the version tests
 * is the format itself: moving a line changes every byte after it. Counts normally come from the
 * vectors, but an override replaces only the number written, never the records that follow. A
 * sample builder supplies a small effect whose emitters and descriptions refer to each other by
 * name.
 */
#include "EffectWriter.h"

#include "ByteWriter.h"

namespace effects {

namespace {

using toolscommon::ByteWriter;

// Set ansi before the first string goes out, because each string is encoded as it is appended.
// WriteAtlas leaves it false.
struct Writer {
    ByteWriter out;
    bool ansi = false;

    void Vec(const Vec3& v)
    {
        out.F32(v.x);
        out.F32(v.y);
        out.F32(v.z);
    }

    // Latin-1 text, one unit per byte.
    void Text(const std::string& text)
    {
        std::u16string units;
        // The unsigned type matters: byte 0xE9 widens to unit 0x00E9, where a signed char would be
        // sign-extended to 0xFFE9.
        for (unsigned char c : text)
            units.push_back(c);
        out.String(units, ansi);
    }

    // Absent and empty differ: an absent string is the flag 0 alone, an empty one is the flag 1
    // followed by a string of no characters.
    void Optional(const std::optional<std::string>& text)
    {
        out.U32(text ? 1 : 0);
        if (text)
            Text(*text);
    }

    void Emitter(const EffectEmitter& e, uint32_t version)
    {
        // From here to unused2 the block is fixed: 40 four-byte values, counting each vector as
        // three, which makes 160 bytes in every version.
        out.U32(e.shape);
        out.U32(e.emissionMode);
        out.U32(e.pathMode);
        out.F32(e.initialAngle);
        Vec(e.initialAxis);
        out.F32(e.rotationRate);
        Vec(e.rotationRateAxis);
        out.U32(e.unused1);
        out.U32(e.followSystem);
        out.U32(e.surfaceOnly);
        out.U32(e.orbit);
        out.U32(e.particleLimit);
        out.F32(e.rate);
        out.F32(e.duration);
        out.F32(e.speed);
        out.F32(e.interval);
        out.F32(e.yaw);
        out.F32(e.pitch);
        out.F32(e.offTime);
        out.F32(e.catchUpLimit);
        out.F32(e.speedRange);
        out.F32(e.yawRange);
        out.F32(e.pitchRange);
        out.F32(e.offTimeJitter);
        Vec(e.size);
        out.F32(e.radius);
        out.F32(e.height);
        out.F32(e.pathSpeed);
        out.F32(e.orbitRadius);
        out.F32(e.orbitRate);
        Vec(e.orbitAxis);
        out.U32(e.unused2);

        Optional(e.name);
        Optional(e.descriptionName);
        // The override is signed, so a pathCount of -1 is stored as 0xFFFFFFFF. The points written
        // below still follow path.size().
        out.U32(static_cast<uint32_t>(e.pathCount ? *e.pathCount : int32_t(e.path.size())));
        for (const Vec3& p : e.path)
            Vec(p);
        // For versions below 9 neither the count nor the events are written, even if the vector
        // holds some.
        if (version >= 9) {
            out.U32(e.eventCount ? *e.eventCount : uint32_t(e.events.size()));
            for (const EmitterEvent& ev : e.events) {
                out.F32(ev.time);
                out.U32(ev.userDataOffset);
                out.U32(ev.value);
                Text(ev.name);
            }
        }
        // The version tests add up: a version 12 emitter gets this group and directionMode, but
        // not horizontal.
        if (version >= 10) {
            out.F32(e.startDelay);
            out.U32(e.sequential);
            out.F32(e.sequentialStep);
        }
        if (version >= 12)
            out.U32(e.directionMode);
        if (version >= 15)
            out.U32(e.horizontal);
    }

    // A count of 3 with one link writes the number 3 and then a single link, which gives a list
    // that ends early.
    void Links(const std::vector<DescLink>& links, const std::optional<uint32_t>& count)
    {
        out.U32(count ? *count : uint32_t(links.size()));
        for (const DescLink& link : links) {
            out.U32(link.key);
            Text(link.name);
        }
    }

    void Desc(const EffectDesc& d, uint32_t version)
    {
        // The fixed block runs to transitionMode: 29 four-byte values, 116 bytes. The three signed
        // modes keep their bit pattern when cast.
        out.F32(d.startWidth);
        out.F32(d.startHeight);
        out.F32(d.endWidth);
        out.F32(d.endHeight);
        out.F32(d.life);
        out.F32(d.startWidthRange);
        out.F32(d.startHeightRange);
        out.F32(d.endWidthRange);
        out.F32(d.endHeightRange);
        out.F32(d.lifeRange);
        out.U32(d.gravity);
        out.U32(d.wind);
        out.U32(d.local);
        out.U32(d.inheritVelocity);
        Vec(d.acceleration);
        out.U32(d.sourceBlend);
        out.U32(d.destinationBlend);
        out.U32(d.startColor);
        out.U32(d.endColor);
        out.F32(d.alphaHoldFraction);
        out.U32(d.randomSpinDirection);
        out.F32(d.bounceFactor);
        out.F32(d.spinBase);
        out.F32(d.spinRange);
        out.U32(static_cast<uint32_t>(d.collisionMode));
        out.U32(static_cast<uint32_t>(d.orientationType));
        out.U32(static_cast<uint32_t>(d.transitionMode));

        Optional(d.name);
        // Up to version 10 a description has one optional chain name and one optional sub-emitter
        // name here; from version 11 the two link lists at the end take their place, so a file
        // holds one form or the other.
        if (version <= 10) {
            Optional(d.chainName);
            Optional(d.subEmitterName);
        }
        // This limit is separate from the one above: versions 11 and 12 drop the two names but
        // still store this string.
        if (version <= 12)
            Optional(d.discarded);
        Optional(d.atlas);
        if (version >= 8)
            out.U32(d.zeroVelocityOnTransition);
        if (version >= 10) {
            out.U32(d.separateEndSize);
            out.U32(d.faceBackwards);
            out.U32(d.alignToImpact);
            out.F32(d.attractionStart);
            out.F32(d.attractionEnd);
            out.F32(d.attractionStartRange);
            out.F32(d.attractionEndRange);
            out.F32(d.attractionHoldFraction);
        }
        if (version >= 11) {
            out.U32(d.newRotationOnChain);
            Links(d.chains, d.chainCount);
            Links(d.subEmitters, d.subEmitterCount);
        }
    }
};

} // namespace

Bytes WriteEffect(const EffectFile& effect)
{
    Writer w;
    w.ansi = effect.ansiStrings;
    const uint32_t version = effect.version;
    w.out.U32(version);
    w.out.U32(effect.formatWord);
    const EffectSettings& s = effect.settings;
    // The angle and axis add 16 bytes, so the settings take 52 bytes up to version 13 and 36 from
    // version 14.
    if (version <= 13) {
        w.out.F32(s.baseAngle);
        w.Vec(s.baseAxis);
    }
    w.out.F32(s.spinRate);
    w.Vec(s.spinAxis);
    w.out.U32(s.particleLimit);
    w.out.F32(s.gizmoLength);
    w.Vec(s.emissionOffset);

    // The override lets the stored count disagree with the records: 5 with one emitter in the
    // vector writes 5 and one emitter.
    w.out.U32(effect.startEmitterCount ? *effect.startEmitterCount : uint32_t(effect.startEmitters.size()));
    for (const EffectEmitter& e : effect.startEmitters)
        w.Emitter(e, version);
    w.out.U32(effect.triggeredEmitterCount ? *effect.triggeredEmitterCount
                                           : uint32_t(effect.triggeredEmitters.size()));
    for (const EffectEmitter& e : effect.triggeredEmitters)
        w.Emitter(e, version);
    w.out.U32(effect.descriptionCount ? *effect.descriptionCount : uint32_t(effect.descriptions.size()));
    for (const EffectDesc& d : effect.descriptions)
        w.Desc(d, version);
    if (version >= 9) {
        // Only the stored size can be overridden; the data is appended whole either way.
        w.out.U32(effect.userDataSize ? *effect.userDataSize : uint32_t(effect.userData.size()));
        w.out.Append(effect.userData);
    }
    return w.out.bytes;
}

EffectFile SampleEffect(uint32_t version)
{
    EffectFile effect;
    effect.version = version;
    effect.settings.particleLimit = 64;
    effect.settings.spinRate = 45.0f;
    effect.settings.gizmoLength = 2.0f;
    effect.settings.emissionOffset = {0.0f, 0.0f, 1.5f};

    EffectEmitter spray;
    spray.name = "spray";
    // Emitters find their description by this text, so it has to match the name of one pushed
    // below.
    spray.descriptionName = "spark";
    spray.shape = 4;
    spray.radius = 0.5f;
    spray.rate = 20.0f;
    // The second point lies 5 units from the first (3-4-5 triangle), which gives a path length
    // that is easy to check.
    spray.path = {{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}};
    if (version >= 9)
        spray.events = {{0.5f, 0, 7, "flash"}};
    effect.startEmitters.push_back(spray);

    EffectEmitter burst;
    burst.name = "burst";
    burst.descriptionName = "smoke";
    burst.emissionMode = 3;
    burst.particleLimit = 5;
    effect.triggeredEmitters.push_back(burst);

    EffectDesc spark;
    spark.name = "spark";
    spark.life = 1.5f;
    spark.startColor = 0xFFFF0000u;
    spark.endColor = 0x000000FFu;
    spark.transitionMode = 1;
    // Follows the same split as Writer::Desc; a link set in the wrong form for the version would
    // not reach the file.
    if (version <= 10)
        spark.chainName = "smoke";
    else
        spark.chains = {{0, "smoke"}};
    effect.descriptions.push_back(spark);

    EffectDesc smoke;
    smoke.name = "smoke";
    smoke.life = 4.0f;
    smoke.collisionMode = 2;
    smoke.transitionMode = 4;
    if (version <= 10)
        smoke.subEmitterName = "burst";
    else
        smoke.subEmitters = {{0, "burst"}};
    effect.descriptions.push_back(smoke);

    if (version >= 9)
        effect.userData = {1, 2, 3, 4};
    return effect;
}

Bytes WriteAtlas(const AtlasFile& atlas)
{
    Writer w;
    w.out.U32(atlas.version);
    w.out.U32(atlas.frameCount);
    w.out.U32(atlas.columns);
    w.out.F32(atlas.insetU);
    w.out.F32(atlas.insetV);
    w.out.U8(atlas.playMode);
    // Three zero bytes fill offsets 21 to 23 after the play mode, so the triangle field starts at
    // 24.
    w.out.U8(0);
    w.out.U8(0);
    w.out.U8(0);
    w.out.U32(atlas.triangle);
    w.out.F32(atlas.frameTime);
    w.out.F32(atlas.uOffset);
    w.out.F32(atlas.vOffset);
    w.out.F32(atlas.cellWidth);
    w.out.F32(atlas.cellHeight);
    w.out.U32(atlas.startMode);
    // A version 1 atlas ends after startMode, at 52 bytes; version 2 adds the texture name and
    // version 3 the rotation.
    if (atlas.version >= 2)
        w.Text(atlas.texture);
    if (atlas.version >= 3)
        w.out.U32(atlas.rotation);
    return w.out.bytes;
}

} // namespace effects
