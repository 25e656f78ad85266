// The explode decoder against the plain reference decoder of the kit's tests.
#include <algorithm>
#include <memory>
#include <vector>

#include "PkStreams.h"
#include "ReferenceDecoder.h"
#include "pkware/PkExplode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<char[]> work(new char[PK_EXPLODE_WORK_SIZE]);
    MemoryStreams s;
    s.data = data;
    s.size = size;
    const unsigned result = PK_Explode(ReadFromMemory, AppendToOutput, work.get(), &s);
    const ReferenceResult reference = ReferenceDecode(std::vector<uint8_t>(data, data + size));
    // The result may be no code above PK_BAD_DATA, and it must be PK_OK exactly when the reference
    // decoder accepts the stream.
    if (result > PK_BAD_DATA || reference.ok != (result == PK_OK))
        __builtin_trap();
    if (reference.ok && s.output != reference.data)
        __builtin_trap();
    // On a bad stream explode may stop earlier than the reference, but what it wrote must be a
    // prefix of the reference's output. The size test comes first to keep std::equal within
    // reference.data.
    if (!reference.ok && (s.output.size() > reference.data.size() ||
                          !std::equal(s.output.begin(), s.output.end(), reference.data.begin())))
        __builtin_trap();
    return 0;
}
