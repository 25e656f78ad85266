/*
 * Checks how result codes are turned into text, through the combined function, through the
 * separate Direct3D and DirectDraw tables, and through the rasterizer's function table. Codes
 * without a name get a fallback text.
 */
#include "D3D7_ErrorNames.h"
#include "Q_Rasterizer.h"
#include "Q_String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(HRESULT result)
{
    Q_String text;
    D3D7_GetErrorText(result, &text);
    return text.GetAnsi();
}

} // namespace

TEST(D3D7_ErrorNames, ResultsGetTheirSymbolicNames)
{
    struct Case {
        HRESULT result;
        const char* name;
    };
    // Zero gives D3D_OK here but DD_OK in the DirectDraw table, while unknown codes end in the
    // DirectDraw fallback: Direct3D names take precedence. E_INVALIDARG and E_FAIL appear under
    // their DirectDraw names because the values are the same.
    const Case cases[] = {
        {0, "D3D_OK"},
        {static_cast<HRESULT>(0x887601C2u), "DDERR_SURFACELOST"},
        {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
        {D3DERR_INVALID_DEVICE, "D3DERR_INVALID_DEVICE"},
        {D3DERR_NOTINBEGINSTATEBLOCK, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {E_INVALIDARG, "DDERR_INVALIDPARAMS"},
        {E_FAIL, "DDERR_GENERIC"},
        {CO_E_NOTINITIALIZED, "DDERR_NOTINITIALIZED"},
        {DDERR_DEVICEDOESNTOWNSURFACE, "DDERR_DEVICEDOESNTOWNSURFACE"},
        // The driver's own codes have no name.
        {static_cast<HRESULT>(0x81000001u), "Unknown DDraw error"},
        {static_cast<HRESULT>(0x81000002u), "Unknown DDraw error"},
        {static_cast<HRESULT>(0x81000003u), "Unknown DDraw error"},
        {-1, "Unknown DDraw error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.result), c.name) << std::hex << c.result;
}

TEST(D3D7_ErrorNames, EachTableHasItsOwnFallback)
{
    EXPECT_EQ(std::u16string(D3D7_GetD3DErrorName(DDERR_SURFACELOST)), u"Unknown D3D error");
    // The same code is unknown to one table and named by the other, so neither table consults its
    // counterpart.
    EXPECT_EQ(std::u16string(D3D7_GetDDErrorName(DDERR_SURFACELOST)), u"DDERR_SURFACELOST");
    EXPECT_EQ(std::u16string(D3D7_GetDDErrorName(0)), u"DD_OK");
    EXPECT_EQ(std::u16string(D3D7_GetDDErrorName(D3DERR_SCENE_IN_SCENE)), u"Unknown DDraw error");
}

TEST(D3D7_ErrorNames, TheTableEntryGivesTheSameText)
{
    Rasterizer_InstallD3D7();
    Q_String text;
    Rast_GetErrorText(DDERR_WRONGMODE, &text);
    EXPECT_STREQ(text.GetAnsi(), "DDERR_WRONGMODE");
    // The function table is global, so it is emptied again for the tests that follow.
    Rasterizer_ClearTable();
}
