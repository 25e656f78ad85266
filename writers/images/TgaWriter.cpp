/*
 * Encodes an image as TGA and can write it to a file. EncodeTga checks the options, writes the
 * header, the ID and an optional colour map, then passes the rows to AppendRow in the order the
 * origin asks for. AppendRow writes pixels raw or as packets, and both ways go through
 * AppendPixel, which fixes the stored form for each depth. Refused input gives an empty vector,
 * which makes WriteTga return false.
 */
#include "TgaWriter.h"

#include "ByteWriter.h"
#include "FileBytes.h"

namespace images {

using toolscommon::ByteWriter;
using toolscommon::WriteFileBytes;

namespace {

void AppendPixel(std::vector<uint8_t>& out, uint32_t rgba, uint32_t bits)
{
    const uint32_t r = RedOf(rgba), g = GreenOf(rgba), b = BlueOf(rgba), a = AlphaOf(rgba);
    switch (bits) {
    case 8:
        // The weights add up to 256, so the shift divides by their sum and white stays 255; 128
        // rounds.
        out.push_back(static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8));
        break;
    case 16: {
        // Keeps the top five bits of each colour and reduces alpha to one bit, set from 0x80
        // upwards.
        uint32_t word = (a >= 0x80 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        out.push_back(static_cast<uint8_t>(word));
        out.push_back(static_cast<uint8_t>(word >> 8));
        break;
    }
    case 24:
        out.insert(out.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
        break;
    default:
        out.insert(out.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                               static_cast<uint8_t>(a)});
        break;
    }
}

// Two pixels that a run may join: equal once stored in the depth.
bool SameStored(uint32_t a, uint32_t b, uint32_t bits)
{
    // Comparing stored bytes lets a run join pixels that differ only in what the depth drops: at
    // 16 bits, red 0x80 and 0x87 both become 16.
    std::vector<uint8_t> x, y;
    AppendPixel(x, a, bits);
    AppendPixel(y, b, bits);
    return x == y;
}

void AppendRow(std::vector<uint8_t>& out, const uint32_t* row, uint32_t width, uint32_t bits, bool rle)
{
    if (!rle) {
        for (uint32_t x = 0; x < width; ++x)
            AppendPixel(out, row[x], bits);
        return;
    }
    uint32_t x = 0;
    while (x < width) {
        // A run of at least two equal pixels becomes a run packet.
        uint32_t run = 1;
        // A packet holds its count less one in seven bits, hence the limit of 128.
        while (x + run < width && run < 128 && SameStored(row[x], row[x + run], bits))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            AppendPixel(out, row[x], bits);
            x += run;
            continue;
        }
        // Otherwise a raw packet up to the next run.
        uint32_t raw = 1;
        // Stops before a pixel that equals its successor, leaving it to start a run: A B C C
        // becomes a raw packet of A and B, then a run of two C. The first pixel needs no test, as
        // no run began there.
        while (x + raw < width && raw < 128 &&
               !(x + raw + 1 < width && SameStored(row[x + raw], row[x + raw + 1], bits)))
            ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        for (uint32_t i = 0; i < raw; ++i)
            AppendPixel(out, row[x + i], bits);
        x += raw;
    }
}

} // namespace

std::vector<uint8_t> EncodeTga(const ImageRgba& image, const TgaOptions& options)
{
    const uint32_t bits = options.bitsPerPixel;
    if (!image.IsValid() || image.width > 0xFFFF || image.height > 0xFFFF || options.imageId.size() > 255 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return {};
    uint8_t type = options.imageType;
    if (type == 0)
        type = static_cast<uint8_t>((bits == 8 ? 3 : 2) + (options.rle ? 8 : 0));
    // The low descriptor bits give the number of alpha bits per pixel.
    uint8_t descriptor = static_cast<uint8_t>(bits == 32 ? 8 : bits == 16 ? 1 : 0);
    if (options.topLeftOrigin)
        descriptor |= kTgaDescriptorTopLeft;
    // Only type 1 brings a map along; other types are written as given, with length and entry size
    // 0.
    const bool colorMap = options.colorMapType == 1;

    ByteWriter out;
    out.U8(static_cast<uint8_t>(options.imageId.size()));
    out.U8(options.colorMapType);
    out.U8(type);
    out.U16(0);
    out.U16(colorMap ? options.colorMapLength : 0);
    out.U8(colorMap ? 24 : 0);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<uint16_t>(image.width));
    out.U16(static_cast<uint16_t>(image.height));
    out.U8(static_cast<uint8_t>(bits));
    out.U8(descriptor);
    out.bytes.insert(out.bytes.end(), options.imageId.begin(), options.imageId.end());
    if (colorMap)
        out.bytes.resize(out.bytes.size() + size_t{options.colorMapLength} * 3, 0);
    for (uint32_t i = 0; i < image.height; ++i) {
        // With the bottom row first, an image of height 3 is written as rows 2, 1, 0.
        const uint32_t y = options.topLeftOrigin ? i : image.height - 1 - i;
        AppendRow(out.bytes, &image.pixels[size_t{y} * image.width], image.width, bits, options.rle);
    }
    return std::move(out.bytes);
}

bool WriteTga(const std::filesystem::path& path, const ImageRgba& image, const TgaOptions& options)
{
    std::vector<uint8_t> bytes = EncodeTga(image, options);
    return !bytes.empty() && WriteFileBytes(path, bytes);
}

} // namespace images
