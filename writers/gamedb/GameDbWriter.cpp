/*
 * Serialises a database description into one byte buffer and can save it to disk. Build writes
 * front to back, leaving zeroed fields wherever an offset is not yet known, records where each
 * block lands, and patches the offsets in at the end. Cell values are converted only when a row is
 * written, according to the column's type, while UTF-8 text becomes UTF-16 on the way in. The
 * recorded positions can be handed to the caller, who can then use the Put functions to overwrite
 * chosen fields of the finished bytes.
 */
#include "GameDbWriter.h"

#include "ByteWriter.h"
#include "FileBytes.h"

namespace gamedb {

namespace {

using toolscommon::ByteWriter;
using toolscommon::PatchLE;

// Reserves a u64 field to be filled in later.
uint64_t Placeholder64(ByteWriter& out)
{
    // A position is returned rather than a pointer, since later writes can reallocate the buffer.
    const uint64_t at = out.Pos();
    out.U64(0);
    return at;
}

// A double loses its fraction towards zero (2.9 gives 2, -2.9 gives -2); a text gives its first
// UTF-16 unit, or 0 when empty.
int64_t AsInteger(const Cell& cell)
{
    if (auto* i = std::get_if<int64_t>(&cell.value))
        return *i;
    if (auto* d = std::get_if<double>(&cell.value))
        return static_cast<int64_t>(*d);
    const auto& text = std::get<std::u16string>(cell.value);
    return text.empty() ? 0 : text[0];
}

// Texts are not parsed: a cell holding "1.5" gives 0.0 in a floating-point column.
double AsDouble(const Cell& cell)
{
    if (auto* i = std::get_if<int64_t>(&cell.value))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&cell.value))
        return *d;
    return 0.0;
}

std::u16string AsText(const Cell& cell)
{
    if (auto* text = std::get_if<std::u16string>(&cell.value))
        return *text;
    // std::to_string prints a double with six decimals, so 1.5 becomes "1.500000". The result is
    // plain ASCII, which lets each char widen directly to a unit.
    std::string digits;
    if (auto* i = std::get_if<int64_t>(&cell.value))
        digits = std::to_string(*i);
    else
        digits = std::to_string(std::get<double>(cell.value));
    return std::u16string(digits.begin(), digits.end());
}

void WriteValue(ByteWriter& out, uint32_t type, const Cell& cell, bool ansi)
{
    switch (type) {
    // Only the low byte is kept: 300 (0x12C) is stored as 0x2C.
    case kTypeByte:
    case kTypeUByte:
        out.U8(static_cast<uint8_t>(AsInteger(cell)));
        break;
    case kTypeChar:
    case kTypeShort:
        out.U16(static_cast<uint16_t>(AsInteger(cell)));
        break;
    case kTypeInt:
        out.U32(static_cast<uint32_t>(AsInteger(cell)));
        break;
    case kTypeFloat:
        out.F32(static_cast<float>(AsDouble(cell)));
        break;
    case kTypeDouble:
        out.F64(AsDouble(cell));
        break;
    case kTypeString:
        out.String(AsText(cell), ansi);
        break;
    default:
        break; // an unknown type has no value bytes
    }
}

} // namespace

Cell::Cell(std::string_view utf8) : value(Utf8ToUtf16(utf8)) {}

// Decodes one sequence per pass. A bad one yields U+FFFD and moves on by a single byte, so
// decoding picks up again at the next valid lead byte; a cut-off E2 82 at the end therefore gives
// two U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        int extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Checks that the last continuation byte exists before any is read. For E2 82 AC, the lead
        // leaves 2, then 0x82, then 0x20AC.
        bool ok = i + extra < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Surrogate values and anything above U+10FFFF are refused even when the bytes are well
        // formed.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Codes beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return out;
}

std::vector<uint8_t> Build(const Database& db, Layout* layout)
{
    const bool ansi = db.stringForm == StringForm::Ansi;
    ByteWriter out;
    Layout where;

    out.U32(db.version);
    // With the 4-byte version these two fields make up the 20-byte header, so the enumeration
    // block starts at kHeaderSize.
    const uint64_t enumBlockField = Placeholder64(out);
    const uint64_t dataBlockField = Placeholder64(out);

    // Enumeration block: count, offsets, names; then each enumeration.
    where.enumBlock = out.Pos();
    out.U32(static_cast<uint32_t>(db.enums.size()));
    std::vector<uint64_t> enumFields;
    for (size_t i = 0; i < db.enums.size(); ++i)
        enumFields.push_back(Placeholder64(out));
    for (const auto& e : db.enums)
        out.String(Utf8ToUtf16(e.name), ansi);
    for (size_t i = 0; i < db.enums.size(); ++i) {
        const auto& e = db.enums[i];
        where.enumOffsets.push_back(out.Pos());
        out.U32(static_cast<uint32_t>(e.entries.size()));
        for (const auto& entry : e.entries)
            out.String(Utf8ToUtf16(entry.name), ansi);
        // The values need their own loop because they follow all the names instead of alternating
        // with them.
        for (const auto& entry : e.entries)
            out.U32(entry.value);
    }

    // Data block: count, directory offsets, row block offsets, names; then each
    // table's column directory and row block.
    where.dataBlock = out.Pos();
    out.U32(static_cast<uint32_t>(db.tables.size()));
    std::vector<uint64_t> dirFields, rowFields;
    for (size_t i = 0; i < db.tables.size(); ++i)
        dirFields.push_back(Placeholder64(out));
    // Kept apart from the loop above, since the file stores all directory offsets before the first
    // row block offset.
    for (size_t i = 0; i < db.tables.size(); ++i)
        rowFields.push_back(Placeholder64(out));
    for (const auto& t : db.tables)
        out.String(Utf8ToUtf16(t.name), ansi);
    for (const auto& t : db.tables) {
        where.columnDirOffsets.push_back(out.Pos());
        out.U32(static_cast<uint32_t>(t.columns.size()));
        for (const auto& c : t.columns)
            out.U32(c.type);
        for (const auto& c : t.columns)
            out.String(Utf8ToUtf16(c.name), ansi);
    }
    // Two fillers are needed: a default Cell holds the integer 0, which a string column would
    // write as the text "0".
    const Cell empty;
    const Cell emptyText{std::u16string()};
    for (const auto& t : db.tables) {
        where.rowBlockOffsets.push_back(out.Pos());
        out.U32(static_cast<uint32_t>(t.rows.size()));
        for (const auto& row : t.rows) {
            // Looping over the columns gives every row the same number of values: missing cells
            // are filled in, and cells past the last column are ignored.
            for (size_t c = 0; c < t.columns.size(); ++c) {
                const uint32_t type = t.columns[c].type;
                const Cell& cell = c < row.size() ? row[c] : (type == kTypeString ? emptyText : empty);
                WriteValue(out, type, cell, ansi);
            }
        }
    }
    where.size = out.Pos();

    // Overwrites the reserved fields in place, so the size recorded above stays right.
    PatchLE(out.bytes, enumBlockField, where.enumBlock, 8);
    PatchLE(out.bytes, dataBlockField, where.dataBlock, 8);
    for (size_t i = 0; i < enumFields.size(); ++i)
        PatchLE(out.bytes, enumFields[i], where.enumOffsets[i], 8);
    for (size_t i = 0; i < dirFields.size(); ++i) {
        PatchLE(out.bytes, dirFields[i], where.columnDirOffsets[i], 8);
        PatchLE(out.bytes, rowFields[i], where.rowBlockOffsets[i], 8);
    }

    // Has to come after the patches, which still read the vectors that are moved out here.
    if (layout)
        *layout = std::move(where);
    // The explicit move avoids a copy, as a member of a local object is not moved automatically on
    // return.
    return std::move(out.bytes);
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path)
{
    return toolscommon::WriteFileBytes(path, bytes);
}

// Build runs first, so layout is filled in even when the write fails.
bool WriteFile(const Database& db, const std::filesystem::path& path, Layout* layout)
{
    return WriteBytes(Build(db, layout), path);
}

void PutU8(std::vector<uint8_t>& bytes, uint64_t offset, uint8_t value)
{
    PatchLE(bytes, offset, value, 1);
}
// Four bytes is the width of the stored counts: at Layout::rowBlockOffsets[i] this replaces the
// row count of table i.
void PutU32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value)
{
    PatchLE(bytes, offset, value, 4);
}
// Eight bytes suits the offset fields, such as the one at kDataBlockFieldOffset.
void PutU64(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value)
{
    PatchLE(bytes, offset, value, 8);
}

} // namespace gamedb
