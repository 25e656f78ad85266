/*
 * Tests lighting presets: a snapshot of a document's lights and shadow brightness that is saved to
 * a file, loaded again and applied to the lights with the same device index. SetUp makes a new
 * level with four lights, and SavedPreset writes their preset and returns the file's bytes. Other
 * tests compare these bytes, load the file back, or spoil a copy at the offsets worked out below.
 * A failed Load has to leave the preset as it was.
 */
#include "CLightPreset.h"

#include "CEditorLight.h"
#include "DocFixture.h"
#include "WedDoc.h"

#include "Q_Light.h"
#include "Q_Terrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<char>;

class CLightPresetTest : public DocEngineFixture {
  protected:
    void SetUp() override
    {
        DocEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CWedDoc& doc = Doc();
        MakeNewLevel();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(doc.m_Lights.count, 4u);
        // The second light is named so that the file holds a name to restore. The first record has
        // to keep its empty name, because the offsets below count on it.
        doc.m_Lights.head->next->item->m_strName = "Sun";
    }
    std::filesystem::path File(const char* name) const { return Folder() / name; }
    static Bytes ReadBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector, so a save that wrote nothing shows
        // up as a difference in the bytes.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // Load opens it. Opening it also empties it, so a shorter file keeps no tail of a longer
        // one.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The brightness of 40 is what the header and round-trip tests expect to read back.
    Bytes SavedPreset()
    {
        const CLightPreset preset = CLightPreset::FromDocument(Doc(), 40);
        EXPECT_TRUE(preset.Save(EnginePath(File("Custom Lighting 1.slp"))));
        return ReadBytes(File("Custom Lighting 1.slp"));
    }
};

// Copies bytes because the offsets are not aligned for T. T sets how many bytes are overwritten,
// and the caller has to keep offset + sizeof(T) within the vector.
template <class T> void Poke(Bytes& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The start of the first record's type: header, device index, empty name.
constexpr size_t kFirstRecord = 59;
// Offsets of the first record's fields after its type.
constexpr size_t kDiffuse = kFirstRecord + 13;
// The record begins at 59. Its device index takes 4 bytes, its empty name 5 and its type 4, which
// puts the diffuse colour at 72. From there the offsets are 92 for ambient, 112 for position, 124
// for direction, 140 for height, 144 for range, 148 for attenuation, and 160 and 164 for the
// cones. A change to the record's layout has to be followed here.
constexpr size_t kAmbient = kDiffuse + 20;
constexpr size_t kPosition = kAmbient + 20;
constexpr size_t kDirection = kPosition + 12;
constexpr size_t kHeight = kDirection + 16;
constexpr size_t kRange = kHeight + 4;
constexpr size_t kAttenuation = kRange + 4;
constexpr size_t kInnerCone = kAttenuation + 12;
constexpr size_t kOuterCone = kInnerCone + 4;
// NaN compares false with both ends of a range, so a check for values below or above the limits
// lets it pass. That is why it gets cases of its own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

TEST_F(CLightPresetTest, TheFileStartsWithTheMarkerVersionBrightnessAndCount)
{
    const Bytes bytes = SavedPreset();
    // The reads below reach up to offset 58, so a shorter file has to end the test here.
    ASSERT_GT(bytes.size(), kFirstRecord);
    EXPECT_EQ(bytes[0], 0);
    uint32_t units = 0;
    std::memcpy(&units, &bytes[1], 4);
    // 21 units of 2 bytes fill offsets 5 to 46, which puts the version at 47, the brightness at 51
    // and the count at 55. Unit 3 begins at 5 + 2 * 3 = 11.
    EXPECT_EQ(units, 21u);
    EXPECT_EQ(bytes[5], '#');
    EXPECT_EQ(bytes[5 + 2 * 3], 'V');
    int32_t header[3] = {};
    std::memcpy(header, &bytes[47], sizeof header);
    EXPECT_EQ(header[0], 100);
    EXPECT_EQ(header[1], 40);
    EXPECT_EQ(header[2], 4);
}

TEST_F(CLightPresetTest, APresetRoundTripsByteForByte)
{
    const Bytes first = SavedPreset();
    CLightPreset preset;
    ASSERT_TRUE(preset.Load(EnginePath(File("Custom Lighting 1.slp"))));
    EXPECT_EQ(preset.m_nShadowBrightness, 40);
    ASSERT_EQ(preset.m_Records.size(), 4u);
    ASSERT_TRUE(preset.Save(EnginePath(File("again.slp"))));
    // Comparing whole files also catches a field that is written but not read back, which a check
    // of chosen fields could miss.
    EXPECT_EQ(ReadBytes(File("again.slp")), first);
}

TEST_F(CLightPresetTest, LoadingAndApplyingRestoresTheLightsOfEqualDeviceIndex)
{
    SavedPreset();
    CWedDoc& doc = Doc();
    // The reference is used again after ApplyTo, which has to write into the lights already there
    // and not replace them.
    CEditorLight& sun = *doc.m_Lights.head->next->item;
    const Q_Vec3 direction = sun.GetDirection();
    const uint32_t diffuse = sun.GetDiffuse().packed;
    sun.SetDirection(Q_Vec3(0, 0, -1));
    sun.SetDiffuse(Q_Color(0.1f, 0.2f, 0.3f));
    sun.m_strName = "Moon";
    // Cleared after the edits, so that the flag checked at the end was set by ApplyTo.
    doc.SetModifiedFlag(false);

    CLightPreset preset;
    ASSERT_TRUE(preset.Load(EnginePath(File("Custom Lighting 1.slp"))));
    // The result is the number of records that found their light.
    EXPECT_EQ(preset.ApplyTo(doc), 4u);
    EXPECT_EQ(sun.GetDirection().z, direction.z);
    EXPECT_EQ(sun.GetDiffuse().packed, diffuse);
    EXPECT_STREQ(sun.m_strName.GetAnsi(), "Sun");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(CLightPresetTest, RecordsOfOtherDeviceIndicesChangeNothing)
{
    CLightPreset preset = CLightPreset::FromDocument(Doc(), 10);
    for (CLightPresetRecord& r : preset.m_Records) {
        // Moved by 100, no index matches a light of the document. The range of 999 would show if a
        // record were applied all the same.
        r.index += 100;
        r.range = 999.0f;
    }
    EXPECT_EQ(preset.ApplyTo(Doc()), 0u);
    for (const Q_ListNode<CEditorLight*>* node = Doc().m_Lights.head; node; node = node->next)
        EXPECT_NE(node->item->GetRange(), 999.0f);
}

TEST_F(CLightPresetTest, ADirectionalTerrainLightDrivesItsTerrainSlot)
{
    CLightPreset preset = CLightPreset::FromDocument(Doc(), 10);
    // Tool order: the scene group (ambient, object light), then the terrain pair.
    ASSERT_EQ(preset.m_Records.size(), 4u);
    // Records 2 and 3 drive terrain slots 0 and 1, and record 1, the object light, drives slot 2.
    // The directions already have length 1, so the exact comparisons below hold even if they are
    // normalised on the way.
    preset.m_Records[2].direction = Q_Vec3(0.0f, 0.0f, -1.0f);
    preset.m_Records[3].direction = Q_Vec3(1.0f, 0.0f, 0.0f);
    preset.m_Records[1].direction = Q_Vec3(0.0f, 1.0f, 0.0f);
    preset.ApplyTo(Doc());
    const Q_Terrain& terrain = *Doc().GetTerrain();
    EXPECT_EQ(terrain.m_lights[0].direction.z, -1.0f);
    EXPECT_EQ(terrain.m_lights[1].direction.x, 1.0f);
    EXPECT_EQ(terrain.m_lights[2].direction.y, 1.0f);
}

TEST_F(CLightPresetTest, AHostileFileFailsAndChangesNothing)
{
    const Bytes good = SavedPreset();
    struct Case {
        const char* name;
        void (*spoil)(Bytes&);
    };
    // Each case spoils one thing in an otherwise good file. The type lies at 59 + 4 + 5 = 68, and
    // the length of the name at 59 + 5 = 64. A count of 5 with four records makes the reader run
    // out of data, and a cone of 4.0 is more than pi, the half turn in radians.
    static const Case kCases[] = {
        {"wrong marker", [](Bytes& b) { b[5] = 'X'; }},
        {"wrong version", [](Bytes& b) { Poke<int32_t>(b, 47, 101); }},
        {"brightness past 100", [](Bytes& b) { Poke<int32_t>(b, 51, 1000); }},
        {"huge count", [](Bytes& b) { Poke<int32_t>(b, 55, 0x7FFFFFFF); }},
        {"negative count", [](Bytes& b) { Poke<int32_t>(b, 55, -1); }},
        {"count past the records", [](Bytes& b) { Poke<int32_t>(b, 55, 5); }},
        {"huge name", [](Bytes& b) { Poke<uint32_t>(b, kFirstRecord + 5, 0x40000000u); }},
        {"type 0", [](Bytes& b) { Poke<uint32_t>(b, kFirstRecord + 4 + 5, 0u); }},
        {"type 9", [](Bytes& b) { Poke<uint32_t>(b, kFirstRecord + 4 + 5, 9u); }},
        {"not a preset", [](Bytes& b) { b.assign(200, 'x'); }},
        {"diffuse red NaN", [](Bytes& b) { Poke<float>(b, kDiffuse, kNaN); }},
        {"diffuse blue 2", [](Bytes& b) { Poke<float>(b, kDiffuse + 8, 2.0f); }},
        {"ambient alpha infinite", [](Bytes& b) { Poke<float>(b, kAmbient + 12, kInfinity); }},
        {"ambient green below 0", [](Bytes& b) { Poke<float>(b, kAmbient + 4, -0.5f); }},
        {"position NaN", [](Bytes& b) { Poke<float>(b, kPosition + 4, kNaN); }},
        {"position infinite", [](Bytes& b) { Poke<float>(b, kPosition, -kInfinity); }},
        {"direction NaN", [](Bytes& b) { Poke<float>(b, kDirection, kNaN); }},
        {"direction infinite", [](Bytes& b) { Poke<float>(b, kDirection + 8, kInfinity); }},
        {"direction of length 0",
         [](Bytes& b) {
             // All three parts have to be 0; with one of them left, the direction would still have
             // a length.
             for (size_t i = 0; i < 3; ++i)
                 Poke<float>(b, kDirection + 4 * i, 0.0f);
         }},
        {"height NaN", [](Bytes& b) { Poke<float>(b, kHeight, kNaN); }},
        {"range negative", [](Bytes& b) { Poke<float>(b, kRange, -1.0f); }},
        {"range infinite", [](Bytes& b) { Poke<float>(b, kRange, kInfinity); }},
        {"range NaN", [](Bytes& b) { Poke<float>(b, kRange, kNaN); }},
        {"attenuation negative", [](Bytes& b) { Poke<float>(b, kAttenuation + 4, -2.0f); }},
        {"attenuation NaN", [](Bytes& b) { Poke<float>(b, kAttenuation + 8, kNaN); }},
        {"inner cone NaN", [](Bytes& b) { Poke<float>(b, kInnerCone, kNaN); }},
        {"outer cone past a half turn", [](Bytes& b) { Poke<float>(b, kOuterCone, 4.0f); }},
        {"outer cone negative", [](Bytes& b) { Poke<float>(b, kOuterCone, -0.1f); }},
    };
    const Q_String path = EnginePath(File("bad.slp"));
    for (const Case& c : kCases) {
        // A fresh copy for each case, so that one case's damage does not reach the next.
        Bytes bytes = good;
        c.spoil(bytes);
        WriteBytes(File("bad.slp"), bytes);
        CLightPreset preset;
        // The good file holds 40, so a Load that stored the brightness before it found the fault
        // would be seen by the 7 being gone.
        preset.m_nShadowBrightness = 7;
        EXPECT_FALSE(preset.Load(path)) << c.name;
        EXPECT_EQ(preset.m_nShadowBrightness, 7) << c.name;
        EXPECT_TRUE(preset.m_Records.empty()) << c.name;
    }
    // Cuts the good file at each length from 0 to one byte short, so the end falls once in every
    // place of the header and the records. Even a file that lacks only its last byte must not
    // leave some records loaded.
    for (size_t size = 0; size < good.size(); ++size) {
        WriteBytes(File("bad.slp"), Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)));
        CLightPreset preset;
        EXPECT_FALSE(preset.Load(path)) << "cut at " << size;
        EXPECT_TRUE(preset.m_Records.empty()) << "cut at " << size;
    }
}
