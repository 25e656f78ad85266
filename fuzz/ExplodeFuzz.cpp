// The explode decoder against the plain reference decoder of the kit's tests.
#include <algorithm>
#include <memory>
#include <vector>

#include "ReferenceDecoder.h"
#include "pkware/PkExplode.h"

namespace {

struct Streams {
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    std::vector<uint8_t> output;
};

unsigned int Read(char* buffer, unsigned int* size, void* context)
{
    Streams& s = *static_cast<Streams*>(context);
    const std::size_t n = std::min<std::size_t>(*size, s.size - s.position);
    std::copy(s.data + s.position, s.data + s.position + n, buffer);
    s.position += n;
    return unsigned(n);
}

void Write(char* buffer, unsigned int* size, void* context)
{
    Streams& s = *static_cast<Streams*>(context);
    s.output.insert(s.output.end(), buffer, buffer + *size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<char[]> work(new char[PK_EXPLODE_WORK_SIZE]);
    Streams s{data, size, 0, {}};
    const unsigned result = PK_Explode(Read, Write, work.get(), &s);
    const ReferenceResult reference = ReferenceDecode(std::vector<uint8_t>(data, data + size));
    if (result > PK_BAD_DATA || reference.ok != (result == PK_OK))
        __builtin_trap();
    if (reference.ok && s.output != reference.data)
        __builtin_trap();
    if (!reference.ok && (s.output.size() > reference.data.size() ||
                          !std::equal(s.output.begin(), s.output.end(), reference.data.begin())))
        __builtin_trap();
    return 0;
}
