// Writes a starting corpus for every harness, made with our writers, the
// demo data folder's files and the level layouts of the world tests:
//   fuzz_seeds <folder>   ->   <folder>/<harness>/<seed files>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BoneBoxWriter.h"
#include "DdsWriter.h"
#include "DemoLayout.h"
#include "EffectWriter.h"
#include "GameDbWriter.h"
#include "MatWriter.h"
#include "MeshWriter.h"
#include "ModelWriter.h"
#include "OldLevelWriter.h"
#include "Q_Archive.h"
#include "Q_BitSet.h"
#include "Q_File.h"
#include "Q_Pack.h"
#include "Q_StringArray.h"
#include "Q_WorldRecords.h"
#include "SkeletonWriter.h"
#include "SkinWriter.h"
#include "TerrainSectionBuilder.h"
#include "TgaWriter.h"
#include "TileSetWriter.h"
#include "WaveWriter.h"
#include "ZpkWriter.h"
#include "pkware/PkImplode.h"

namespace fs = std::filesystem;

namespace {

// Set once in main, before the first seed is written, and made absolute there because the engine
// paths are built by putting "C:" in front of it.
fs::path g_root;

// The name must be a plain file name, since only the harness's folder is created, and it must be
// unique within the harness, since a second seed of the same name replaces the first.
void SeedOne(const std::string& harness, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(g_root / harness);
    std::ofstream(g_root / harness / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A reader's seeds serve the harness that reaches it through the document too.
void Seed(const char* harness, const std::string& name, const std::vector<uint8_t>& bytes)
{
    SeedOne(harness, name, bytes);
    const std::string reader(harness);
    if (reader == "tileset")
        SeedOne("tilesetdoc", name, bytes);
    else if (reader == "level")
        SeedOne("leveldoc", name, bytes);
}

// Lighting presets of four lights (an ambient light and three directional
// ones, device indices 0 to 3), as the Light tool saves them.
void PresetSeeds()
{
    // Two files come out: "plain" has empty light names and a 0 in the late per-light field,
    // "named" has the names "Light 0" to "Light 3" and a 1 there.
    for (uint32_t named = 0; named < 2; ++named) {
        std::vector<uint8_t> b;
        // Low byte first whatever the host's byte order: 100 becomes 64 00 00 00 in hexadecimal.
        const auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        // Copies the float's bits rather than converting its value, so 0.5 goes out as 0x3F000000.
        const auto f32 = [&](float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            u32(bits);
        };
        // A zero byte, the length with the terminator counted, then 16-bit units low byte first.
        // "Light 0" has 7 characters, so its length field says 8 and it takes 1 + 4 + 16 = 21
        // bytes; an empty string still takes 7.
        const auto str = [&](const std::u16string& text) {
            b.push_back(0);
            u32(uint32_t(text.size() + 1));
            for (char16_t c : text) {
                b.push_back(uint8_t(c));
                b.push_back(uint8_t(c >> 8));
            }
            b.push_back(0);
            b.push_back(0);
        };
        str(u"###VMPLIGHTPRESET###");
        u32(100);
        u32(40);
        u32(4);
        for (uint32_t i = 0; i < 4; ++i) {
            u32(i);
            str(named ? u"Light " + std::u16string(1, char16_t(u'0' + i)) : u"");
            u32(i == 0 ? 4 : 3);
            for (int colour = 0; colour < 2; ++colour) {
                for (float c : {0.75f, 0.5f, 0.25f, 1.0f})
                    f32(c);
                // The same colour once more, packed into one word: 0.75, 0.5 and 0.25 of 255 round
                // to 0xBF, 0x80 and 0x40, under a full 0xFF for the 1.0. Change the floats and
                // this word together.
                u32(0xFFBF8040u);
            }
            for (float p : {10.0f, 20.0f, 30.0f, 0.6f, -0.6f, -0.5f})
                f32(p);
            u32(named);
            for (float v : {2.0f, 5.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f})
                f32(v);
        }
        SeedOne("preset", named ? "named" : "plain", b);
    }
}

// Repeats the phrase until it reaches the size, then cuts the excess: for 500, eight copies of its
// 71 characters make 568, trimmed to 500. The repetition gives a packer matches to find.
std::string TextString(std::size_t size)
{
    const std::string words = "the terrain and the water of the level, the forest and the rice field; ";
    std::string out;
    while (out.size() < size)
        out += words;
    out.resize(size);
    return out;
}

// The same text as TextString, as bytes for the packers that take a vector.
std::vector<uint8_t> Text(std::size_t size)
{
    const std::string words = "the terrain and the water of the level, the forest and the rice field; ";
    std::vector<uint8_t> out;
    while (out.size() < size)
        out.insert(out.end(), words.begin(), words.end());
    out.resize(size);
    return out;
}

// What a writer of the engine leaves in a file, read back as bytes.
template <typename Write> std::vector<uint8_t> Written(Write write)
{
    // Every call uses this one file and removes it again, so calls must not overlap, and g_root
    // must exist already. Removing it also keeps it out of the corpus.
    const fs::path path = g_root / "scratch.bin";
    std::string engine = "C:" + path.string();
    for (char& c : engine)
        if (c == '/')
            c = '\\';
    Q_File out;
    out.OpenWrite(Q_String(engine.c_str()), 0);
    write(out);
    // Closed before the read below, so that everything written has reached the file.
    out.Close();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return bytes;
}

// The context both PK_Implode callbacks share. The input is borrowed and must outlive the call;
// position is the next byte not yet handed to the packer.
struct Sink {
    const std::vector<uint8_t>* input;
    std::size_t position = 0;
    std::vector<uint8_t> output;
};

// Type and dict are taken by value because PK_Implode wants their addresses; the caller's values
// stay as they were.
std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, unsigned type, unsigned dict)
{
    std::vector<char> work(PK_IMPLODE_WORK_SIZE);
    Sink sink{&data, 0, {}};
    PK_Implode(
        [](char* buffer, unsigned int* size, void* context) -> unsigned int {
            Sink& s = *static_cast<Sink*>(context);
            // Hands over what was asked for or what is left, whichever is less. Once the input is
            // used up this returns 0, which tells the packer that it has seen everything.
            const std::size_t n = std::min<std::size_t>(*size, s.input->size() - s.position);
            std::copy(s.input->begin() + s.position, s.input->begin() + s.position + n, buffer);
            s.position += n;
            return unsigned(n);
        },
        [](char* buffer, unsigned int* size, void* context) {
            Sink& s = *static_cast<Sink*>(context);
            s.output.insert(s.output.end(), buffer, buffer + *size);
        },
        work.data(), &sink, &type, &dict);
    return sink.output;
}

// Needs an absolute path: /tmp/seeds/a.ZPK becomes C:\tmp\seeds\a.ZPK, while a relative one would
// lack the backslash after the colon.
Q_String EnginePath(const fs::path& path)
{
    std::string engine = "C:" + path.string();
    for (char& c : engine)
        if (c == '/')
            c = '\\';
    return Q_String(engine.c_str());
}

// ---- level files ----

// A terrain section of the version: a small height field with a tile-set
// name (not found under the fuzzing start folder), names and lakes.
std::vector<uint8_t> TerrainSection(float version)
{
    TerrainSectionLayout layout;
    layout.version = version;
    layout.names = {"Rock", "Grass"};
    layout.tileSetName = "Meadow";
    layout.waterBodies = {{3, 0.5f}, {7, 1.5f}};
    layout.columns = 5;
    layout.rows = 5;
    layout.waterIndex = 1;
    // One record for each of the 5 x 5 vertices; the count has to change with columns and rows.
    // Heights climb from 0 to 1.0 in steps of 0.25 and start again every five vertices, and the
    // colour's low byte runs from 0x80 to 0x98.
    for (uint32_t i = 0; i < 25; ++i) {
        Q_TerrainVertexRecord::Fields f{};
        f.height = float(i % 5) * 0.25f;
        f.color = 0xFF808080u + i;
        f.tileCode = uint8_t(i % 3);
        f.texture = int32_t(i % 2);
        // Only the middle vertex of the 25 refers to a water body, the one listed above with id 3;
        // the rest carry -1.
        f.waterBody = i == 12 ? 3 : -1;
        layout.vertices.push_back(f);
    }
    return TerrainSectionBytes(layout);
}

// Writes a 1, the count, and then count records filled by Pattern. The record length comes from
// sizeof(T), so these seeds follow a change to a record's struct. Callers pass a different seed
// number for each list, which keeps the lists' bytes apart.
template <typename T> void PutRecords(ByteWriter& w, uint32_t count, uint32_t seed)
{
    w.U32(1).U32(count).Append(oldlevel::Pattern(sizeof(T), count, seed));
}

// The layout of 0.67 and 0.68, the editor's own, field by field.
std::vector<uint8_t> CurrentLevel(float version, bool terrain)
{
    // Nothing in the stream names its fields, so the order of the writes below is the format:
    // moving, adding or dropping one shifts everything after it.
    ByteWriter w;
    w.F32(version);
    w.Append(oldlevel::Serialized(Q_String("Fuzz Fields")));
    w.Append(oldlevel::Serialized(Q_String("A level to start from")));
    for (uint32_t s : {7u, 8u, 2u, 1u, 0u, 9u})
        w.U32(s);
    w.U16(15);
    // Fills 128 x 128 16-bit cells with scattered values: 0, 40503, then 81006 - 65536 = 15470. As
    // the multiplier is odd, no two of the 16384 cells hold the same value.
    for (uint32_t i = 0; i < 128 * 128; ++i)
        w.U16(uint16_t(i * 40503u));
    if (terrain)
        w.U32(1).Append(TerrainSection(version));
    else
        w.U32(0);
    for (uint32_t value : {0x80112233u, 0xFF445566u, 3u, 9u, 40u})
        w.U32(value);
    // The only field that differs between the two versions this function writes.
    if (version >= 0.68f)
        w.U32(0x4D808040u); // fog of war
    {
        Q_Array<Q_String> names(4, 4);
        names.Reset();
        for (const char* name : {"UNIT_PEASANT", "BUILDING_HUT", "CREATURE_WOLF"})
            names.Add(Q_String(name));
        Q_StringArray sorted;
        sorted.SetSorted(names);
        // The packed size is asked for first because Pack fills a buffer the caller provides; the
        // blob then follows its own length in the file.
        std::vector<uint8_t> blob(sorted.GetPackedSize());
        sorted.Pack(blob.data(), uint32_t(blob.size()));
        w.U32(uint32_t(blob.size())).Append(blob);
    }
    PutRecords<Q_WorldPlayer>(w, 2, 1);
    PutRecords<Q_WorldObject>(w, 2, 2);
    PutRecords<Q_WorldObject>(w, 1, 3);
    PutRecords<Q_ScaledWorldObject>(w, 1, 4);
    PutRecords<Q_ScaledWorldObject>(w, 1, 5);
    PutRecords<Q_ScaledWorldObject>(w, 1, 6);
    PutRecords<Q_WorldSound>(w, 1, 7);
    PutRecords<Q_WorldTree>(w, 2, 8);
    PutRecords<Q_WorldRicePlant>(w, 1, 9);
    PutRecords<Q_WorldWaypoint>(w, 2, 10);
    PutRecords<Q_WorldDefensivePoint>(w, 1, 11);
    PutRecords<Q_WorldSpawnPoint>(w, 1, 12);
    w.U32(1).U32(4);
    // Only category 3 carries a mask and only category 0 a grid, so one file shows the reader both
    // the present and the absent form of each.
    for (uint32_t i = 0; i < 4; ++i) {
        w.U32(i).Append(oldlevel::Serialized(Q_String(oldlevel::kCategoryNames[i])));
        w.F32(2.5f + float(i)).F32(70.0f + float(i));
        if (i == 3)
            w.U32(1).Append(oldlevel::Mask(16, 5));
        else
            w.U32(0);
        w.U32(0); // no region map
        if (i == 0)
            w.U32(1).Append(oldlevel::SmallGrid());
        else
            w.U32(0);
    }
    w.U32(1).U32(3).F32(1.5f).F32(-0.5f).F32(-1.0f); // region heights
    PutRecords<Q_WorldStartPoint>(w, 2, 13);
    PutRecords<Q_WorldWaterGatherPoint>(w, 1, 14);
    w.U32(1).U32(1).U32(3).U32(1); // one water body with one gather point
    PutRecords<Q_WorldLight>(w, 1, 15);
    PutRecords<Q_WorldForestAlert>(w, 1, 16);
    PutRecords<Q_WorldCameraPoint>(w, 1, 17);
    return w.bytes;
}

// Writes 20 versions, 0.49 to 0.68, each with and without terrain. That makes 40 seeds, and Seed
// stores each a second time for the document's harness.
void LevelSeeds()
{
    char name[32];
    for (int hundredths = 49; hundredths <= 68; ++hundredths) {
        // Dividing the whole number gives the float nearest to the version, so 68 / 100 equals the
        // literal 0.68f and passes the >= test in CurrentLevel. Adding 0.01 step by step could
        // miss it.
        const float version = float(hundredths) / 100.0f;
        for (bool terrain : {false, true}) {
            std::vector<uint8_t> bytes;
            // From 0.67 on the layout is written here; older versions come from the old-level
            // writer, which gets its terrain as ready-made bytes or none.
            if (hundredths >= 67) {
                bytes = CurrentLevel(version, terrain);
            } else {
                oldlevel::OldLevel level;
                level.version = version;
                if (terrain)
                    level.terrain = TerrainSection(version);
                bytes = oldlevel::Bytes(level);
            }
            std::snprintf(name, sizeof name, "v0.%02d-%s", hundredths, terrain ? "terrain" : "bare");
            Seed("level", name, bytes);
        }
    }
}

// ---- the demo data folder: every file of its archives by kind ----

void DemoSeeds()
{
    // Lies inside the output folder only while the seeds are made; main removes it after this
    // function returns.
    const fs::path demo = g_root / "demo-data";
    demo::WriteDemoFolder(demo);
    // Keys are lower-case extensions. A kind missing here gives no seeds from the archives, even
    // if a harness for it exists.
    const std::map<std::string, const char*> harnessOf = {
        {"mdl", "model"}, {"msh", "mesh"}, {"skl", "skeleton"}, {"skn", "skin"}, {"eff", "effect"},
        {"atl", "atlas"}, {"wav", "wave"}, {"tga", "tga"},      {"mat", "material"}, {"dds", "dds"}};
    // Counts by extension across all the archives, not per archive.
    std::map<std::string, int> taken;
    for (const auto& entry : fs::recursive_directory_iterator(demo)) {
        if (entry.path().filename() == "Varkhold.dat") {
            std::ifstream in(entry.path(), std::ios::binary);
            SeedOne("gamedbdoc", "demo", std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
        }
        if (entry.path().extension() == ".tts") {
            std::ifstream in(entry.path(), std::ios::binary);
            Seed("tileset", "demo-" + entry.path().stem().string(),
                 std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
        }
        // The comparison is case-sensitive: only the upper-case extension counts as an archive.
        if (entry.path().extension() != ".ZPK")
            continue;
        Q_MountHandle mount = Q_File::MountArchive(EnginePath(entry.path()), 0, 0);
        if (!mount)
            continue;
        std::vector<Q_String> names;
        // The names are collected first and the files opened afterwards, so no file is opened from
        // inside the enumeration callback.
        Q_File::GetMountedArchive(mount)->EnumerateFiles(
            Q_String("*"),
            [](const Q_String& name, void* user) { static_cast<std::vector<Q_String>*>(user)->push_back(name); },
            &names);
        for (const Q_String& name : names) {
            const std::string text = name.GetAnsi() ? name.GetAnsi() : "";
            const std::size_t dot = text.rfind('.');
            if (dot == std::string::npos)
                continue;
            std::string extension = text.substr(dot + 1);
            // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII
            // name could hold.
            for (char& c : extension)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            const auto harness = harnessOf.find(extension);
            // A few of each kind: the tile textures are many and alike.
            if (harness == harnessOf.end() || taken[harness->first]++ >= 8)
                continue;
            Q_File file;
            if (!file.OpenReadIn(name, mount))
                continue;
            std::vector<uint8_t> bytes(std::size_t(file.GetRemaining()));
            // An empty file skips the read and becomes an empty seed; a failed read gives no seed.
            if (!bytes.empty() && !file.Read(bytes.data(), 1, uint32_t(bytes.size())))
                continue;
            std::string seed = "demo-" + text;
            // The folders inside the archive become part of a flat name, so Sound\hit.wav is
            // stored as demo-Sound_hit.wav.
            for (char& c : seed)
                if (c == '\\' || c == '/')
                    c = '_';
            Seed(harness->second, seed, bytes);
        }
        // Reached for each archive that was mounted, as the continues above leave only the current
        // file's turn.
        Q_File::UnmountArchive(mount);
    }
}

// ---- our writers ----

void WriterSeeds()
{
    using models::WriteFile;
    Seed("model", "sample-302", models::WriteModel(models::SampleModel()));
    // The two older versions are written with the effect list emptied.
    for (uint32_t version : {300u, 301u}) {
        models::ModelFile model = models::SampleModel();
        model.version = version;
        model.effects.clear();
        Seed("model", "sample-" + std::to_string(version), models::WriteModel(model));
    }
    {
        models::MeshFile mesh = models::QuadMesh();
        Seed("mesh", "quad", models::WriteMesh(mesh));
        models::MeshAnimation wave;
        wave.name = "wave";
        // The bits must agree with the data added below: stream 0 is the positions, keyed and
        // morphed, and stream 2 the colours, keyed only. Their entries in keyedCounts are filled
        // in to match.
        wave.flags = models::MeshKeyedBit(0) | models::MeshMorphBit(0) | models::MeshKeyedBit(2);
        wave.keyTimes = {0.0f, 0.5f, 1.0f};
        for (int k = 0; k < 3; ++k) {
            models::MeshKey key;
            key.positions = mesh.positions;
            // Lifts the whole quad by the key's number, so it stands at 0, 1 and 2 above its rest
            // height at times 0, 0.5 and 1.
            for (models::Vec3& p : key.positions)
                p.z += float(k);
            key.colors = mesh.colors;
            wave.keys.push_back(key);
        }
        mesh.keyedCounts[0] = uint32_t(mesh.positions.size());
        mesh.keyedCounts[2] = uint32_t(mesh.colors.size());
        mesh.animations.push_back(wave);
        Seed("mesh", "quad-animated", models::WriteMesh(mesh));
    }
    Seed("skeleton", "three-bones", models::WriteSkeleton(models::ThreeBoneSkeleton()));
    Seed("skin", "four-positions", models::WriteSkin(models::FourPositionSkin()));
    {
        models::BoneBoxTableFile table;
        models::BoneBoxRecord box;
        box.bone = 1;
        box.useRotation = 1;
        // Unit length to four digits, as 2 x 0.7071 x 0.7071 is about 1.
        box.rotation = {0.7071f, 0.0f, 0.7071f, 0.0f};
        // Groups of two, no and one boxes, so that an empty group stands between filled ones.
        table.groups = {{box, models::BoneBoxRecord{}}, {}, {box}};
        Seed("bonebox", "three-groups", models::WriteBoneBoxTable(table));
    }
    for (uint32_t version = 7; version <= 15; ++version) {
        effects::EffectFile effect = effects::SampleEffect(version);
        // Versions 8, 10, 12 and 14 get ANSI strings, so both string forms occur without doubling
        // the seeds.
        effect.ansiStrings = version % 2 == 0;
        Seed("effect", "sample-" + std::to_string(version), effects::WriteEffect(effect));
    }
    for (uint32_t version = 1; version <= 3; ++version) {
        effects::AtlasFile atlas;
        atlas.version = version;
        // Six frames in three columns make two full rows.
        atlas.frameCount = 6;
        atlas.columns = 3;
        atlas.texture = "particles.tga";
        atlas.rotation = 1;
        Seed("atlas", "atlas-" + std::to_string(version), effects::WriteAtlas(atlas));
    }

    {
        const std::vector<int16_t> mono = wave::Tone(440.0, 22050, 700, 0.5);
        const std::vector<int16_t> stereo = wave::Tone(330.0, 11025, 500, 0.5, 2);
        Seed("wave", "pcm16-mono", wave::MakePcmWave(mono, 1, 22050, 16));
        Seed("wave", "pcm8-stereo", wave::MakePcmWave(stereo, 2, 11025, 8));
        Seed("wave", "adpcm-mono", wave::MakeMsAdpcmWave(mono, 1, 22050, 256));
        Seed("wave", "adpcm-stereo", wave::MakeMsAdpcmWave(stereo, 2, 11025, 512));
        wave::WaveFile cued;
        cued.AddChunk("fmt ", wave::PcmFormat(1, 22050, 16));
        cued.AddChunk("fact", [] {
            wave::Bytes fact;
            wave::PutU32(fact, 600);
            return fact;
        }());
        cued.AddChunk("cue ", wave::CueChunk({{1, 0}, {2, 300}}));
        // The labels are tied to the cue points by id, so 1 and 2 here must be the ids in the "cue
        // " chunk above.
        cued.AddChunk("LIST", wave::AdtlList({{1, "start"}, {2, "middle"}}));
        cued.AddChunk("data", wave::EncodePcm(mono, 16));
        Seed("wave", "pcm-cues", cued.Build());
        // IMA ADPCM: 4-bit samples, 505 samples in a block of 256 bytes.
        wave::Bytes extra;
        // A block's 4-byte header holds the first sample and the other 252 bytes hold two each: 1
        // + 504 = 505.
        wave::PutU16(extra, 505);
        wave::WaveFile ima;
        ima.AddChunk("fmt ", wave::FormatRecord(0x11, 1, 22050, 11100, 256, 4, extra));
        // Two whole blocks of 256 bytes.
        ima.AddChunk("data", wave::Bytes(512, 0x5A));
        Seed("wave", "ima-mono", ima.Build());
    }

    {
        images::ImageRgba image(5, 3);
        // Every channel stays within a byte (the largest value is 200) and no two pixels are
        // alike, so each position in the image has its own colour.
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                image.At(x, y) = images::Rgba(x * 50, y * 80, 200 - x * 10, 128 + x);
        for (uint32_t bits : {16u, 24u, 32u})
            for (bool top : {false, true}) {
                images::TgaOptions options;
                options.bitsPerPixel = bits;
                options.topLeftOrigin = top;
                // Only the top-left images carry an id. It sits between the header and the pixels,
                // so a reader has to skip it to find them.
                options.imageId = top ? "id" : "";
                Seed("tga", "tga" + std::to_string(bits) + (top ? "-top" : ""), images::EncodeTga(image, options));
            }
        // 8 x 4 pixels are exactly two of the 4 x 4 blocks the DXT formats are built from. With 32
        // pixels the largest product is 31 x 8 = 248, still within a byte.
        images::ImageRgba square(8, 4);
        for (uint32_t i = 0; i < square.pixels.size(); ++i)
            square.pixels[i] = images::Rgba(i * 8, 255 - i * 8, i * 3, i * 8);
        const std::pair<images::DdsFormat, const char*> formats[] = {
            {images::DdsFormat::A8R8G8B8, "argb32"}, {images::DdsFormat::X8R8G8B8, "xrgb32"},
            {images::DdsFormat::R8G8B8, "rgb24"},    {images::DdsFormat::R5G6B5, "rgb565"},
            {images::DdsFormat::A1R5G5B5, "argb1555"}, {images::DdsFormat::A4R4G4B4, "argb4444"},
            {images::DdsFormat::Dxt1, "dxt1"},       {images::DdsFormat::Dxt3, "dxt3"},
            {images::DdsFormat::Dxt5, "dxt5"}};
        for (const auto& [format, label] : formats) {
            images::DdsOptions options;
            options.format = format;
            options.mipmaps = format == images::DdsFormat::Dxt1 || format == images::DdsFormat::A8R8G8B8;
            options.alphaBitDepth = format == images::DdsFormat::A8R8G8B8 ? 8 : 0;
            std::vector<uint8_t> bytes = images::EncodeDds(square, options);
            // The DDS harness cuts this byte off again. 1 asks for an opaque texture; 6 sets both
            // depth bits, of which the harness tests the 16-bit one first and so uses only that.
            bytes.push_back(uint8_t(options.mipmaps ? 1 : 6)); // the load flags
            Seed("dds", label, bytes);
        }
    }

    for (uint32_t version : {1u, 2u, 4u, 5u, 6u})
        for (mat::StringForm form : {mat::StringForm::Wide, mat::StringForm::Ansi}) {
            mat::Material material;
            material.name = mat::Text("Stone");
            material.texture = mat::Text("stone.tga");
            // Bits 0 and 2, the two stages given a texture below; the mask and the filled stages
            // belong together.
            material.stageMask = 0x5;
            material.stages[0].texture = mat::Text("stone.tga");
            material.stages[2].texture = mat::Text("detail.tga");
            material.stringForm = form;
            Seed("material",
                 "v" + std::to_string(version) + (form == mat::StringForm::Ansi ? "-ansi" : "-wide"),
                 mat::Build(material, version));
        }

    {
        tileset::TileSet set;
        set.setName = tileset::Text("Fuzz");
        set.entries = {{tileset::Text("Grass"), 1, tileset::Text("grass"), 0, 0xFF20A020u},
                       {tileset::Text("Rock"), 2, tileset::Text("rock"), 1, 0xFF808080u},
                       {tileset::Text("Water"), 255, tileset::Text("water"), 2, 0xFF2040C0u}};
        set.tiles = {tileset::Text("Primary\\aaaa00.tga"), tileset::Text("Binary_ab\\aaab00.tga")};
        for (uint32_t version = 1; version <= 4; ++version) {
            set.version = version;
            Seed("tileset", "set-v" + std::to_string(version), tileset::Build(set));
        }
    }

    // The first is an ordinary profile with a quoted value that begins with blanks. The second has
    // a byte-order mark, CRLF line ends, two comment styles, a line without "=" and a repeated
    // key. The third has empty and unclosed section names, an empty key, an unclosed quote and
    // 4294967295, the largest 32-bit value.
    const std::pair<const char*, std::string> profiles[] = {
        {"editor", "[Settings]\nBack Clip Plane=300\nViewOptions=0x22FF\n[BrushFiles]\nData=\"  brush one\"\n"
                   "[Recent File List]\nFile1=C:\\levels\\one.vmp\n"},
        {"comments", "\xEF\xBB\xBF; a comment\r\n# another\r\n[Paths]\r\nkey = value with blanks  \r\n"
                     "damaged line\r\n[Settings]\r\nViewOptions=-1\r\nViewOptions=2\r\n"},
        {"odd", "[]\n=value\n[Settings\nkey==\n\"quoted\"=\"x\n[settings]\nA=4294967295\n"}};
    for (const auto& [label, text] : profiles)
        Seed("profile", label, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = fs::absolute(argv[1]);
    fs::create_directories(g_root);

    Seed("string", "wide", Written([](Q_File& f) {
             Q_String(u"Data_Units \u00E9t\u00E9").Write(f);
             Q_String().Write(f);
             Q_String(u"Terrain\\Textures.ZPK").Write(f);
         }));
    // Written by hand: a leading 1 where the wide form has 0, the length 6 low byte first, then
    // five characters and their terminator. 0x80 and 0xE9 lie outside ASCII.
    Seed("string", "ansi", {1, 6, 0, 0, 0, 'c', 0x80, 0xE9, 'a', 'b', 0});

    Seed("bitset", "sets", Written([](Q_File& f) {
             Q_BitSet set;
             set.Init(100);
             // Sets 34 of the 100 bits, from 0 to 99, so the first and the last are both set. The
             // empty set written after it gives the harness a set of no bits.
             for (uint32_t i = 0; i < 100; i += 3)
                 set.SetBit(i);
             set.Write(f);
             Q_BitSet().Write(f);
         }));

    {
        Q_Array<Q_String> names(8, 8);
        names.Reset();
        // Unsorted on purpose for SetSorted, with a one-letter and an empty name among them.
        for (const char16_t* name : {u"Textures", u"sound\\sfx", u"Models", u"a", u""})
            names.Add(Q_String(name));
        Q_StringArray array;
        array.SetSorted(names);
        std::vector<uint8_t> packed(array.GetPackedSize());
        array.Pack(packed.data(), uint32_t(packed.size()));
        Seed("stringarray", "names", packed);
    }

    std::vector<uint8_t> data = Text(3000);
    // Text followed by a run of 600 zeros gives the packers both scattered matches and one long
    // repeat, 3600 bytes in all.
    data.insert(data.end(), 600, 0);
    Seed("unpack", "packed", zpk::PackBlock(data, true));
    // The first 40 bytes only, without the flag that asks for packing.
    Seed("unpack", "stored", zpk::PackBlock(std::vector<uint8_t>(data.begin(), data.begin() + 40)));
    for (unsigned type : {0u, 1u})
        for (unsigned dict : {1024u, 2048u, 4096u})
            Seed("explode", "type" + std::to_string(type) + "-" + std::to_string(dict),
                 Implode(data, type, dict));

    {
        zpk::ZpkWriter w;
        // The entries cover default, stored and packed storage, an empty file, names in nested
        // folders and one at the root.
        w.Add("Sound\\SFX\\hit.wav", TextString(2000));
        w.Add("Sound\\Music\\theme.wav", "a stored entry", zpk::Storage::Stored);
        w.Add("readme.txt", TextString(500), zpk::Storage::Packed);
        w.Add("empty.dat", std::string());
        w.SetIndexArrays({1, 2}, {3});
        w.SetRecords({{1, 2, 3, 4, 5, 6, 7, 8}});
        std::vector<uint8_t> archive = w.Build();
        for (uint8_t choice = 0; choice < 4; ++choice) {
            std::vector<uint8_t> seed = archive;
            seed.push_back(choice); // flat names and the table set
            Seed("zpk", "archive" + std::to_string(choice), seed);
        }
    }

    for (gamedb::StringForm form : {gamedb::StringForm::Wide, gamedb::StringForm::Ansi}) {
        gamedb::Database db;
        db.stringForm = form;
        db.enums.push_back({"Enum_UnitType", {{"Peasant", 0}, {"Archer", 3}}});
        db.enums.push_back({"Enum_Empty", {}});
        db.tables.push_back(
            {"Data_Units",
             {{"Name", gamedb::kTypeString}, {"Type", gamedb::kTypeInt}, {"Speed", gamedb::kTypeFloat}},
             {{"Peasant", 0, 1.5f}, {"Archer", 3, 2.25f}}});
        // Covers the column types the first table leaves out. 200 does not fit a signed byte and
        // -1 needs a signed short, so a mix-up of signs changes the value.
        db.tables.push_back({"Data_Types",
                             {{"Letter", gamedb::kTypeChar},
                              {"Flag", gamedb::kTypeByte},
                              {"Level", gamedb::kTypeUByte},
                              {"Cost", gamedb::kTypeShort},
                              {"Weight", gamedb::kTypeDouble}},
                             {{u'a', 1, 200, -1, 0.125}}});
        Seed("gamedb", form == gamedb::StringForm::Wide ? "wide" : "ansi", gamedb::Build(db));
    }

    LevelSeeds();
    PresetSeeds();
    WriterSeeds();
    DemoSeeds();
    // Last, because DemoSeeds reads from this folder; left behind, it would stand among the
    // harness folders.
    fs::remove_all(g_root / "demo-data");
    return 0;
}
