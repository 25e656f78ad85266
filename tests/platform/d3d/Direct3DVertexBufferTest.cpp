/*
 * Puts Direct3D 7 vertex buffers through creation, locking, optimizing, drawing and release, and
 * checks the result codes along with the pixels that reach the window. A buffer is filled between
 * Lock and Unlock or UnlockRanges, drawn between BeginScene and EndScene, and judged by reading
 * single pixels back. The tests about uploads read the D3DTraffic counters before and after a step
 * and compare the difference, so traffic from earlier steps does not matter. Several tests walk
 * through a table whose rows build on the state left by the row before, so the order of those rows
 * is part of the test.
 */
#include "D3DDrawFixture.h"

#include "d3d/D3DTraffic.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

class Direct3DVertexBuffer : public D3DDrawFixture {
  protected:
    // A failed creation is recorded but does not stop the test, so the result may be null and
    // callers check it before use. dwSize is left to the descriptor's own constructor; a wrong
    // size would be refused, as CreationChecksItsDescription shows.
    IDirect3DVertexBuffer7* Make(DWORD fvf, DWORD count, DWORD caps = 0)
    {
        D3DVERTEXBUFFERDESC desc;
        desc.dwCaps = caps;
        desc.dwFVF = fvf;
        desc.dwNumVertices = count;
        IDirect3DVertexBuffer7* buffer = nullptr;
        EXPECT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
        return buffer;
    }

    // A white quad over the whole window: indices kLowerLeft give its lower
    // left half, kUpperRight its upper right half.
    static constexpr uint16_t kLowerLeft[3] = {0, 1, 2}, kUpperRight[3] = {1, 3, 2};
    IDirect3DVertexBuffer7* MakeQuad()
    {
        // The order is lower left, lower right, upper left, upper right, with y growing upwards.
        // The triangles {0, 1, 2} and {1, 3, 2} therefore share the diagonal from 1 to 2 and wind
        // the same way, so culling treats both halves alike.
        const ColourVertex quad[4] = {{-1.0f, -1.0f, 0.5f, 0xFFFFFFFFu},
                                      {1.0f, -1.0f, 0.5f, 0xFFFFFFFFu},
                                      {-1.0f, 1.0f, 0.5f, 0xFFFFFFFFu},
                                      {1.0f, 1.0f, 0.5f, 0xFFFFFFFFu}};
        IDirect3DVertexBuffer7* buffer = Make(kColourFvf, 4);
        void* data = nullptr;
        // When only the lock fails, the buffer is still returned, so the caller can release it;
        // the recorded failure fails the test anyway.
        if (!buffer || buffer->Lock(DDLOCK_WAIT, &data, nullptr) != D3D_OK) {
            ADD_FAILURE() << "the quad's buffer could not be made and filled";
            return buffer;
        }
        std::memcpy(data, quad, sizeof quad);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }
};

} // namespace

TEST_F(Direct3DVertexBuffer, CreationChecksItsDescription)
{
    struct Case {
        DWORD size, fvf, count;
        HRESULT result;
    };
    // The first row is the good one and the others spoil one field each. The structure holds four
    // DWORDs, 16 bytes, so 12 is one field short. 0xFFFFFFFF vertices of several bytes each come
    // to more than 32 bits can count, and that has to end as out of memory, not as a small buffer
    // whose size wrapped round.
    const Case cases[] = {
        {16, kScreenFvf, 4, D3D_OK},
        {12, kScreenFvf, 4, DDERR_INVALIDPARAMS},
        {16, kScreenFvf, 0, DDERR_INVALIDPARAMS},
        {16, 0x040, 4, D3DERR_INVALIDVERTEXFORMAT},
        {16, kScreenFvf, 0xFFFFFFFFu, DDERR_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        D3DVERTEXBUFFERDESC desc;
        desc.dwSize = c.size;
        desc.dwFVF = c.fvf;
        desc.dwNumVertices = c.count;
        // The pointer starts as a non-null dummy, so the check for null below proves that a failed
        // creation wrote null into it. Starting from null, that check would pass even if the call
        // had left the pointer alone.
        IDirect3DVertexBuffer7* buffer = reinterpret_cast<IDirect3DVertexBuffer7*>(1);
        EXPECT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), c.result)
            << c.size << " " << c.count;
        if (buffer && SUCCEEDED(c.result)) {
            buffer->Release();
        } else {
            EXPECT_EQ(buffer, nullptr);
        }
    }
    EXPECT_EQ(chain.direct3D->CreateVertexBuffer(nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DVertexBuffer, ALockHandsOutTheVerticesWrittenBefore)
{
    // The buffer is made write-only on purpose: the caps must come back in the description, and
    // the last lock of the test still reads the vertices.
    IDirect3DVertexBuffer7* buffer = Make(kColourFvf, 3, D3DVBCAPS_WRITEONLY);
    ASSERT_NE(buffer, nullptr);
    D3DVERTEXBUFFERDESC desc;
    ASSERT_EQ(buffer->GetVertexBufferDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.dwFVF, kColourFvf);
    EXPECT_EQ(desc.dwNumVertices, 3u);
    EXPECT_EQ(desc.dwCaps, D3DVBCAPS_WRITEONLY);

    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    // The size reported is that of the whole buffer in bytes: 3 vertices of 16 bytes give 48.
    EXPECT_EQ(size, 3 * sizeof(ColourVertex));
    const ColourVertex vertices[3] = {{1, 2, 3, 0xFF010203}, {4, 5, 6, 0xFF040506}, {7, 8, 9, 0xFF070809}};
    std::memcpy(data, vertices, sizeof(vertices));
    // One lock at a time.
    void* again = nullptr;
    EXPECT_EQ(buffer->Lock(0, &again, nullptr), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // The first Unlock ended the lock, so a second one has nothing to end and gets an error code
    // of its own.
    EXPECT_EQ(buffer->Unlock(), D3DERR_VERTEXBUFFERUNLOCKFAILED);
    // The pointer is fetched anew, because the one from the earlier lock is not to be relied on
    // after Unlock. The comparison shows that the refused second lock and the refused second
    // unlock did not disturb the content.
    ASSERT_EQ(buffer->Lock(DDLOCK_READONLY, &data, nullptr), D3D_OK);
    EXPECT_EQ(std::memcmp(data, vertices, sizeof(vertices)), 0);
    buffer->Unlock();
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, ANewBufferOfAnySizeHoldsZerosAndKeepsWhatIsWrittenApartFromOthers)
{
    // Vertices of 16 bytes: 128 bytes and less lie inside the object, more on the heap.
    for (DWORD count : {1u, 8u, 9u, 1000u}) {
        SCOPED_TRACE(count);
        IDirect3DVertexBuffer7* first = Make(kColourFvf, count);
        IDirect3DVertexBuffer7* second = Make(kColourFvf, count);
        ASSERT_TRUE(first && second);
        const size_t bytes = count * sizeof(ColourVertex);
        // Both buffers are written before either is read back. If their memory overlapped, the
        // second would not be all zeros here, or the first would show 0x22 in the loop after this
        // one.
        for (IDirect3DVertexBuffer7* buffer : {first, second}) {
            void* data = nullptr;
            DWORD size = 0;
            ASSERT_EQ(buffer->Lock(0, &data, &size), D3D_OK);
            ASSERT_EQ(size, bytes);
            const auto* bytesIn = static_cast<const uint8_t*>(data);
            EXPECT_TRUE(std::all_of(bytesIn, bytesIn + bytes, [](uint8_t b) { return b == 0; }));
            std::memset(data, buffer == first ? 0x11 : 0x22, bytes);
            ASSERT_EQ(buffer->Unlock(), D3D_OK);
        }
        for (IDirect3DVertexBuffer7* buffer : {first, second}) {
            void* data = nullptr;
            ASSERT_EQ(buffer->Lock(DDLOCK_READONLY, &data, nullptr), D3D_OK);
            const uint8_t expected = buffer == first ? 0x11 : 0x22;
            const auto* bytesIn = static_cast<const uint8_t*>(data);
            EXPECT_TRUE(std::all_of(bytesIn, bytesIn + bytes, [&](uint8_t b) { return b == expected; }));
            buffer->Unlock();
        }
        first->Release();
        second->Release();
    }
}

TEST_F(Direct3DVertexBuffer, AnOptimizedBufferDrawsButCannotBeLocked)
{
    IDirect3DVertexBuffer7* buffer = Make(kScreenFvf, 4);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, &data, nullptr), D3D_OK);
    std::vector<ScreenVertex> quad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    std::memcpy(data, quad.data(), 4 * sizeof(ScreenVertex));
    // Refused while the buffer is locked, and the lock stays in force, so the Unlock that follows
    // still has something to end.
    EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFERLOCKED);
    buffer->Unlock();
    EXPECT_EQ(buffer->Optimize(nullptr, 0), DDERR_INVALIDPARAMS);
    // This step cannot be taken back: from here on both Optimize and Lock are refused. The
    // vertices therefore have to be written before it.
    ASSERT_EQ(buffer->Optimize(device, 0), D3D_OK);
    EXPECT_EQ(buffer->Optimize(device, 0), D3DERR_VERTEXBUFFEROPTIMIZED);
    EXPECT_EQ(buffer->Lock(0, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
    D3DVERTEXBUFFERDESC desc;
    buffer->GetVertexBufferDesc(&desc);
    // The buffer was made with caps of 0, so the flag can only have come from Optimize.
    EXPECT_TRUE(desc.dwCaps & D3DVBCAPS_OPTIMIZED);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
    device->EndScene();
    // The point (4, 4) lies in the middle of the 8 by 8 quad, away from its edges, so edge rules
    // of the rasterizer play no part.
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, ABufferOutlivingItsWindowCannotDraw)
{
    IDirect3DVertexBuffer7* buffer = Make(kScreenFvf, 4);
    ASSERT_NE(buffer, nullptr);
    // Counted while the buffer exists, so the final count of live - 1 shows that the object
    // survived the closing of the window and went with its own Release.
    int live = IDirect3DVertexBuffer7::GetLiveCount();
    chain.device->Release();
    // Set to null so that nothing uses or releases the device a second time when the chain is
    // taken down.
    chain.device = nullptr;
    chain.window.reset();
    // Once the window is gone the buffer names neither a buffer object nor a window, so no stale
    // handle or pointer is left in it.
    EXPECT_EQ(buffer->GetBufferObject(), 0u);
    EXPECT_EQ(buffer->GetWindow(), nullptr);
    // Its memory stays usable.
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, &data, nullptr), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    buffer->Release();
    EXPECT_EQ(IDirect3DVertexBuffer7::GetLiveCount(), live - 1);
}

TEST_F(Direct3DVertexBuffer, CreationAsksForTheCooperativeLevelAndCanBeMadeToFail)
{
    void* object = nullptr;
    // A DirectDraw object of its own is needed, because the one in the chain already creates
    // buffers successfully. This one never gets a cooperative level, which is what the creation
    // below is refused for.
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
    auto* direct3D = static_cast<IDirect3D7*>(object);
    D3DVERTEXBUFFERDESC desc;
    desc.dwFVF = kColourFvf;
    desc.dwNumVertices = 3;
    IDirect3DVertexBuffer7* buffer = nullptr;
    EXPECT_EQ(direct3D->CreateVertexBuffer(&desc, &buffer, 0), DDERR_NOCOOPERATIVELEVELSET);
    // QueryInterface handed out a reference of its own, so both pointers are released.
    direct3D->Release();
    directDraw->Release();

    // Armed for one call: the first creation after it fails with the given code and the next one
    // succeeds with the same description.
    D3DFaults::FailCall("IDirect3D7::CreateVertexBuffer", DDERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(chain.direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, TheLayerCountsTheVertexBytesItSendsAndDrawsOfFilledBuffersSendNone)
{
    const ColourVertex triangle[3] = {
        {-1.0f, -1.0f, 0.5f, 0xFFFFFFFFu}, {1.0f, -1.0f, 0.5f, 0xFFFFFFFFu}, {0.0f, 1.0f, 0.5f, 0xFFFFFFFFu}};
    IDirect3DVertexBuffer7* buffer = Make(kColourFvf, 3);
    ASSERT_NE(buffer, nullptr);
    // The ASSERT macros return from the enclosing function, here the lambda alone. A failed lock
    // therefore skips the copy while the test goes on to its next case. They also require that the
    // lambda returns nothing.
    auto fill = [&] {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
        std::memcpy(data, triangle, sizeof triangle);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    };
    const uint16_t indices[3] = {0, 1, 2};
    struct Case {
        const char* what;
        std::function<void()> step;
        uint64_t vertexBytes, indexBytes;
    };
    // The rows share one buffer and run in order: the draws in rows two and three cost no vertex
    // bytes because row one has already sent them. With vertices of 16 bytes and indices of 2, a
    // fill or a draw from memory sends 48 bytes and the indexed draw 6.
    const Case cases[] = {
        {"a fill sends the buffer", fill, sizeof triangle, 0},
        {"a draw of the filled buffer sends nothing",
         [&] { device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 3, 0); }, 0, 0},
        {"an indexed draw of it sends only its indices",
         [&] { device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 3, indices, 3, 0); }, 0,
         sizeof indices},
        {"a second fill sends the buffer again", fill, sizeof triangle, 0},
        {"a draw from memory sends its vertices",
         [&] { device->DrawPrimitive(D3DPT_TRIANGLELIST, kColourFvf, triangle, 3, 0); }, sizeof triangle, 0},
        {"a read-only lock sends nothing",
         [&] {
             void* data = nullptr;
             buffer->Lock(DDLOCK_READONLY, &data, nullptr);
             buffer->Unlock();
         },
         0, 0},
    };
    device->BeginScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counters are read for each row, so a step that sends the right number of vertex
        // bytes but also stray indices, or the reverse, still fails. A fill is measured up to its
        // Unlock, which means its bytes must have gone by then and not at the next draw.
        const uint64_t vertices = D3DTraffic::VertexBytes(), indexBytes = D3DTraffic::IndexBytes();
        c.step();
        EXPECT_EQ(D3DTraffic::VertexBytes() - vertices, c.vertexBytes);
        EXPECT_EQ(D3DTraffic::IndexBytes() - indexBytes, c.indexBytes);
    }
    device->EndScene();
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, IndexedDrawsSendTheirIndicesOnceWhileTheyStayTheSameAndDrawWhatTheyHoldNow)
{
    IDirect3DVertexBuffer7* buffer = MakeQuad();
    ASSERT_NE(buffer, nullptr);
    uint16_t indices[3] = {}; // one address, its content changed between draws
    struct Case {
        const char* what;
        const uint16_t* content;
        uint64_t bytes; // index bytes the draw sends
    };
    // The rows are a sequence. In row two the repeat after the first draw is free at once. After
    // the changes in rows three to five it is not: row six repeats row five and still sends its 6
    // bytes, and only the second repeat, row seven, sends none.
    const Case cases[] = {
        {"a first draw sends its indices", kLowerLeft, sizeof indices},
        {"the same indices again send nothing", kLowerLeft, 0},
        {"other indices at the same address are sent", kUpperRight, sizeof indices},
        {"indices changed again are sent with the draw", kLowerLeft, sizeof indices},
        {"and again while they keep changing", kUpperRight, sizeof indices},
        {"indices held still are sent once more", kUpperRight, sizeof indices},
        {"and then no more", kUpperRight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(indices, c.content, sizeof indices);
        // Wipes the half drawn by the row before, so the two pixels below show this draw alone.
        Clear(0xFF000000);
        device->BeginScene();
        const uint64_t before = D3DTraffic::IndexBytes();
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, indices, 3, 0), D3D_OK);
        EXPECT_EQ(D3DTraffic::IndexBytes() - before, c.bytes);
        device->EndScene();
        // Compares the pointers, not the indices behind them: each row points at one of the two
        // constant arrays.
        const bool lowerLeft = c.content == kLowerLeft;
        // Window rows count from the top, so (2, kSize - 3) is near the lower left corner and
        // (kSize - 3, 2) near the upper right, both far from the shared diagonal. Testing both
        // catches a draw that reuses the indices of the row before, which would fill the wrong
        // half.
        EXPECT_EQ(Pixel(2, kSize - 3), lowerLeft ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(Pixel(kSize - 3, 2), lowerLeft ? 0xFF000000u : 0xFFFFFFFFu);
    }
    // An index past the vertices is refused at the same address too.
    indices[2] = 4;
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, indices, 3, 0),
              DDERR_INVALIDPARAMS);
    device->EndScene();
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, IndicesDrawnUnderANewGenerationOrNoneAreSeenWhenTheyChanged)
{
    // One index array whose writer names a generation for each writing, or
    // none.
    IDirect3DVertexBuffer7* buffer = MakeQuad();
    ASSERT_NE(buffer, nullptr);
    uint16_t indices[3] = {};
    // Zero stands for no generation, so a new one must differ from it, and two calls must give
    // different values.
    const uint64_t first = IDirect3DDevice7::NewIndexGeneration(), second = IDirect3DDevice7::NewIndexGeneration();
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    struct Case {
        const char* what;
        const uint16_t* content;
        uint64_t generation;
        uint64_t bytes; // index bytes the draw sends
        bool set = true; // the scene names its generation (else the last scene's)
    };
    // Where a row names a generation other than 0 that the row before also named, the content is
    // unchanged: a writer takes a new generation when it writes. Row seven goes back to an older
    // generation with new content, which must be noticed because other draws came in between. The
    // last row leaves its generation unused; its changed indices have to be sent although the
    // scene before was drawn under the first one.
    const Case cases[] = {
        {"a first draw under a generation sends its indices", kLowerLeft, first, sizeof indices},
        {"the same generation again sends nothing", kLowerLeft, first, 0},
        {"indices written under a new generation are sent", kUpperRight, second, sizeof indices},
        {"and not again under it", kUpperRight, second, 0},
        {"indices changed under no generation are sent", kLowerLeft, 0, sizeof indices},
        {"the same indices under none send nothing", kLowerLeft, 0, 0},
        {"indices changed under an older generation are sent", kUpperRight, first, sizeof indices},
        {"and not again under it", kUpperRight, first, 0},
        {"a scene that names none after it sends changed indices", kLowerLeft, first, sizeof indices, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(indices, c.content, sizeof indices);
        Clear(0xFF000000);
        device->BeginScene();
        if (c.set) {
            // Named after BeginScene, inside the scene whose draw it applies to.
            ASSERT_EQ(device->SetIndexGeneration(c.generation), D3D_OK);
        }
        const uint64_t before = D3DTraffic::IndexBytes();
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, indices, 3, 0), D3D_OK);
        EXPECT_EQ(D3DTraffic::IndexBytes() - before, c.bytes);
        device->EndScene();
        const bool lowerLeft = c.content == kLowerLeft;
        EXPECT_EQ(Pixel(2, kSize - 3), lowerLeft ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(Pixel(kSize - 3, 2), lowerLeft ? 0xFF000000u : 0xFFFFFFFFu);
    }
    // Leaves the device with no generation named, as the draws of other tests expect none.
    device->SetIndexGeneration(0);
    buffer->Release();
}

TEST_F(Direct3DVertexBuffer, LargerBuffersMadeInARowDrawTheirOwnVerticesAndTakeTheirRangesInPlace)
{
    // Two buffers of a few kilobytes each, a triangle over the whole window
    // at their start: the second's vertices lie after the first's wherever
    // GL keeps them, and its indices count from its own first vertex.
    constexpr DWORD kCount = 400;
    // Each buffer takes 400 times 16, or 6400 bytes. Both are made before either is filled, so
    // they exist side by side.
    IDirect3DVertexBuffer7* buffers[2] = {Make(kColourFvf, kCount), Make(kColourFvf, kCount)};
    ASSERT_NE(buffers[0], nullptr);
    ASSERT_NE(buffers[1], nullptr);
    // Writes the first three vertices alone; the others keep their zeros and are not drawn.
    // Without a range the lock ends with Unlock, otherwise with UnlockRanges and that single
    // range.
    auto fill = [&](IDirect3DVertexBuffer7* buffer, uint32_t colour,
                    const IDirect3DVertexBuffer7::Range* range) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
        ColourVertex* vertices = static_cast<ColourVertex*>(data);
        // The triangle reaches well past the window: at the top edge, y = 1, it still spans x from
        // -2 to 2, while the window needs -1 to 1.
        vertices[0] = {-3.0f, -1.0f, 0.5f, colour};
        vertices[1] = {3.0f, -1.0f, 0.5f, colour};
        vertices[2] = {0.0f, 5.0f, 0.5f, colour};
        ASSERT_EQ(range ? buffer->UnlockRanges(range, 1) : buffer->Unlock(), D3D_OK);
    };
    const uint16_t indices[3] = {0, 1, 2};
    // All three vertices have one colour, so the centre pixel shows it unblended and can be
    // compared exactly. EXPECT is used because ASSERT cannot stand in a lambda that returns a
    // value.
    auto shown = [&](IDirect3DVertexBuffer7* buffer, bool indexed) {
        Clear(0xFF000000);
        device->BeginScene();
        EXPECT_EQ(indexed ? device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 3, indices, 3, 0)
                          : device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 3, 0),
                  D3D_OK);
        device->EndScene();
        return Pixel(kSize / 2, kSize / 2);
    };
    // Both fills come before the first draw, so a second fill landing on the first buffer's
    // vertices would show up as green where red is expected.
    fill(buffers[0], 0xFFFF0000u, nullptr);
    fill(buffers[1], 0xFF00FF00u, nullptr);
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "a list");
        EXPECT_EQ(shown(buffers[0], indexed), 0xFFFF0000u);
        EXPECT_EQ(shown(buffers[1], indexed), 0xFF00FF00u);
    }
    // A range of the second buffer refilled: that buffer changes, the first does not.
    const IDirect3DVertexBuffer7::Range all{0, 3};
    const uint64_t before = D3DTraffic::VertexBytes();
    fill(buffers[1], 0xFF0000FFu, &all);
    EXPECT_EQ(D3DTraffic::VertexBytes() - before, 3 * sizeof(ColourVertex));
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed, after the refill" : "a list, after the refill");
        EXPECT_EQ(shown(buffers[0], indexed), 0xFFFF0000u);
        EXPECT_EQ(shown(buffers[1], indexed), 0xFF0000FFu);
    }
    buffers[0]->Release();
    buffers[1]->Release();
}

TEST_F(Direct3DVertexBuffer, AnUnlockOfRangesSendsOnlyThoseVerticesOnceTheBufferWasFilled)
{
    // A triangle over the whole window: the centre shows vertex 2's colour
    // blended with the others'.
    const ColourVertex white[3] = {
        {-3.0f, -1.0f, 0.5f, 0xFFFFFFFFu}, {3.0f, -1.0f, 0.5f, 0xFFFFFFFFu}, {0.0f, 5.0f, 0.5f, 0xFFFFFFFFu}};
    // Larger than a small buffer: the first fill is not a pool's zeroed run.
    constexpr DWORD kCount = 400;
    IDirect3DVertexBuffer7* buffer = Make(kColourFvf, kCount);
    ASSERT_NE(buffer, nullptr);
    struct Case {
        const char* what;
        std::vector<IDirect3DVertexBuffer7::Range> ranges;
        uint32_t colour; // written into every vertex in memory
        uint32_t shown;
        uint64_t bytes;
    };
    // Each row writes its colour into memory, but the window shows what was last sent. Row one
    // sends all 6400 bytes although it names no range. Row two leaves red in memory while white is
    // still drawn. Row three sends vertex 0 and then vertices 1 and 2, 48 bytes in all, and red
    // appears. Row four starts at vertex 2 with a count of 0, so blue stays in memory.
    const Case cases[] = {
        {"the first fill sends everything, whatever the ranges",
         {},
         0xFFFFFFFFu,
         0xFFFFFFFFu,
         kCount * sizeof(ColourVertex)},
        {"no range: the new colours stay in memory", {}, 0xFFFF0000u, 0xFFFFFFFFu, 0},
        {"all three vertices as two ranges", {{0, 1}, {1, 2}}, 0xFFFF0000u, 0xFFFF0000u, sizeof white},
        {"an empty range sends nothing", {{2, 0}}, 0xFF0000FFu, 0xFFFF0000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
        ColourVertex vertices[3];
        std::memcpy(vertices, white, sizeof white);
        for (ColourVertex& v : vertices)
            v.colour = c.colour;
        std::memcpy(data, vertices, sizeof vertices);
        const uint64_t before = D3DTraffic::VertexBytes();
        // For the rows without ranges the vector is empty and its data pointer may be null; the
        // count of 0 goes with it.
        ASSERT_EQ(buffer->UnlockRanges(c.ranges.data(), static_cast<DWORD>(c.ranges.size())), D3D_OK);
        EXPECT_EQ(D3DTraffic::VertexBytes() - before, c.bytes);
        Clear(0xFF000000);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 3, 0), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), c.shown);
    }
    // A range past the buffer's end is refused, and the buffer stays locked.
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
    // Starts at the last vertex, 399, with a count of 2, so it reaches vertex 400, one past the
    // end.
    const IDirect3DVertexBuffer7::Range beyond{kCount - 1, 2};
    EXPECT_EQ(buffer->UnlockRanges(&beyond, 1), DDERR_INVALIDPARAMS);
    EXPECT_TRUE(buffer->IsLocked());
    // The refused call did not end the lock, so a caller has to unlock again after such an error.
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    buffer->Release();
}
