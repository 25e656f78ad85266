// Implode of any input, in every mode and however the input arrives, against
// the plain reference decoder of the kit's tests: the stream must decode to
// the input and end at its end marker, and explode must agree.
#include <algorithm>
#include <memory>
#include <vector>

#include "PkStreams.h"
#include "ReferenceDecoder.h"
#include "pkware/PkExplode.h"
#include "pkware/PkImplode.h"

// The first byte picks the mode (type and dictionary) and the size of the
// reads; the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::unique_ptr<char[]> work(new char[PK_WORK_SIZE]);
    const unsigned dictSizes[3] = {PK_DICT_1024, PK_DICT_2048, PK_DICT_4096};
    const unsigned pieces[4] = {0, 1, 777, 16384}; // 0: as much as asked for
    unsigned type = data[0] & 1 ? PK_ASCII : PK_BINARY;
    unsigned dictSize = dictSizes[(data[0] >> 1) % 3];
    const unsigned piece = pieces[(data[0] >> 3) & 3];

    MemoryStreams in;
    in.data = data + 1;
    in.size = size - 1;
    in.maxPiece = piece;
    if (PK_Implode(ReadFromMemory, AppendToOutput, work.get(), &in, &type, &dictSize) != PK_OK)
        __builtin_trap();
    const ReferenceResult reference = ReferenceDecode(in.output);
    if (!reference.ok || reference.bytesUsed != in.output.size() || reference.type != type ||
        (64u << reference.dictBits) != dictSize)
        __builtin_trap();
    if (reference.data.size() != size - 1 || !std::equal(reference.data.begin(), reference.data.end(), data + 1))
        __builtin_trap();

    MemoryStreams packed;
    packed.data = in.output.data();
    packed.size = in.output.size();
    if (PK_Explode(ReadFromMemory, AppendToOutput, work.get(), &packed) != PK_OK ||
        packed.output != reference.data)
        __builtin_trap();
    return 0;
}
