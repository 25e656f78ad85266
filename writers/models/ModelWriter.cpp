/*
 * Turns a model description into the bytes of a model file, and supplies helpers and a filled
 * sample for building one. WriteModel writes the header and the block of counts first, then the
 * record lists in a fixed order, handing each kind of record to its own Put function. All of them
 * append to one byte vector, so the order of the calls is the file layout. The file version
 * decides which sections appear, while child and event records choose their layout by their own
 * version. Cross-references, such as indices and payload offsets, are written without being
 * checked.
 */
#include "ModelWriter.h"

namespace models {

namespace {

// An override holding 0 still wins over the size, because presence is tested and not the value.
uint32_t CountOr(const std::optional<uint32_t>& given, std::size_t size)
{
    return given ? *given : uint32_t(size);
}

void PutI32(Bytes& out, int32_t value)
{
    PutU32(out, uint32_t(value));
}

// The length is the real size; unlike the counts in the model header, it has no override.
void PutWordList(Bytes& out, const std::vector<uint32_t>& values)
{
    PutU32(out, uint32_t(values.size()));
    for (uint32_t v : values)
        PutU32(out, v);
}

// The number of words is not stored, so a reader has to derive it from bitCount. A set of 4 bits
// takes 16 bytes: presence, set count, bit count and one word.
void PutBitSet(Bytes& out, const OptionalBitSet& set)
{
    PutU32(out, set ? 1 : 0);
    if (!set)
        return;
    PutU32(out, set->setCount);
    PutU32(out, set->bitCount);
    for (uint32_t w : set->words)
        PutU32(out, w);
}

void PutVariant(Bytes& out, const AnimVariant& v)
{
    PutU32(out, v.version);
    PutU32(out, v.reserved1);
    PutU32(out, v.clipIndex);
    PutU32(out, v.reserved2);
    PutU32(out, v.meshAnimIndex);
    PutU32(out, v.weight);
    PutWordList(out, v.eventIndices);
    PutWordList(out, v.secondIndices);
    PutBitSet(out, v.childSet);
    PutBitSet(out, v.effectSet);
    PutBitSet(out, v.thirdSet);
    PutBitSet(out, v.fourthSet);
}

void PutAnimation(Bytes& out, const ModelAnimation& a)
{
    PutU32(out, a.version);
    PutU32(out, a.reserved1);
    PutU32(out, a.reserved2);
    PutU32(out, a.totalWeight);
    PutU32(out, CountOr(a.variantCount, a.variants.size()));
    PutU32(out, a.flags);
    for (const AnimVariant& v : a.variants)
        PutVariant(out, v);
}

// Newer fields are not simply added at the end. Version 100 ends after variantSet and 101 adds the
// slot set and values behind it, but the words of 102 and 103 go in front of variantSet. The order
// of these blocks must therefore stay as it is.
void PutChild(Bytes& out, const ChildModelRef& c)
{
    PutU32(out, c.version);
    PutString(out, c.modelName);
    for (int32_t w : c.words)
        PutI32(out, w);
    if (c.version >= 102) {
        PutU32(out, c.independent);
        if (c.version >= 103)
            PutU32(out, c.randomSource);
    }
    PutBitSet(out, c.variantSet);
    if (c.version >= 101) {
        PutBitSet(out, c.slotSet);
        PutWordList(out, c.slotValues);
    }
}

void PutEffect(Bytes& out, const EffectRef& e)
{
    PutU32(out, e.version);
    PutString(out, e.effectFile);
    PutU32(out, e.reserved);
    PutU32(out, e.attachKind);
    PutU32(out, e.boneIndex);
    PutU32(out, e.reserved2);
    PutBitSet(out, e.variantSet);
    PutBitSet(out, e.secondSet);
    PutWordList(out, e.values);
}

void PutEvent(Bytes& out, const AnimEvent& e)
{
    PutU32(out, e.version);
    for (uint32_t w : e.words)
        PutU32(out, w);
    PutF32(out, e.position);
    PutU32(out, e.payloadSize);
    PutU32(out, e.payloadOffset);
    // The extra word makes a record 36 bytes long, against 32 for version 100, so a reader needs
    // the version to find the next event.
    if (e.version >= 101)
        PutU32(out, e.fullPose);
}

void PutTextureResource(Bytes& out, const TextureResource& t)
{
    PutU32(out, t.version);
    // Both counts come before both lists, so the names start only after the last index.
    PutU32(out, uint32_t(t.indices.size()));
    PutU32(out, uint32_t(t.names.size()));
    for (int32_t i : t.indices)
        PutI32(out, i);
    for (const std::string& name : t.names)
        PutString(out, name);
}

void PutNamedRecord(Bytes& out, const NamedRecord& r)
{
    PutU32(out, r.version);
    for (uint32_t w : r.words)
        PutU32(out, w);
    PutString(out, r.name);
    PutU32(out, r.word4);
    PutU32(out, r.word5);
}

} // namespace

// Bit n is stored in word n / 32 at position n % 32: bit 33 of a 40-bit set is bit 1 of the second
// word. A bit's word index must not exceed bitCount / 32, the last word allocated.
BitSet MakeBitSet(uint32_t bitCount, const std::vector<uint32_t>& bits)
{
    BitSet set;
    set.bitCount = bitCount;
    set.words.assign(bitCount / 32 + 1, 0);
    for (uint32_t bit : bits) {
        uint32_t& word = set.words[bit / 32];
        // A bit listed twice is counted once, which keeps setCount equal to the bits really set.
        if (!(word >> (bit % 32) & 1u))
            ++set.setCount;
        word |= 1u << (bit % 32);
    }
    return set;
}

Bytes PackStrings(const std::vector<std::string>& strings)
{
    Bytes out;
    // The total starts at 8 because it includes the count and the total itself. "alpha" and "beta"
    // give 8 + 12 + 10 = 30, and an empty list gives 8.
    uint32_t total = 8;
    for (const std::string& s : strings)
        total += uint32_t(2 * (s.size() + 1));
    PutU32(out, uint32_t(strings.size()));
    PutU32(out, total);
    for (const std::string& s : strings) {
        for (unsigned char c : s)
            PutU16(out, c);
        PutU16(out, 0);
    }
    return out;
}

Bytes WriteModel(const ModelFile& model)
{
    Bytes out;
    PutU32(out, model.version);
    PutU32(out, model.groupId);
    PutString(out, model.headerName);
    PutU32(out, uint32_t(model.embedded.size()));
    out.insert(out.end(), model.embedded.begin(), model.embedded.end());
    PutWordList(out, model.embeddedValues);

    // Resolved once because it is used twice: in the header, and below to decide whether the event
    // data is written.
    const uint32_t eventCount = CountOr(model.eventCount, model.events.size());
    PutU32(out, CountOr(model.animationCount, model.animations.size()));
    PutU32(out, CountOr(model.nameCount, model.names.size()));
    PutU32(out, CountOr(model.meshCount, model.meshes.size()));
    PutU32(out, CountOr(model.textureResourceCount, model.textureResources.size()));
    PutU32(out, CountOr(model.childCount, model.children.size()));
    PutU32(out, model.reservedCountA);
    // The effect count is written for every version, although the effect records follow only in
    // version 302.
    PutU32(out, CountOr(model.effectCount, model.effects.size()));
    PutU32(out, model.reservedCountB);
    PutU32(out, CountOr(model.eventDataSize, model.eventData.size()));
    PutU32(out, CountOr(model.variantCount, model.variantMeshes.size()));
    PutU32(out, CountOr(model.namedRecordCount, model.namedRecords.size()));
    PutU32(out, eventCount);
    if (model.version != 300)
        PutU32(out, model.slotCount);

    for (const std::string& name : model.names)
        PutString(out, name);
    for (const MeshRef& mesh : model.meshes) {
        PutString(out, mesh.meshFile);
        PutString(out, mesh.skinFile);
    }
    for (const ModelAnimation& a : model.animations)
        PutAnimation(out, a);
    for (const ChildModelRef& c : model.children)
        PutChild(out, c);
    if (model.version == 302)
        for (const EffectRef& e : model.effects)
            PutEffect(out, e);
    // Even without groups this adds 8 bytes, the table's version and a count of 0.
    AppendBoneBoxTable(out, model.boneBoxes);
    for (int32_t mesh : model.variantMeshes)
        PutI32(out, mesh);
    for (const NamedRecord& r : model.namedRecords)
        PutNamedRecord(out, r);
    for (const AnimEvent& e : model.events)
        PutEvent(out, e);
    // The test uses the written count, so an override of 0 drops the event data while the event
    // records held are still written.
    if (eventCount != 0)
        out.insert(out.end(), model.eventData.begin(), model.eventData.end());
    for (const TextureResource& t : model.textureResources)
        PutTextureResource(out, t);
    return out;
}

// The parts refer to each other by position and have to be changed together: bit sets are sized by
// the list they select from, and weights, event indices and payload offsets must fit the lists
// below.
ModelFile SampleModel()
{
    ModelFile m;
    m.version = 302;
    m.groupId = 7;
    m.headerName = "hero";
    m.embedded = PackStrings({"alpha", "beta"});
    m.embeddedValues = {42};
    m.names = {"hero.skl", "extra"};
    m.meshes = {{"hero_body.msh", "hero_body.skn"}, {"hero_cape.msh", ""}};

    ModelAnimation idle;
    idle.flags = 0x3;
    // The sum of the two variant weights set below, 3 + 1.
    idle.totalWeight = 4;
    AnimVariant calm;
    calm.clipIndex = 0;
    calm.meshAnimIndex = 0;
    calm.weight = 3;
    calm.eventIndices = {0};
    // Four bits for the four children added below; bits 0 and 2 give the word 5 and a set count of
    // 2.
    calm.childSet = MakeBitSet(4, {0, 2});
    calm.effectSet = MakeBitSet(1, {0});
    AnimVariant fidget;
    fidget.clipIndex = 1;
    fidget.meshAnimIndex = 1;
    fidget.weight = 1;
    fidget.secondIndices = {5, 6};
    // Bit 33 makes this set span two words, 0 and 2.
    fidget.thirdSet = MakeBitSet(40, {33});
    idle.variants = {calm, fidget};
    ModelAnimation die;
    die.flags = 0;
    die.reserved1 = 9;
    AnimVariant fall;
    fall.clipIndex = 2;
    fall.eventIndices = {1};
    fall.fourthSet = MakeBitSet(2, {1});
    die.variants = {fall};
    m.animations = {idle, die};

    // The slot fields are filled for version 100 too, but PutChild leaves them out there. The
    // words differ per child, so mixed-up records show: version 102 gets 20 to 28.
    for (uint32_t version = 100; version <= 103; ++version) {
        ChildModelRef c;
        c.version = version;
        c.modelName = "child" + std::to_string(version) + ".mdl";
        for (int w = 0; w < 9; ++w)
            c.words[w] = int32_t(version - 100) * 10 + w;
        c.variantSet = MakeBitSet(3, {version % 3});
        c.slotSet = MakeBitSet(8, {7});
        c.slotValues = {version, version + 1};
        c.independent = version >= 102 ? 1 : 0;
        c.randomSource = version >= 103 ? 1 : 0;
        m.children.push_back(c);
    }

    EffectRef fire;
    fire.effectFile = "torch_fire.eff";
    fire.attachKind = 1;
    fire.boneIndex = 2;
    fire.reserved2 = 5;
    fire.variantSet = MakeBitSet(3, {0, 1});
    fire.values = {8, 9, 10};
    m.effects = {fire};

    BoneBoxRecord box;
    box.attachKind = 1;
    box.bone = 1;
    box.useRotation = 1;
    box.halfExtents = {0.5f, 1.0f, 2.0f};
    box.centre = {0.0f, 0.0f, 1.5f};
    box.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // The first group holds the box above and a default one, the second is empty, so the table's
    // counts read 2, 2, 0.
    m.boneBoxes.groups = {{box, BoneBoxRecord{}}, {}};

    m.variantMeshes = {0, 1, -1};
    NamedRecord r;
    r.words[1] = 3;
    r.name = "socket";
    r.word5 = 4;
    m.namedRecords = {r};

    AnimEvent step;
    step.version = 100;
    step.position = 0.25f;
    step.payloadSize = 8;
    step.payloadOffset = 0;
    AnimEvent land;
    land.version = 101;
    land.position = 0.75f;
    land.payloadSize = 4;
    land.payloadOffset = 8;
    land.fullPose = 1;
    m.events = {step, land};
    m.eventData.clear();
    // These three words make the 12 bytes the events point into: step takes 8 from offset 0, land
    // takes 4 from offset 8.
    PutU32(m.eventData, 2);  // handler of the first event
    PutU32(m.eventData, 77); // its data
    PutU32(m.eventData, 3);  // handler of the second

    TextureResource skins;
    skins.indices = {0, -1, 1};
    skins.names = {"hero_red.tga", "hero_blue.tga"};
    m.textureResources = {skins};
    m.slotCount = 2;
    return m;
}

} // namespace models
