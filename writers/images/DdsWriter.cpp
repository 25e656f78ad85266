/*
 * Turns an RGBA image into the bytes of a DDS texture and can store them in a file. EncodeDds
 * writes the header from a PixelFormat record, then appends the top level and, when mip-maps are
 * asked for, the smaller ones, each halved from the level before. EncodeDdsLevel sends block
 * formats to the DXT encoder and packs the others through the same masks the header states, so
 * header and pixels agree. An invalid image gives an empty vector, which WriteDds turns into false
 * without writing.
 */
#include "DdsWriter.h"

#include "DxtEncoder.h"
#include "ByteWriter.h"
#include "FileBytes.h"

namespace images {

using toolscommon::ByteWriter;
using toolscommon::WriteFileBytes;

namespace {

constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipMapCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kPixelAlpha = 0x1, kPixelFourCC = 0x4, kPixelRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;

struct PixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
};

// Block formats carry only a FourCC and leave bits at 0, so code that uses bits must deal with
// them first. A zero alpha mask leaves the unused top bits of a pixel at 0.
PixelFormat FormatOf(DdsFormat format)
{
    switch (format) {
    case DdsFormat::A8R8G8B8:
        return {kPixelRgb | kPixelAlpha, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    case DdsFormat::X8R8G8B8:
        return {kPixelRgb, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    case DdsFormat::R8G8B8:
        return {kPixelRgb, 0, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    case DdsFormat::R5G6B5:
        return {kPixelRgb, 0, 16, {0xF800, 0x07E0, 0x001F, 0}};
    case DdsFormat::X1R5G5B5:
        return {kPixelRgb, 0, 16, {0x7C00, 0x03E0, 0x001F, 0}};
    case DdsFormat::A1R5G5B5:
        return {kPixelRgb | kPixelAlpha, 0, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}};
    case DdsFormat::A4R4G4B4:
        return {kPixelRgb | kPixelAlpha, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}};
    case DdsFormat::Dxt1:
        return {kPixelFourCC, DdsFourCC('D', 'X', 'T', '1'), 0, {}};
    case DdsFormat::Dxt3:
        return {kPixelFourCC, DdsFourCC('D', 'X', 'T', '3'), 0, {}};
    case DdsFormat::Dxt5:
        return {kPixelFourCC, DdsFourCC('D', 'X', 'T', '5'), 0, {}};
    }
    return {};
}

bool IsDxt(DdsFormat format)
{
    return format == DdsFormat::Dxt1 || format == DdsFormat::Dxt3 || format == DdsFormat::Dxt5;
}

// Whatever is not Dxt1 or Dxt3 comes out as Dxt5, so callers check IsDxt first.
DxtKind DxtOf(DdsFormat format)
{
    return format == DdsFormat::Dxt1   ? DxtKind::Dxt1
           : format == DdsFormat::Dxt3 ? DxtKind::Dxt3
                                       : DxtKind::Dxt5;
}

// A channel of 8 bits put into a mask: its top bits, as many as the mask has.
uint32_t PackChannel(uint32_t value, uint32_t mask)
{
    // A zero mask has no lowest set bit, and the search below would shift past bit 31.
    if (!mask)
        return 0;
    uint32_t shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    uint32_t width = 0;
    // The bound stops the shift at 31 for masks that reach the top bit: 0xFF000000 gives shift 24
    // and width 8.
    while (width + shift < 32 && (mask >> (shift + width) & 1))
        ++width;
    // Low bits are cut off, not rounded: 0xFF under mask 0xF800 has shift 11 and width 5, so 255
    // >> 3 = 31 lands as 0xF800.
    uint32_t top = width >= 8 ? value << (width - 8) : value >> (8 - width);
    return (top << shift) & mask;
}

} // namespace

uint32_t DdsMipLevelCount(uint32_t width, uint32_t height)
{
    uint32_t side = width > height ? width : height;
    uint32_t levels = 1;
    // The longer side decides: 8 x 2 passes through 8, 4, 2, 1 and gives 4 levels, while HalfSize
    // holds the shorter side at 1.
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    return levels;
}

std::vector<uint8_t> EncodeDdsLevel(const ImageRgba& image, DdsFormat format)
{
    if (IsDxt(format))
        return EncodeDxt(DxtOf(format), image);
    const PixelFormat pf = FormatOf(format);
    std::vector<uint8_t> out;
    out.reserve(image.pixels.size() * (pf.bits / 8));
    for (uint32_t rgba : image.pixels) {
        uint32_t word = PackChannel(RedOf(rgba), pf.masks[0]) | PackChannel(GreenOf(rgba), pf.masks[1]) |
                        PackChannel(BlueOf(rgba), pf.masks[2]) | PackChannel(AlphaOf(rgba), pf.masks[3]);
        // Low byte first, which stores a 24-bit pixel as blue, green, red.
        for (uint32_t k = 0; k < pf.bits / 8; ++k)
            out.push_back(static_cast<uint8_t>(word >> (8 * k)));
    }
    return out;
}

std::vector<uint8_t> EncodeDds(const ImageRgba& image, const DdsOptions& options)
{
    if (!image.IsValid())
        return {};
    const PixelFormat pf = FormatOf(options.format);
    const bool dxt = IsDxt(options.format);
    const uint32_t levels = options.mipmaps ? DdsMipLevelCount(image.width, image.height) : 1;

    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    flags |= dxt ? kFlagLinearSize : kFlagPitch;
    if (options.mipmaps)
        flags |= kFlagMipMapCount;
    // Describes the top level alone: a 10 x 10 image gives 3 x 3 blocks of 8 bytes = 72 for DXT1,
    // or a row of 20 bytes for a 16-bit format.
    const uint32_t pitchOrSize =
        dxt ? static_cast<uint32_t>(DxtLevelBytes(DxtOf(options.format), image.width, image.height))
            : image.width * (pf.bits / 8);
    uint32_t caps = kCapsTexture;
    if (options.mipmaps)
        caps |= kCapsComplex | kCapsMipMap;

    ByteWriter out;
    out.U32(DdsFourCC('D', 'D', 'S', ' '));
    out.U32(kDdsDescSize);
    out.U32(flags);
    out.U32(image.height);
    out.U32(image.width);
    out.U32(pitchOrSize);
    out.U32(0); // depth
    out.U32(options.mipmaps ? levels : 0);
    out.U32(options.alphaBitDepth);
    out.U32(0); // reserved
    out.U32(0); // surface pointer
    for (int i = 0; i < 8; ++i)
        out.U32(0); // colour keys
    out.U32(32);
    out.U32(pf.flags);
    out.U32(pf.fourCC);
    out.U32(pf.bits);
    for (uint32_t mask : pf.masks)
        out.U32(mask);
    out.U32(caps);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(0); // texture stage

    // A working copy, since the loop replaces it with its own half at each step.
    ImageRgba level = image;
    for (uint32_t i = 0; i < levels; ++i) {
        if (i > 0)
            level = level.HalfSize();
        std::vector<uint8_t> bytes = EncodeDdsLevel(level, options.format);
        out.Append(bytes);
    }
    // The bytes are a member of a local, so without the move they would be copied.
    return std::move(out.bytes);
}

bool WriteDds(const std::filesystem::path& path, const ImageRgba& image, const DdsOptions& options)
{
    std::vector<uint8_t> bytes = EncodeDds(image, options);
    return !bytes.empty() && WriteFileBytes(path, bytes);
}

} // namespace images
