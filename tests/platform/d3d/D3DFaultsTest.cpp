/*
 * Checks faults armed by call name, the loading of the DirectDraw library and the log of device
 * calls. Each test arms a fault or turns the log on, makes calls through the ordinary interfaces
 * and compares the results in turn. The order of the lines matters, since a fault counts calls
 * from when it is armed and the log holds only what is called after it is enabled.
 */
#include "D3DTestChain.h"

#include "d3d/D3DLibrary.h"

namespace {

class D3DFaultSwitch : public D3DTest {};

} // namespace

TEST_F(D3DFaultSwitch, ArmedCallFailsAfterItsSkipForItsCount)
{
    // The 2 is how many calls fail and the 1 how many pass first, so the four calls below give OK,
    // fault, fault, OK.
    D3DFaults::FailCall("IDirectDraw7::TestCooperativeLevel", DDERR_NOEXCLUSIVEMODE, 2, 1);
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DD_OK);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DD_OK);
    // Armed without numbers, the fault still holds at the third call.
    D3DFaults::FailCall("IDirectDraw7::TestCooperativeLevel", DDERR_WRONGMODE);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(directDraw->TestCooperativeLevel(), DDERR_WRONGMODE);
    D3DFaults::Reset();
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DD_OK);
    directDraw->Release();
}

TEST_F(D3DFaultSwitch, LibraryAndEntryPointsCanGoMissing)
{
    D3DModule* module = D3D_LoadLibrary("DDRAW.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(D3D_GetProcAddress(module, "DirectDrawCreateEx"), nullptr);
    EXPECT_NE(D3D_GetProcAddress(module, "DirectDrawEnumerateExA"), nullptr);
    EXPECT_EQ(D3D_GetProcAddress(module, "Direct3DCreate"), nullptr);
    D3DFaults::FailCall("GetProcAddress(DirectDrawCreateEx)", E_FAIL);
    EXPECT_EQ(D3D_GetProcAddress(module, "DirectDrawCreateEx"), nullptr);
    D3D_FreeLibrary(module);
    EXPECT_EQ(D3D_LoadedModuleCount(), 0);
    // LoadLibraryA has no fault armed yet, so this null comes from the name alone.
    EXPECT_EQ(D3D_LoadLibrary("other.dll"), nullptr);
    D3DFaults::FailCall("LoadLibraryA", E_FAIL);
    EXPECT_EQ(D3D_LoadLibrary("ddraw.dll"), nullptr);
}

TEST_F(D3DFaultSwitch, CallLogRecordsCallsWithTheirArgumentsWhileOn)
{
    D3D_REQUIRE_OFFSCREEN();
    D3DTestChain chain;
    ASSERT_TRUE(chain.Build(8, 8));
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    EXPECT_TRUE(D3DCallLog::Entries().empty());
    D3DCallLog::Enable(true);
    chain.device->BeginScene();
    chain.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    chain.device->EndScene();
    chain.Present();
    const auto& log = D3DCallLog::Entries();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "IDirect3DDevice7::BeginScene()");
    // The null rectangle pointer is left out of the logged text.
    EXPECT_EQ(log[1], "IDirect3DDevice7::Clear(0, 0x1, 0xFF00FF00, 1, 0)");
    EXPECT_EQ(log[2], "IDirect3DDevice7::EndScene()");
    EXPECT_EQ(D3DCallLog::Count("IDirectDrawSurface7::Blt"), 1u);
    // A count needs the call's whole name; the start of one matches nothing.
    EXPECT_EQ(D3DCallLog::Count("IDirectDrawSurface7::B"), 0u);
}
