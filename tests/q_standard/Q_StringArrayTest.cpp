/*
 * Checks a sorted table of strings that is searched without regard to case and packed into one
 * block of bytes. Strings enter either through SetSorted, which orders them, or through Unpack,
 * which keeps the order of the block. The packed form is a four-byte count, a four-byte total size
 * and then the UTF-16 units of each string with its terminator. The helpers build such blocks by
 * hand, so packing and unpacking are each checked against known bytes and not just against each
 * other.
 */
#include "Q_StringArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A null pointer and a string without a buffer both read as empty text, so a test that must tell
// them apart checks the pointer or the stored length itself.
std::u16string Text(const Q_String* s)
{
    return s && s->GetWide() ? std::u16string(s->GetWide()) : std::u16string();
}

void Sort(Q_StringArray& array, std::initializer_list<const char16_t*> names)
{
    Q_Array<Q_String> strings(4, 4);
    strings.Reset();
    for (const char16_t* name : names)
        strings.Add(Q_String(name));
    array.SetSorted(strings);
}

// The buffer has exactly the size the array asks for, so Pack must accept a buffer with no room to
// spare.
std::vector<uint8_t> Packed(const Q_StringArray& array)
{
    std::vector<uint8_t> bytes(array.GetPackedSize());
    EXPECT_EQ(array.Pack(bytes.data(), uint32_t(bytes.size())), 1);
    return bytes;
}

// A packed form assembled by hand: count, total, then the units as given.
std::vector<uint8_t> Form(uint32_t count, uint32_t total, const std::vector<uint16_t>& units)
{
    // Bytes are pushed lowest first, which fixes the little-endian layout whatever the byte order
    // of the host.
    std::vector<uint8_t> bytes;
    for (uint32_t v : {count, total})
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(v >> (8 * b)));
    for (uint16_t u : units) {
        bytes.push_back(uint8_t(u));
        bytes.push_back(uint8_t(u >> 8));
    }
    return bytes;
}

} // namespace

TEST(Q_StringArray, StartsEmptyAndGivesNullPastTheCount)
{
    Q_StringArray array;
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetAt(0), nullptr);
    Sort(array, {u"one"});
    EXPECT_EQ(Text(array.GetAt(0)), u"one");
    EXPECT_EQ(array[1], nullptr);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(Q_StringArray, SetSortedSortsWithoutRegardToCaseAndRestoresTheSwitch)
{
    // The switch is set to case-sensitive on purpose: if SetSorted obeyed it, Beta and Delta would
    // come before alpha. It must also be found at 1 again afterwards, since it is shared by all
    // strings.
    int32_t previous = Q_String::SetCaseSensitive(1);
    Q_StringArray array;
    Sort(array, {u"gamma", u"Beta", u"alpha", u"Delta", u"beta2"});
    EXPECT_EQ(Q_String::GetCaseSensitive(), 1);
    Q_String::SetCaseSensitive(previous);
    std::vector<std::u16string> got;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        got.push_back(Text(array.GetAt(i)));
    EXPECT_EQ(got, (std::vector<std::u16string>{u"alpha", u"Beta", u"beta2", u"Delta", u"gamma"}));
}

TEST(Q_StringArray, FindSearchesIgnoringCase)
{
    Q_StringArray array;
    Sort(array, {u"Alpha", u"beta", u"Gamma"});
    int32_t previous = Q_String::SetCaseSensitive(1);
    int index = -1;
    EXPECT_EQ(array.Find(Q_String(u"BETA"), &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Q_String::GetCaseSensitive(), 1);
    Q_String::SetCaseSensitive(previous);

    index = -1;
    EXPECT_EQ(array.Find(Q_String(u"delta"), &index), 0);
    // A failed search leaves the caller's index untouched.
    EXPECT_EQ(index, -1);
    Q_StringArray empty;
    EXPECT_EQ(empty.Find(Q_String(u"x"), &index), 0);
}

TEST(Q_StringArray, FindReachesEveryItemOfLargerTables)
{
    Q_Array<Q_String> names(8, 8);
    names.Reset();
    // Three-digit numbers make the order of the texts that of the numbers, so name i must be found
    // at index i.
    for (int i = 0; i < 257; ++i)
        names.Add(Q_String("name%03d.tga", i));
    Q_StringArray array;
    array.SetSorted(names);
    for (int i = 0; i < 257; ++i) {
        int index = -1;
        ASSERT_EQ(array.Find(Q_String("NAME%03d.TGA", i), &index), 1) << i;
        EXPECT_EQ(index, i);
    }
    int index = -1;
    // '.' sorts before '0', so name.tga falls before the first item, and zzz falls after the last.
    // The search must end at both edges.
    EXPECT_EQ(array.Find(Q_String("name.tga"), &index), 0);
    EXPECT_EQ(array.Find(Q_String("zzz"), &index), 0);
}

TEST(Q_StringArray, PacksCountTotalAndTerminatedUnits)
{
    // Sorted, the three strings a, (empty) and bc come as (empty), a, bc.
    Q_StringArray array;
    Sort(array, {u"a", u"", u"bc"});
    // 8 bytes of header and 6 units of 2 bytes: one for the empty string, two for a and three for
    // bc.
    EXPECT_EQ(array.GetPackedSize(), 20u);
    EXPECT_EQ(Packed(array), Form(3, 20, {0, 'a', 0, 'b', 'c', 0}));

    // An unsorted table (as a damaged archive may hold) packs in its own order.
    Q_StringArray unsorted;
    std::vector<uint8_t> form = Form(3, 20, {'a', 0, 0, 'b', 'c', 0});
    ASSERT_EQ(unsorted.Unpack(form.data(), uint32_t(form.size())), 1);
    EXPECT_EQ(Packed(unsorted), form);
}

TEST(Q_StringArray, PackRefusesANullOrSmallBuffer)
{
    Q_StringArray array;
    Sort(array, {u"abc"});
    // abc needs 8 + 4 * 2 = 16 bytes. The 0xEE filling shows that a buffer one byte short is
    // refused before anything is written.
    std::vector<uint8_t> bytes(16, 0xEE);
    EXPECT_EQ(array.Pack(nullptr, 100), 0);
    EXPECT_EQ(array.Pack(bytes.data(), 15), 0);
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(array.Pack(bytes.data(), 16), 1);

    Q_StringArray empty;
    // An empty array still packs its header, with a total of 8 that counts the header itself.
    EXPECT_EQ(empty.GetPackedSize(), 8u);
    EXPECT_EQ(Packed(empty), Form(0, 8, {}));
}

TEST(Q_StringArray, UnpackGivesBackWhatWasPacked)
{
    Q_StringArray array;
    Sort(array, {u"Textures\\grass.tga", u"", u"\u00e9t\u00e9", u"rock"});
    std::vector<uint8_t> bytes = Packed(array);
    // From an odd address, as a packed block inside a larger buffer lies.
    std::vector<uint8_t> shifted(bytes.size() + 1);
    // Starting one byte in, the block is misaligned for two-byte or four-byte reads, so Unpack
    // must not depend on alignment.
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());

    Q_StringArray back;
    ASSERT_EQ(back.Unpack(shifted.data() + 1, uint32_t(bytes.size())), 1);
    ASSERT_EQ(back.GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Text(back.GetAt(i)), Text(array.GetAt(i)));
    EXPECT_EQ(Packed(back), bytes);
}

TEST(Q_StringArray, UnpackLooksForStringsWithinTheGivenSize)
{
    // The stored total understates the strings; the given size decides.
    std::vector<uint8_t> bytes = Form(2, 8, {'x', 0, 'y', 'z', 0});
    Q_StringArray array;
    ASSERT_EQ(array.Unpack(bytes.data(), uint32_t(bytes.size())), 1);
    EXPECT_EQ(Text(array.GetAt(1)), u"yz");
}

TEST(Q_StringArray, UnpackFailsOnDamagedForms)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t size;        // bytes handed to Unpack
        uint32_t countAfter;  // strings the array holds afterwards
        uint32_t filledAfter; // of those, filled from the form
    };
    // A form refused by its header leaves no strings; one that fails later leaves count strings,
    // filled up to the failure. Each string needs at least one unit, so 13 bytes, with 5 after the
    // header, hold two whole units and a count of 3 is refused. With 18 bytes there are five
    // units: a count of 3 passes, a is read, and b, c, d has no terminator.
    std::vector<Case> cases = {
        {"seven bytes", Form(0, 8, {}), 7, 0, 0},
        {"no bytes", {}, 0, 0, 0},
        {"total past the size", Form(1, 13, {'a', 0}), 12, 0, 0},
        {"cut before the second string", Form(2, 8, {'a', 0, 'b', 0}), 12, 2, 1},
        {"cut in half a unit", Form(2, 8, {'a', 0, 'b', 0}), 13, 2, 1},
        {"no terminator at all", Form(1, 12, {'a', 'b'}), 12, 1, 0},
        {"count the bytes cannot hold", Form(0xFFFFFFFFu, 12, {'a', 0}), 12, 0, 0},
        {"count one past what fits", Form(3, 8, {'a', 0, 'b', 0}), 13, 0, 0},
        {"count that fits but strings missing", Form(3, 8, {'a', 0, 'b', 'c', 'd'}), 18, 3, 1},
    };
    for (const Case& c : cases) {
        Q_StringArray array;
        // The array starts with a string in it, so the counts below also show that a failed Unpack
        // drops the old contents.
        Sort(array, {u"old"});
        std::vector<uint8_t> bytes = c.bytes;
        // data() of an empty vector may be null; one spare byte makes sure the size is what fails
        // here, not the pointer.
        bytes.resize(std::max<size_t>(bytes.size(), 1));
        EXPECT_EQ(array.Unpack(bytes.data(), c.size), 0) << c.what;
        EXPECT_EQ(array.GetCount(), c.countAfter) << c.what;
        for (uint32_t i = 0; i < c.countAfter; ++i) {
            // Strings after the failure have a stored length of 0, which means nothing was
            // assigned, not even an empty text.
            if (i < c.filledAfter)
                EXPECT_FALSE(array.GetAt(i)->IsEmpty()) << c.what << " " << i;
            else
                EXPECT_EQ(array.GetAt(i)->GetStoredLength(), 0u) << c.what << " " << i;
        }
    }
    Q_StringArray array;
    EXPECT_EQ(array.Unpack(nullptr, 100), 0);
}

TEST(Q_StringArray, CopiesAreIndependent)
{
    Q_StringArray array;
    Sort(array, {u"a", u"b"});
    Q_StringArray copy(array);
    // Emptying the source must not reach the copy, which needs strings of its own.
    array.RemoveAll();
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(Text(copy.GetAt(1)), u"b");
}
