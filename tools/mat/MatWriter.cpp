/*
 * Serialises a Material into a little-endian byte vector whose fields depend on the version
 * number, and can store the result as a file. Build sends everything through one ByteSink, so the
 * order of its calls is the file layout. WriteFile chains Build and WriteBytes.
 */
#include "MatWriter.h"

#include <cstring>
#include <fstream>

namespace mat {

namespace {

class ByteSink {
  public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float v)
    {
        // The bit pattern is copied with memcpy because reading a float through a uint32_t pointer
        // would break the aliasing rules.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    // The serialised string: flag, count including the NUL, the units.
    void String(const std::u16string& text, StringForm form)
    {
        const uint32_t count = static_cast<uint32_t>(text.size() + 1);
        U8(form == StringForm::Ansi ? 1 : 0);
        U32(count);
        for (char16_t unit : text) {
            if (form == StringForm::Ansi)
                U8(static_cast<uint8_t>(unit));
            else
                U16(unit);
        }
        if (form == StringForm::Ansi)
            U8(0);
        else
            U16(0);
    }
};

void WriteSources(ByteSink& out, const Material& m)
{
    out.U32(m.diffuseSource);
    out.U32(m.ambientSource);
    out.U32(m.specularSource);
    out.U32(m.emissiveSource);
}

} // namespace

std::vector<uint8_t> Build(const Material& m, uint32_t version)
{
    ByteSink out;
    out.U32(version);
    switch (version) {
    case 1:
    case 2:
    case 4:
        out.String(m.name, m.stringForm);
        out.U32(m.diffuse);
        out.U32(m.ambient);
        out.U32(m.specular);
        out.U32(m.emissive);
        out.F32(m.power);
        out.U32(m.minFilter);
        out.U32(m.magFilter);
        // Bit 0 announces the texture string, so it comes from m.texture alone and is masked out
        // of extraFlags. With extraFlags 5 the word is 5 when there is a texture and 4 when there
        // is none.
        out.U32((m.texture.empty() ? 0u : 1u) | (m.extraFlags & ~1u));
        if (!m.texture.empty())
            out.String(m.texture, m.stringForm);
        if (version == 1)
            break;
        out.U32(m.address);
        out.U32(m.reserved);
        if (version == 4)
            WriteSources(out, m);
        break;
    case 5:
    case 6:
        out.String(m.name, m.stringForm);
        if (version == 6)
            out.U32(m.textureFactor);
        out.U32(m.diffuse);
        out.U32(m.ambient);
        out.U32(m.specular);
        out.U32(m.emissive);
        out.F32(m.power);
        WriteSources(out, m);
        out.U32(m.stageMask);
        // Each of the eight stages writes its two words; the mask decides only whether a string
        // follows. A stageMask of 5 puts strings after stages 0 and 2.
        for (uint32_t i = 0; i < 8; ++i) {
            out.U32(m.stages[i].word1);
            out.U32(m.stages[i].word2);
            if (m.stageMask & (1u << i))
                out.String(m.stages[i].texture, m.stringForm);
        }
        break;
    // Any other number, 3 included, yields just the four version bytes.
    default:
        break;
    }
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(out.bytes);
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path)
{
    // The error is not examined here, because a folder that could not be made shows up as a failed
    // open below.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

bool WriteFile(const Material& material, uint32_t version, const std::filesystem::path& path)
{
    return WriteBytes(Build(material, version), path);
}

std::u16string Text(const char* ascii)
{
    std::u16string text;
    // A null pointer gives an empty string. Going through unsigned char stops sign extension, so
    // byte 0xE9 becomes 0x00E9 and not 0xFFE9.
    for (const char* at = ascii; at && *at; ++at)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*at)));
    return text;
}

} // namespace mat
