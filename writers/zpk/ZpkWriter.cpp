/*
 * Assembles an archive in memory from named entries, each of which has a name in two parallel
 * sets. Add validates and collects entries; Build packs their data, derives sorted folder and file
 * tables for each set, and writes the header, two sets of rows, the tables and the data. Both
 * sets' rows point at the same stored data. Offsets are worked out before the rows are written, so
 * the tables and packed data must be finished first. Names are compared by their folded form
 * throughout.
 */
#include "ZpkWriter.h"

#include "pkware/PkCrc32.h"
#include "pkware/PkImplode.h"
#include "ByteWriter.h"
#include "FileBytes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace zpk {

namespace {

using toolscommon::ByteWriter;

// Stands in a row for "no folder". As the largest 32-bit value it also sorts those rows behind the
// ones with a folder.
constexpr uint32_t kNoFolder = 0xFFFFFFFFu;

std::u16string Folded(const std::u16string& s)
{
    // Folds A to Z alone; accented and other letters still differ by case.
    std::u16string out = s;
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// "folder\file" into its folder (empty for none) and file name.
void Split(const std::u16string& name, std::u16string& folder, std::u16string& file)
{
    // Cuts at the last backslash: "a\b\c.txt" gives folder "a\b" and file "c.txt", so nested
    // folders stay one name.
    const std::size_t slash = name.rfind(u'\\');
    if (slash == std::u16string::npos) {
        folder.clear();
        file = name;
    } else {
        folder = name.substr(0, slash);
        file = name.substr(slash + 1);
    }
}

// What the two implode callbacks share: a read cursor over the input and the buffer to append to.
// Both vectors are borrowed and must outlive the PK_Implode call.
struct ImplodeStreams {
    const std::vector<uint8_t>* in;
    std::size_t position;
    std::vector<uint8_t>* out;
};

unsigned int ReadData(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<ImplodeStreams*>(context);
    // Hands out at most what is left. Once the input is used up this returns 0, which tells the
    // compressor to finish.
    const std::size_t n = std::min<std::size_t>(*size, s.in->size() - s.position);
    if (n)
        std::memcpy(buffer, s.in->data() + s.position, n);
    s.position += n;
    return static_cast<unsigned int>(n);
}

void WriteData(char* buffer, unsigned int* size, void* context)
{
    auto& s = *static_cast<ImplodeStreams*>(context);
    s.out->insert(s.out->end(), buffer, buffer + *size);
}

uint32_t Crc32(const std::vector<uint8_t>& data)
{
    // Starts from all ones and inverts at the end, as the usual CRC-32 does; empty data yields 0.
    uint32_t crc = 0xFFFFFFFFu;
    unsigned int size = static_cast<unsigned int>(data.size());
    if (size)
        crc = PK_Crc32(reinterpret_cast<const char*>(data.data()), &size, &crc);
    return ~crc;
}

// One name table of a set: the names, sorted, each once (letter case ignored;
// the first spelling added is kept), and where each folded name went.
struct NameTable {
    std::vector<std::u16string> names;
    std::map<std::u16string, uint32_t> index;

    // Sorting comes after duplicates are dropped, and the index is filled last, since it records
    // final positions. "Data", "data", "Art" become "Art", "Data", with "art" at 0 and "data" at
    // 1.
    void Build(std::vector<std::u16string> all)
    {
        std::vector<std::u16string> unique;
        std::map<std::u16string, bool> seen;
        for (const std::u16string& n : all)
            if (seen.emplace(Folded(n), true).second)
                unique.push_back(n);
        std::stable_sort(unique.begin(), unique.end(), NameLess);
        names = std::move(unique);
        for (uint32_t i = 0; i < names.size(); ++i)
            index[Folded(names[i])] = i;
    }
    // Throws for a name that was not given to Build; ZpkWriter looks up the same names it built
    // from.
    uint32_t IndexOf(const std::u16string& n) const { return index.at(Folded(n)); }
};

} // namespace

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int extra = 0;
        // The lead byte tells how many bytes follow and supplies the top bits: C3 A9 becomes 0xE9.
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        // The length test ends a sequence cut off by the end of the text without reading past it.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, split into D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool NameLess(const std::u16string& a, const std::u16string& b)
{
    return Folded(a) < Folded(b);
}

std::vector<uint8_t> PackBlock(const std::vector<uint8_t>& data, bool force)
{
    // Empty data gives no block at all, not even the 12-byte header.
    if (data.empty())
        return {};
    std::vector<uint8_t> packed;
    {
        auto work = std::make_unique<char[]>(PK_IMPLODE_WORK_SIZE);
        ImplodeStreams s{&data, 0, &packed};
        unsigned int type = PK_BINARY, dictSize = PK_DICT_1024;
        PK_Implode(ReadData, WriteData, work.get(), &s, &type, &dictSize);
    }
    // `force` accepts a result that grew, but never one of equal size, which is stored raw. The
    // two sizes in the header therefore differ exactly when the body is packed.
    const bool usePacked = packed.size() != data.size() && (force || packed.size() < data.size());
    const std::vector<uint8_t>& stored = usePacked ? packed : data;
    ByteWriter block;
    block.U32(static_cast<uint32_t>(stored.size()));
    block.U32(static_cast<uint32_t>(data.size()));
    // The checksum is of the unpacked data, whichever form is stored.
    block.U32(Crc32(data));
    block.Append(stored);
    // A member is not moved implicitly on return, so without std::move the buffer would be copied.
    return std::move(block.bytes);
}

std::vector<uint8_t> PackNames(const std::vector<std::u16string>& names)
{
    ByteWriter out;
    // The byte total includes its own 8-byte header and a NUL per name: "a" and "bc" give 8 + 4 +
    // 6 = 18.
    uint32_t total = 8;
    for (const std::u16string& n : names)
        total += 2 * static_cast<uint32_t>(n.size() + 1);
    out.U32(static_cast<uint32_t>(names.size()));
    out.U32(total);
    for (const std::u16string& n : names) {
        for (char16_t c : n)
            out.U16(c);
        out.U16(0);
    }
    return std::move(out.bytes);
}

// Refuses a name that ends in a backslash, or one already present in the same set with letter case
// ignored. The checks for both sets run before anything is stored, so a refusal leaves the archive
// as it was.
bool ZpkWriter::Add(const std::string& name, std::vector<uint8_t> data, Storage storage,
                    const std::string& secondName)
{
    Entry entry;
    entry.name[0] = Utf16FromUtf8(name);
    entry.name[1] = secondName.empty() ? entry.name[0] : Utf16FromUtf8(secondName);
    for (int set = 0; set < 2; ++set) {
        std::u16string folder, file;
        Split(entry.name[set], folder, file);
        if (file.empty())
            return false;
        for (const Entry& other : m_entries)
            if (Folded(other.name[set]) == Folded(entry.name[set]))
                return false;
    }
    entry.data = std::move(data);
    entry.storage = storage;
    m_entries.push_back(std::move(entry));
    return true;
}

bool ZpkWriter::Add(const std::string& name, const std::string& data, Storage storage,
                    const std::string& secondName)
{
    return Add(name, std::vector<uint8_t>(data.begin(), data.end()), storage, secondName);
}

void ZpkWriter::SetIndexArrays(std::vector<uint32_t> first, std::vector<uint32_t> second)
{
    m_indexArrays[0] = std::move(first);
    m_indexArrays[1] = std::move(second);
}

std::vector<uint8_t> ZpkWriter::Build() const
{
    const uint32_t count = static_cast<uint32_t>(m_entries.size());

    // The entries' data as it will be stored.
    struct Data {
        std::vector<uint8_t> bytes;
        bool packed;
    };
    std::vector<Data> data(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        std::vector<uint8_t> block;
        // Storage::Packed forces packing; a mode other than Stored and Packed keeps the result
        // only when it is smaller.
        if (e.storage != Storage::Stored && !e.data.empty())
            block = PackBlock(e.data, e.storage == Storage::Packed);
        // 12 is the block header of three u32 values, left out of the comparison. Data that did
        // not shrink is stored bare, without that header, and so is empty data.
        const bool packed =
            !block.empty() && (e.storage == Storage::Packed || block.size() - 12 < e.data.size());
        data[i] = packed ? Data{std::move(block), true} : Data{e.data, false};
    }

    // Each set's name tables and its entries in table order.
    NameTable folders[2], files[2];
    struct Row {
        uint32_t folder, file, entry;
    };
    std::vector<Row> rows[2];
    for (int set = 0; set < 2; ++set) {
        std::vector<std::u16string> folderNames, fileNames;
        for (const Entry& e : m_entries) {
            std::u16string folder, file;
            Split(e.name[set], folder, file);
            if (!folder.empty())
                folderNames.push_back(folder);
            fileNames.push_back(file);
        }
        // Both tables must be complete before the rows below ask them for indices.
        folders[set].Build(folderNames);
        files[set].Build(fileNames);
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string folder, file;
            Split(m_entries[i].name[set], folder, file);
            rows[set].push_back(
                {folder.empty() ? kNoFolder : folders[set].IndexOf(folder), files[set].IndexOf(file), i});
        }
        // Table indices follow the sorted names, so comparing numbers orders rows by folder, then
        // file. Add admits no duplicates, so no two rows tie and an unstable sort is enough.
        std::sort(rows[set].begin(), rows[set].end(), [](const Row& a, const Row& b) {
            return a.folder != b.folder ? a.folder < b.folder : a.file < b.file;
        });
    }

    ByteWriter tables;
    // Gives both folder tables, then both file tables. Even an empty table has its 8-byte names
    // header, so a block is written for it.
    for (NameTable* table : {folders, files})
        for (int set = 0; set < 2; ++set)
            tables.Append(PackBlock(PackNames(table[set].names)));
    // Both lengths come before either array.
    for (int set = 0; set < 2; ++set)
        tables.U32(static_cast<uint32_t>(m_indexArrays[set].size()));
    for (int set = 0; set < 2; ++set)
        for (uint32_t v : m_indexArrays[set])
            tables.U32(v);
    for (const auto& record : m_records)
        tables.Append(record);

    ByteWriter out;
    out.bytes.assign(m_preamble.begin(), m_preamble.end());
    out.U8(0x1A);
    out.U32(6);
    out.U32(count);
    out.U32(static_cast<uint32_t>(m_records.size()));
    out.bytes.resize(out.bytes.size() + 20, 0);

    std::vector<uint64_t> offsets(count);
    // Data begins after the header written so far, two sets of 40-byte rows (six u32 and two u64)
    // and the tables. With no preamble, one entry and 100 bytes of tables that is 33 + 80 + 100 =
    // 213. A change to the row layout must change the 40 too.
    uint64_t offset = out.Pos() + 2 * 40 * uint64_t(count) + tables.Pos();
    for (uint32_t i = 0; i < count; ++i) {
        offsets[i] = offset;
        offset += data[i].bytes.size();
    }
    for (int set = 0; set < 2; ++set) {
        for (const Row& row : rows[set]) {
            const Data& d = data[row.entry];
            out.U32(d.packed ? 1 : 0);
            out.U32(row.folder);
            out.U32(row.file);
            out.U32(static_cast<uint32_t>(m_entries[row.entry].data.size()));
            // The stored size leaves out the block header, while the offset of a packed entry
            // points at that header.
            out.U32(static_cast<uint32_t>(d.packed ? d.bytes.size() - 12 : d.bytes.size()));
            out.U32(0);
            out.U64(offsets[row.entry]);
            out.U64(0);
        }
    }
    out.Append(tables.bytes);
    // Must run in the order used for the offsets, which is the order of adding and not the sorted
    // order of the rows.
    for (const Data& d : data)
        out.Append(d.bytes);
    return std::move(out.bytes);
}

bool ZpkWriter::Write(const std::filesystem::path& path) const
{
    return toolscommon::WriteFileBytes(path, Build());
}

} // namespace zpk
