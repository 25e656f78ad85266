/*
 * Checks the handle-based vertex buffers of the rasterizer against a device on an offscreen
 * window. Each test makes its window before it starts the rasterizer, because start-up is handed
 * that window. Tests then create buffers, turn handles into objects with Q_HandleToObject, and
 * compare the number of handles with the number of D3D7 records, which have to shrink together.
 * The rest follows a buffer through refused creations, locking, the loss and return of the device,
 * and a full shutdown, after which old handles must find nothing.
 */
#include "RasterizerFixture.h"

#include "D3D7_VBuffer.h"
#include "Q_VertexBuffer.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3DVertexBuffer.h"
#include "win32/Win32Platform.h"

#include <cstring>

namespace {

constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE; // 16 bytes a vertex

class Q_VertexBufferTest : public RasterizerFixture {
  protected:
    // Has to return void, because a failing ASSERT_GE leaves the enclosing function without a
    // value.
    void StartRasterizer()
    {
        Q_DisplayMode mode = EditorMode();
        ASSERT_GE(Start(&mode), 0);
    }

    // Asks the device buffer behind the handle, not the record, so it shows what the device was
    // really given. A failed lookup yields all bits set, which equals none of the expected caps; 0
    // would pass for a readable buffer.
    static DWORD CapsOf(Q_VertexBufferHandle handle)
    {
        D3DVERTEXBUFFERDESC desc;
        IDirect3DVertexBuffer7* buffer = D3D7_GetDeviceVertexBuffer(Q_HandleToObject(handle));
        if (!buffer || FAILED(buffer->GetVertexBufferDesc(&desc)))
            return 0xFFFFFFFFu;
        return desc.dwCaps;
    }
};

using Q_VertexBufferDeathTest = Q_VertexBufferTest;

// Fills every vertex with its number and counts the calls.
struct Filler {
    int calls = 0;
    uint32_t value = 0;
};

// value1 carries the address of a Filler and value2 is added to its value. The callback runs again
// whenever the device is created, so the Filler must outlive the last such creation.
void Fill(Q_VertexBufferHandle handle, uintptr_t value1, uintptr_t value2)
{
    auto* filler = reinterpret_cast<Filler*>(value1);
    // Counted before the lock, so a call whose lock fails still shows in the count.
    ++filler->calls;
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    void* data = nullptr;
    uint32_t size = 0;
    if (!buffer || FAILED(buffer->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, &size)))
        return;
    auto* words = static_cast<uint32_t*>(data);
    // The size is in bytes: four vertices of 16 bytes give 64, so 16 words are written.
    for (uint32_t i = 0; i < size / 4; ++i)
        words[i] = filler->value + static_cast<uint32_t>(value2);
    buffer->Unlock();
}

// Reads through a lock, so callers create their buffers with flag 1, which leaves out write-only.
// On failure it returns a word that no test expects.
uint32_t FirstWord(Q_VertexBufferHandle handle)
{
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(DDLOCK_READONLY, &data, nullptr)))
        return 0xDEADBEEF;
    uint32_t word = *static_cast<uint32_t*>(data);
    buffer->Unlock();
    return word;
}

} // namespace

TEST_F(Q_VertexBufferTest, ReleasingOneBufferLeavesTheOthersHandleValid)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    Q_VertexBufferHandle first = Q_VertexBuffer::Create("QUADTREE_VB", kFvf, 1200, 0, nullptr, 0, 0);
    Q_VertexBufferHandle second = Q_VertexBuffer::Create("WATER_VB", kFvf, 1200, 0, nullptr, 0, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 2u);
    // Release answers 1 when it removed a buffer and 0 when the handle finds none, which includes
    // a null handle.
    EXPECT_EQ(Q_VertexBuffer::Release(first), 1);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 1u);
    EXPECT_EQ(D3D7_GetVertexBufferRecordCount(), 1u);
    ASSERT_NE(Q_HandleToObject(second), nullptr);
    Q_String name;
    // Name, count and format together prove that the second handle still leads to its own record
    // after the first record went.
    D3D7_GetVertexBufferName(Q_HandleToObject(second), &name);
    EXPECT_TRUE(name == Q_String("WATER_VB"));
    EXPECT_EQ(D3D7_GetVertexBufferCount(Q_HandleToObject(second)), 1200u);
    EXPECT_EQ(D3D7_GetVertexBufferFVF(Q_HandleToObject(second)), kFvf);
    // The released handle finds nothing, also once a new buffer took its place.
    EXPECT_EQ(Q_HandleToObject(first), nullptr);
    EXPECT_EQ(Q_VertexBuffer::Release(first), 0);
    Q_VertexBufferHandle third =
        Q_VertexBuffer::Create("ParticleVertexBuffer", 0x142, 2000, 0, nullptr, 0, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_EQ(Q_HandleToObject(first), nullptr);
    EXPECT_EQ(Q_VertexBuffer::Release(nullptr), 0);
}

TEST_F(Q_VertexBufferTest, HandlesDoNotSurviveAShutDown)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    Q_VertexBufferHandle kept = Q_VertexBuffer::Create("QUADTREE_VB", kFvf, 8, 0, nullptr, 0, 0);
    ASSERT_NE(Q_HandleToObject(kept), nullptr);
    Rasterizer_Shutdown();
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 0u);
    EXPECT_EQ(D3D7_GetVertexBufferRecordCount(), 0u);
    EXPECT_EQ(Q_HandleToObject(kept), nullptr);
    StartRasterizer();
    // Same name, format and size as the kept buffer, so only the handle itself can tell the old
    // one from the new.
    Q_VertexBufferHandle fresh = Q_VertexBuffer::Create("QUADTREE_VB", kFvf, 8, 0, nullptr, 0, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Q_HandleToObject(kept), nullptr);
    EXPECT_EQ(Q_VertexBuffer::Release(kept), 0);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 1u);
    // Releasing everything twice is harmless.
    Q_VertexBuffer::ReleaseAll();
    Q_VertexBuffer::ReleaseAll();
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 0u);
}

TEST_F(Q_VertexBufferTest, ARefusedCreationLeavesNoTrace)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    D3DFaults::FailCall("IDirect3D7::CreateVertexBuffer", DDERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(Q_VertexBuffer::Create("WATER_VB", kFvf, 1200, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 0u);
    // Handles and D3D7 records are counted separately, since a creation that stops halfway could
    // leave an entry in just one of them.
    EXPECT_EQ(D3D7_GetVertexBufferRecordCount(), 0u);
    // A format the device does not know is refused the same way.
    EXPECT_EQ(Q_VertexBuffer::Create("WATER_VB", 0x040, 1200, 0, nullptr, 0, 0), nullptr);
    D3DFaults::FailCall("IDirect3DDevice7::GetCaps", DDERR_GENERIC, 1);
    EXPECT_EQ(Q_VertexBuffer::Create("WATER_VB", kFvf, 1200, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 0u);
}

TEST_F(Q_VertexBufferTest, FlagsDecideWhetherTheBufferIsWriteOnly)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    // Either of the two low flag bits takes write-only away: 1, 2 and 3 give caps 0, while 0 and 4
    // keep D3DVBCAPS_WRITEONLY.
    struct Case {
        uint32_t flags;
        DWORD caps;
    };
    // The device is a transform-and-lighting one: its buffers are not in system memory.
    const Case cases[] = {{0, D3DVBCAPS_WRITEONLY}, {1, 0}, {2, 0}, {3, 0}, {4, D3DVBCAPS_WRITEONLY}};
    for (const Case& c : cases) {
        Q_VertexBufferHandle handle = Q_VertexBuffer::Create("VB", kFvf, 4, c.flags, nullptr, 0, 0);
        EXPECT_EQ(CapsOf(handle), c.caps) << "flags " << c.flags;
        EXPECT_EQ(D3D7_GetVertexBufferFlags(Q_HandleToObject(handle)), c.flags);
        Q_VertexBuffer::Release(handle);
    }
}

TEST_F(Q_VertexBufferTest, TheFillCallbackRunsAtCreationAndAfterEveryDeviceCreation)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    Filler filler;
    filler.value = 100;
    // The first word becomes 100 + 5 = 105, so the test sees that both callback values arrive.
    Q_VertexBufferHandle handle =
        Q_VertexBuffer::Create("VB", kFvf, 4, 1, &Fill, reinterpret_cast<uintptr_t>(&filler), 5);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(filler.calls, 1);
    EXPECT_EQ(FirstWord(handle), 105u);
    Q_VertexBufferHandle plain = Q_VertexBuffer::Create("PLAIN", kFvf, 4, 1, nullptr, 0, 0);
    // The user word belongs to the record and not to device memory, so it must outlast the device
    // while the contents do not.
    D3D7_SetVertexBufferUserWord(Q_HandleToObject(plain), 77);

    // Between the release and the next creation the buffer has no device buffer.
    Rast_ReleaseDevice();
    void* data = nullptr;
    EXPECT_EQ(Q_HandleToObject(handle)->Lock(0, &data, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(data, nullptr);
    Q_DisplayMode mode = EditorMode();
    // A new value before the device returns: 200 + 5 = 205 can only come from a second run of the
    // callback, not from contents that were kept.
    filler.value = 200;
    ASSERT_GE(Rast_CreateDevice(&mode, window), 0);
    EXPECT_EQ(filler.calls, 2);
    EXPECT_EQ(FirstWord(handle), 205u);
    // Handles and records stay; a buffer without callback comes back empty.
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 2u);
    EXPECT_EQ(FirstWord(plain), 0u);
    EXPECT_EQ(D3D7_GetVertexBufferUserWord(Q_HandleToObject(plain)), 77u);

    RECT rect{0, 0, 48, 40};
    // Resizing the window has to refill the buffer as well, which makes the third call.
    ASSERT_GE(Rast_ResizeWindow(&rect), 0);
    EXPECT_EQ(filler.calls, 3);
}

TEST_F(Q_VertexBufferTest, AnOptimizedBufferCannotBeLockedAgain)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    Q_VertexBuffer* buffer = Q_HandleToObject(Q_VertexBuffer::Create("VB", kFvf, 4, 0, nullptr, 0, 0));
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(buffer->Lock(0x2020, &data, &size), D3D_OK);
    // The lock covers the whole buffer: 4 vertices of 16 bytes.
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    // Optimizing comes after the unlock and is final: from here on a lock is refused with an error
    // of its own.
    EXPECT_EQ(buffer->Optimize(), D3D_OK);
    EXPECT_EQ(buffer->Lock(0x1020, &data, &size), D3DERR_VERTEXBUFFEROPTIMIZED);
}

TEST_F(Q_VertexBufferDeathTest, CreatingWithoutTheRasterizerIsFatal)
{
    if (Win32_IsDebuggerPresent())
        GTEST_SKIP() << "a fatal error stops in the debugger";
    REQUIRE_WINDOW(32, 32);
    // The threadsafe style runs the test binary anew for the child process, so the child goes
    // through this test from its beginning instead of continuing a fork of a process that may have
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Start-up and shutdown happen inside the statement, hence in the child only. Create must end
    // that process with code 1 and the message.
    EXPECT_EXIT(
        {
            StartRasterizer();
            Rasterizer_Shutdown();
            Q_VertexBuffer::Create("VB", kFvf, 4, 0, nullptr, 0, 0);
        },
        testing::ExitedWithCode(1), "Orvane Fatal: Rasterizer Not Installed\\.");
}

TEST_F(Q_VertexBufferTest, ADriverResetRefusesBuffersAsBeforeAnyStartUp)
{
    REQUIRE_WINDOW(32, 32);
    StartRasterizer();
    // Succeeds first, so that the refusal below can only come from what follows.
    ASSERT_NE(Q_VertexBuffer::Create("VB", kFvf, 4, 0, nullptr, 0, 0), nullptr);
    Rasterizer_Shutdown();
    // This step makes the difference: after a shutdown alone Create is fatal, as the death test
    // shows, but after a driver reset it just returns null.
    D3D7_ResetDriver();
    EXPECT_EQ(Q_VertexBuffer::Create("VB", kFvf, 4, 0, nullptr, 0, 0), nullptr);
    EXPECT_EQ(Q_VertexBuffer::GetCount(), 0u);
    EXPECT_EQ(Q_VertexBuffer::GetModeWord(), 0);
}
