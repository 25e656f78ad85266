// Writes a starting corpus for every harness, made with our writers:
//   fuzz_seeds <folder>   ->   <folder>/<harness>/<seed files>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameDbWriter.h"
#include "Q_BitSet.h"
#include "Q_File.h"
#include "Q_Pack.h"
#include "Q_StringArray.h"
#include "ZpkWriter.h"
#include "pkware/PkImplode.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

void Seed(const char* harness, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(g_root / harness);
    std::ofstream(g_root / harness / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string TextString(std::size_t size)
{
    const std::string words = "the terrain and the water of the level, the forest and the rice field; ";
    std::string out;
    while (out.size() < size)
        out += words;
    out.resize(size);
    return out;
}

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
    const fs::path path = g_root / "scratch.bin";
    std::string engine = "C:" + path.string();
    for (char& c : engine)
        if (c == '/')
            c = '\\';
    Q_File out;
    out.OpenWrite(Q_String(engine.c_str()), 0);
    write(out);
    out.Close();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return bytes;
}

struct Sink {
    const std::vector<uint8_t>* input;
    std::size_t position = 0;
    std::vector<uint8_t> output;
};

std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, unsigned type, unsigned dict)
{
    std::vector<char> work(PK_IMPLODE_WORK_SIZE);
    Sink sink{&data, 0, {}};
    PK_Implode(
        [](char* buffer, unsigned int* size, void* context) -> unsigned int {
            Sink& s = *static_cast<Sink*>(context);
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
    Seed("string", "ansi", {1, 6, 0, 0, 0, 'c', 0x80, 0xE9, 'a', 'b', 0});

    Seed("bitset", "sets", Written([](Q_File& f) {
             Q_BitSet set;
             set.Init(100);
             for (uint32_t i = 0; i < 100; i += 3)
                 set.SetBit(i);
             set.Write(f);
             Q_BitSet().Write(f);
         }));

    {
        Q_Array<Q_String> names(8, 8);
        names.Reset();
        for (const char16_t* name : {u"Textures", u"sound\\sfx", u"Models", u"a", u""})
            names.Add(Q_String(name));
        Q_StringArray array;
        array.SetSorted(names);
        std::vector<uint8_t> packed(array.GetPackedSize());
        array.Pack(packed.data(), uint32_t(packed.size()));
        Seed("stringarray", "names", packed);
    }

    std::vector<uint8_t> data = Text(3000);
    data.insert(data.end(), 600, 0);
    Seed("unpack", "packed", zpk::PackBlock(data, true));
    Seed("unpack", "stored", zpk::PackBlock(std::vector<uint8_t>(data.begin(), data.begin() + 40)));
    for (unsigned type : {0u, 1u})
        for (unsigned dict : {1024u, 2048u, 4096u})
            Seed("explode", "type" + std::to_string(type) + "-" + std::to_string(dict),
                 Implode(data, type, dict));

    {
        zpk::ZpkWriter w;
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
        db.tables.push_back({"Data_Types",
                             {{"Letter", gamedb::kTypeChar},
                              {"Flag", gamedb::kTypeByte},
                              {"Level", gamedb::kTypeUByte},
                              {"Cost", gamedb::kTypeShort},
                              {"Weight", gamedb::kTypeDouble}},
                             {{u'a', 1, 200, -1, 0.125}}});
        Seed("gamedb", form == gamedb::StringForm::Wide ? "wide" : "ansi", gamedb::Build(db));
    }
    return 0;
}
