/*
 * Checks how the operations and arguments of a Direct3D texture stage are translated into the
 * settings of a GL texture combiner. D3DBuildCombine takes the colour operation with two
 * arguments, the alpha operation with two more, and a flag for the modulate-add extension. It
 * returns separate rgb and alpha parts, each with a function, sources and operands, and the tests
 * compare these with GL constants without drawing anything. D3DStageEndsChain is checked apart, as
 * it decides from the colour operation alone whether the stages stop.
 */
#include "d3d/D3DGL.h"
#include "d3d/D3DTextureCombiner.h"

#include <gtest/gtest.h>

#ifndef GL_MODULATE_ADD_ATI
// The token comes from an extension that not every GL header declares.
#define GL_MODULATE_ADD_ATI 0x8744
#endif

TEST(D3DTextureCombiner, TheDefaultStageModulatesTextureAndDiffuse)
{
    D3DCombine c = D3DBuildCombine(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                   D3DTA_TEXTURE, D3DTA_CURRENT, true);
    EXPECT_EQ(c.rgb.function, static_cast<uint32_t>(GL_MODULATE));
    EXPECT_EQ(c.rgb.source[0], static_cast<uint32_t>(GL_TEXTURE));
    EXPECT_EQ(c.rgb.source[1], static_cast<uint32_t>(GL_PRIMARY_COLOR));
    EXPECT_EQ(c.rgb.operand[0], static_cast<uint32_t>(GL_SRC_COLOR));
    // Selecting an argument becomes GL_REPLACE, which reads source 0 only.
    EXPECT_EQ(c.alpha.function, static_cast<uint32_t>(GL_REPLACE));
    EXPECT_EQ(c.alpha.source[0], static_cast<uint32_t>(GL_TEXTURE));
    EXPECT_EQ(c.alpha.operand[0], static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_FLOAT_EQ(c.rgb.scale, 1.0f);
}

TEST(D3DTextureCombiner, ScalesAndBlendFactorsFollowTheOperation)
{
    struct Case {
        DWORD op;
        uint32_t function;
        float scale;
        uint32_t factorSource; // source 2, 0 when unused
    };
    // The 2X and 4X operations keep the function of the plain one and differ only in scale. The
    // blends differ only in where the factor comes from, which GL_INTERPOLATE reads from source 2.
    const Case cases[] = {
        {D3DTOP_MODULATE2X, GL_MODULATE, 2.0f, 0},
        {D3DTOP_MODULATE4X, GL_MODULATE, 4.0f, 0},
        {D3DTOP_ADDSIGNED2X, GL_ADD_SIGNED, 2.0f, 0},
        {D3DTOP_BLENDDIFFUSEALPHA, GL_INTERPOLATE, 1.0f, GL_PRIMARY_COLOR},
        {D3DTOP_BLENDTEXTUREALPHA, GL_INTERPOLATE, 1.0f, GL_TEXTURE},
        {D3DTOP_BLENDFACTORALPHA, GL_INTERPOLATE, 1.0f, GL_CONSTANT},
        {D3DTOP_BLENDCURRENTALPHA, GL_INTERPOLATE, 1.0f, GL_PREVIOUS},
        {D3DTOP_DOTPRODUCT3, GL_DOT3_RGBA, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op);
        D3DCombine combine =
            D3DBuildCombine(c.op, D3DTA_TEXTURE, D3DTA_CURRENT, c.op, D3DTA_TEXTURE, D3DTA_CURRENT, true);
        EXPECT_EQ(combine.rgb.function, c.function);
        EXPECT_FLOAT_EQ(combine.rgb.scale, c.scale);
        if (c.factorSource) {
            EXPECT_EQ(combine.rgb.source[2], c.factorSource);
            // The blend factor is an alpha value even in the colour part, so the operand must not
            // be a colour.
            EXPECT_EQ(combine.rgb.operand[2], static_cast<uint32_t>(GL_SRC_ALPHA));
        }
    }
}

TEST(D3DTextureCombiner, ArgumentModifiersBecomeOperands)
{
    struct Case {
        DWORD arg;
        uint32_t source, colourOperand, alphaOperand;
    };
    // Complement selects the one-minus operand, and alpha replication makes the colour part read
    // alpha. With both, the colour part reads one minus alpha; in the alpha part replication
    // changes nothing.
    const Case cases[] = {
        {D3DTA_TFACTOR, GL_CONSTANT, GL_SRC_COLOR, GL_SRC_ALPHA},
        {D3DTA_CURRENT | D3DTA_COMPLEMENT, GL_PREVIOUS, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, GL_TEXTURE, GL_SRC_ALPHA, GL_SRC_ALPHA},
        {D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, GL_PRIMARY_COLOR, GL_ONE_MINUS_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arg " << c.arg);
        // SELECTARG1 puts the argument under test into source 0; the diffuse second argument plays
        // no part in what is checked.
        D3DCombine combine = D3DBuildCombine(D3DTOP_SELECTARG1, c.arg, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                             c.arg, D3DTA_DIFFUSE, true);
        EXPECT_EQ(combine.rgb.source[0], c.source);
        EXPECT_EQ(combine.rgb.operand[0], c.colourOperand);
        EXPECT_EQ(combine.alpha.operand[0], c.alphaOperand);
    }
}

TEST(D3DTextureCombiner, ADisabledAlphaHandsOnTheAlphaReceived)
{
    D3DCombine c = D3DBuildCombine(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE,
                                   D3DTA_TEXTURE, D3DTA_DIFFUSE, true);
    // GL has no switch for alpha alone, so a disabled alpha has to be written as a copy of the
    // previous stage's alpha. The texture and diffuse arguments passed for it are ignored.
    EXPECT_EQ(c.alpha.function, static_cast<uint32_t>(GL_REPLACE));
    EXPECT_EQ(c.alpha.source[0], static_cast<uint32_t>(GL_PREVIOUS));
    EXPECT_EQ(c.alpha.operand[0], static_cast<uint32_t>(GL_SRC_ALPHA));
}

TEST(D3DTextureCombiner, SumsOfProductsUseModulateAddOnlyWhenAvailable)
{
    D3DCombine with = D3DBuildCombine(D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                      D3DTA_TEXTURE, D3DTA_DIFFUSE, true);
    // GL_MODULATE_ADD_ATI computes source 0 x source 2 + source 1, hence the order of the sources
    // below. With both arguments at 0.5 the result is 0.5 x 0.5 + 0.5 = 0.75.
    EXPECT_EQ(with.rgb.function, static_cast<uint32_t>(GL_MODULATE_ADD_ATI));
    // arg2 x (1 - arg1) + arg1
    EXPECT_EQ(with.rgb.source[0], static_cast<uint32_t>(GL_PRIMARY_COLOR));
    EXPECT_EQ(with.rgb.source[1], static_cast<uint32_t>(GL_TEXTURE));
    EXPECT_EQ(with.rgb.source[2], static_cast<uint32_t>(GL_TEXTURE));
    EXPECT_EQ(with.rgb.operand[2], static_cast<uint32_t>(GL_ONE_MINUS_SRC_COLOR));
    D3DCombine without = D3DBuildCombine(D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                         D3DTA_TEXTURE, D3DTA_DIFFUSE, false);
    // The fallback is a plain sum, which is brighter: 0.5 and 0.5 give 1.0 instead of 0.75.
    EXPECT_EQ(without.rgb.function, static_cast<uint32_t>(GL_ADD));
}

TEST(D3DTextureCombiner, ADisabledOrUnknownColourOperationEndsTheStages)
{
    EXPECT_TRUE(D3DStageEndsChain(D3DTOP_DISABLE));
    EXPECT_TRUE(D3DStageEndsChain(0));
    // One past D3DTOP_DOTPRODUCT3, which is 24 and the last operation of Direct3D 7.
    EXPECT_TRUE(D3DStageEndsChain(25));
    EXPECT_FALSE(D3DStageEndsChain(D3DTOP_SELECTARG1));
    EXPECT_FALSE(D3DStageEndsChain(D3DTOP_DOTPRODUCT3));
}
