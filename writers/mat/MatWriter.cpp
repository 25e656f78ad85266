/*
 * Serializes a material in one of several numbered layouts and stores the bytes. Build writes the
 * version word and then the fields that version has, in a fixed order; WriteFile passes the result
 * to WriteBytes, which creates the folders first. Text widens plain characters to the UTF-16
 * strings.
 */
#include "MatWriter.h"

#include "ByteWriter.h"
#include "FileBytes.h"

namespace mat {

namespace {

using toolscommon::ByteWriter;

void WriteSources(ByteWriter& out, const Material& m)
{
    out.U32(m.diffuseSource);
    out.U32(m.ambientSource);
    out.U32(m.specularSource);
    out.U32(m.emissiveSource);
}

} // namespace

std::vector<uint8_t> Build(const Material& m, uint32_t version)
{
    const bool ansi = m.stringForm == StringForm::Ansi;
    ByteWriter out;
    out.U32(version);
    switch (version) {
    case 1:
    case 2:
    case 4:
        out.String(m.name, ansi);
        out.U32(m.diffuse);
        out.U32(m.ambient);
        out.U32(m.specular);
        out.U32(m.emissive);
        out.F32(m.power);
        out.U32(m.minFilter);
        out.U32(m.magFilter);
        // Bit 0 always follows whether a texture name comes next, so the caller's own bit 0 is
        // masked out: extraFlags 3 without a texture writes 2.
        out.U32((m.texture.empty() ? 0u : 1u) | (m.extraFlags & ~1u));
        if (!m.texture.empty())
            out.String(m.texture, ansi);
        if (version == 1)
            break;
        out.U32(m.address);
        out.U32(m.reserved);
        if (version == 4)
            WriteSources(out, m);
        break;
    case 5:
    case 6:
        out.String(m.name, ansi);
        if (version == 6)
            out.U32(m.textureFactor);
        out.U32(m.diffuse);
        out.U32(m.ambient);
        out.U32(m.specular);
        out.U32(m.emissive);
        out.F32(m.power);
        WriteSources(out, m);
        out.U32(m.stageMask);
        // All eight stages write their two words, but only those in the mask add a name: mask 5
        // gives names for stages 0 and 2.
        for (uint32_t i = 0; i < 8; ++i) {
            out.U32(m.stages[i].word1);
            out.U32(m.stages[i].word2);
            if (m.stageMask & (1u << i))
                out.String(m.stages[i].texture, ansi);
        }
        break;
    // An unknown version yields the version word alone.
    default:
        break;
    }
    return std::move(out.bytes);
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path)
{
    // Takes the folder error so that nothing is thrown for it; the result comes from the write
    // alone.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    return toolscommon::WriteFileBytes(path, bytes);
}

bool WriteFile(const Material& material, uint32_t version, const std::filesystem::path& path)
{
    return WriteBytes(Build(material, version), path);
}

std::u16string Text(const char* ascii)
{
    std::u16string text;
    // A null pointer gives empty text. The cast through unsigned char prevents sign extension, so
    // byte 0xE9 becomes 0x00E9.
    for (const char* at = ascii; at && *at; ++at)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*at)));
    return text;
}

} // namespace mat
