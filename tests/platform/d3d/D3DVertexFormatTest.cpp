/*
 * Checks how a Direct3D flexible vertex format code is turned into a vertex layout, and how
 * pre-transformed vertices are converted for GL. Decode comes first: it fills in the stride,
 * offsets and flags, or returns false for a code it refuses. ConvertPreTransformed then works on
 * an object that has been decoded.
 */
#include "d3d/D3DVertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(D3DVertexFormat, DecodesWhereEachPartOfAVertexLies)
{
    struct Case {
        DWORD fvf;
        uint32_t stride, normal, diffuse, specular, texCount, tex0, tex1, tex1Size;
    };
    // Parts follow each other in a fixed order, so offsets are running sums. For 0x2D2 the
    // position takes 12 bytes, the normal 12, each colour 4, the first texture set 8 and the
    // second, of three floats, 12: 52 in all.
    const Case cases[] = {
        {0x142, 24, 0, 12, 0, 1, 16, 0, 0}, // XYZ | DIFFUSE | TEX1
        {0x144, 28, 0, 16, 0, 1, 20, 0, 0}, // XYZRHW | DIFFUSE | TEX1
        {0x112, 32, 12, 0, 0, 1, 24, 0, 0}, // XYZ | NORMAL | TEX1
        {0x2D2 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT3, 1), 52, 12, 24, 28, 2, 32, 40, 3},
        {0x008 | D3DFVF_DIFFUSE, 24, 0, 20, 0, 0, 0, 0, 0}, // XYZB2: two weights skipped
        {0x102 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 0), 16, 0, 0, 0, 1, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fvf);
        D3DVertexFormat format;
        ASSERT_TRUE(format.Decode(c.fvf));
        EXPECT_EQ(format.stride, c.stride);
        // An expected offset of 0 means the part is absent; the position comes first, so no other
        // part can start there.
        if (c.normal) {
            EXPECT_EQ(format.normalOffset, c.normal);
        }
        EXPECT_EQ(format.hasNormal, c.normal != 0);
        EXPECT_EQ(format.hasDiffuse, c.diffuse != 0);
        if (c.diffuse) {
            EXPECT_EQ(format.diffuseOffset, c.diffuse);
        }
        EXPECT_EQ(format.hasSpecular, c.specular != 0);
        if (c.specular) {
            EXPECT_EQ(format.specularOffset, c.specular);
        }
        EXPECT_EQ(format.texCount, c.texCount);
        if (c.texCount > 0) {
            EXPECT_EQ(format.texOffset[0], c.tex0);
        }
        if (c.texCount > 1) {
            EXPECT_EQ(format.texOffset[1], c.tex1);
            EXPECT_EQ(format.texSize[1], c.tex1Size);
        }
    }
}

TEST(D3DVertexFormat, RefusesCodesWithoutPositionOrWithReservedBits)
{
    // The first two lack a position, the next three set the reserved bits 0x001, 0x020 and 0x1000,
    // and 0x902 asks for nine texture sets where eight is the limit.
    for (DWORD fvf : {0x000u, 0x040u, 0x143u, 0x162u, 0x1142u, 0x902u})
        EXPECT_FALSE(D3DVertexFormat().Decode(fvf)) << std::hex << fvf;
}

TEST(D3DVertexFormat, PreTransformedPositionsBecomeHomogeneousPoints)
{
    D3DVertexFormat format;
    ASSERT_TRUE(format.Decode(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
    EXPECT_TRUE(format.preTransformed);
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const Vertex source[3] = {
        {10, 20, 0.5f, 0.5f, 0x11223344}, {4, 6, 0.25f, 1.0f, 7}, {3, 5, 0.5f, 0.0f, 9}};
    Vertex converted[3];
    format.ConvertPreTransformed(reinterpret_cast<const uint8_t*>(source),
                                 reinterpret_cast<uint8_t*>(converted), 3);
    // x, y and z are multiplied by w = 1 / rhw, here 2, and w takes the place of rhw. GL's
    // division by w then restores the screen position: 20 / 2 = 10.
    EXPECT_FLOAT_EQ(converted[0].x, 20.0f);
    EXPECT_FLOAT_EQ(converted[0].y, 40.0f);
    EXPECT_FLOAT_EQ(converted[0].z, 1.0f);
    EXPECT_FLOAT_EQ(converted[0].rhw, 2.0f);
    // Whatever follows the position is copied unchanged.
    EXPECT_EQ(converted[0].colour, 0x11223344u);
    EXPECT_FLOAT_EQ(converted[1].x, 4.0f);
    // A reciprocal w of 0 counts as 1.
    EXPECT_FLOAT_EQ(converted[2].x, 3.0f);
    EXPECT_FLOAT_EQ(converted[2].rhw, 1.0f);
}
