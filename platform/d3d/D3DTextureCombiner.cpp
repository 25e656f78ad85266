/*
 * Translates a Direct3D texture stage into settings for GL's combiner, without calling GL itself.
 * D3DBuildCombine first turns each argument into a source and operand pair, with separate rules
 * for colour and alpha, then has BuildChannel choose the function, argument order and scale for
 * each channel. A dot product is settled last, because its colour result also replaces the alpha.
 * The result depends only on the parameters, so equal stages give equal settings.
 */
#include "D3DTextureCombiner.h"

#include "D3DGL.h"

#ifndef GL_MODULATE_ADD_ATI
// Supplies only the token for headers that lack it; whether the renderer accepts it is the
// caller's `modulateAdd`. The function computes a0 * a2 + a1, so the added term goes in the middle
// slot.
#define GL_MODULATE_ADD_ATI 0x8744
#endif

namespace {

// A combiner input: `source` names the colour to read, `operand` says whether its colour or alpha
// is taken, plain or as one minus the value.
struct Arg {
    uint32_t source;
    uint32_t operand;
};

// Only the selector bits count here; the modifier bits become the operand. Current, and any
// selector not listed, reads GL_PREVIOUS, which on the first unit is the primary colour, just as
// Direct3D's current is the diffuse colour there.
uint32_t SourceOf(DWORD arg)
{
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_SPECULAR:
        return GL_PRIMARY_COLOR;
    case D3DTA_TEXTURE:
        return GL_TEXTURE;
    case D3DTA_TFACTOR:
        return GL_CONSTANT;
    default:
        return GL_PREVIOUS;
    }
}

// An argument as read by the colour channel: its colour, or its alpha
// replicated, either of them complemented.
Arg ColourArg(DWORD arg)
{
    bool alpha = (arg & D3DTA_ALPHAREPLICATE) != 0;
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    uint32_t operand = alpha ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                             : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
    return Arg{SourceOf(arg), operand};
}

// GL allows only the two alpha operands in the alpha channel, so D3DTA_ALPHAREPLICATE makes no
// difference here.
Arg AlphaArg(DWORD arg)
{
    return Arg{SourceOf(arg),
               (arg & D3DTA_COMPLEMENT) ? uint32_t(GL_ONE_MINUS_SRC_ALPHA) : uint32_t(GL_SRC_ALPHA)};
}

// The argument's alpha (for the colour channel's "plus alpha" operations).
Arg AlphaOf(const Arg& arg)
{
    // A complement on the argument carries over: one minus colour becomes one minus alpha, not
    // plain alpha.
    bool complement = arg.operand == GL_ONE_MINUS_SRC_COLOR || arg.operand == GL_ONE_MINUS_SRC_ALPHA;
    return Arg{arg.source, complement ? uint32_t(GL_ONE_MINUS_SRC_ALPHA) : uint32_t(GL_SRC_ALPHA)};
}

// Flips between x and 1 - x while staying with colour or alpha, so an argument that is already
// complemented returns to its plain form.
Arg Complemented(const Arg& arg)
{
    switch (arg.operand) {
    case GL_SRC_COLOR:
        return Arg{arg.source, GL_ONE_MINUS_SRC_COLOR};
    case GL_ONE_MINUS_SRC_COLOR:
        return Arg{arg.source, GL_SRC_COLOR};
    case GL_SRC_ALPHA:
        return Arg{arg.source, GL_ONE_MINUS_SRC_ALPHA};
    default:
        return Arg{arg.source, GL_SRC_ALPHA};
    }
}

void Set(D3DCombineChannel& channel, uint32_t function, Arg a0, Arg a1, Arg a2, float scale = 1.0f)
{
    channel.function = function;
    channel.source[0] = a0.source;
    channel.operand[0] = a0.operand;
    channel.source[1] = a1.source;
    channel.operand[1] = a1.operand;
    channel.source[2] = a2.source;
    channel.operand[2] = a2.operand;
    channel.scale = scale;
}

// One channel of the stage.  `alphaOf` picks the alpha of a source as an
// argument of this channel (the blend factor of the BLEND*ALPHA operations).
void BuildChannel(D3DCombineChannel& channel, DWORD op, Arg arg1, Arg arg2, bool alphaChannel,
                  bool modulateAdd)
{
    // An alpha operand is valid in both channels; in the colour channel it spreads the one factor
    // over red, green and blue.
    const uint32_t alphaOperand = GL_SRC_ALPHA;
    const Arg previous{GL_PREVIOUS, alphaChannel ? uint32_t(GL_SRC_ALPHA) : uint32_t(GL_SRC_COLOR)};
    // Fills the slots a function does not read, so that each source and operand still holds a
    // valid GL value.
    const Arg unused = arg2;
    switch (op) {
    case D3DTOP_SELECTARG1:
        Set(channel, GL_REPLACE, arg1, arg2, unused);
        return;
    case D3DTOP_SELECTARG2:
        Set(channel, GL_REPLACE, arg2, arg1, unused);
        return;
    case D3DTOP_MODULATE:
        Set(channel, GL_MODULATE, arg1, arg2, unused);
        return;
    // GL applies the scale to the result before the final clamp: 0.5 * 0.25 gives 0.25 here and
    // 0.5 with the 4X case.
    case D3DTOP_MODULATE2X:
        Set(channel, GL_MODULATE, arg1, arg2, unused, 2.0f);
        return;
    case D3DTOP_MODULATE4X:
        Set(channel, GL_MODULATE, arg1, arg2, unused, 4.0f);
        return;
    case D3DTOP_ADD:
        Set(channel, GL_ADD, arg1, arg2, unused);
        return;
    // Computes arg1 + arg2 - 0.5, so an argument of 0.5 changes nothing.
    case D3DTOP_ADDSIGNED:
        Set(channel, GL_ADD_SIGNED, arg1, arg2, unused);
        return;
    case D3DTOP_ADDSIGNED2X:
        Set(channel, GL_ADD_SIGNED, arg1, arg2, unused, 2.0f);
        return;
    case D3DTOP_SUBTRACT:
        Set(channel, GL_SUBTRACT, arg1, arg2, unused);
        return;
    // With both arguments 0.5 the exact form gives 0.5 + 0.5 * 0.5 = 0.75, while the plain sum
    // reaches 1.0 and so saturates sooner.
    case D3DTOP_ADDSMOOTH:
        // arg1 + arg2 (1 - arg1)
        if (modulateAdd)
            Set(channel, GL_MODULATE_ADD_ATI, arg2, arg1, Complemented(arg1));
        else
            Set(channel, GL_ADD, arg1, arg2, unused);
        return;
    // GL_INTERPOLATE computes a0 * a2 + a1 * (1 - a2): a factor of 1 shows arg1 alone and 0 shows
    // arg2 alone. The blend cases differ only in whose alpha is the factor.
    case D3DTOP_BLENDDIFFUSEALPHA:
        Set(channel, GL_INTERPOLATE, arg1, arg2, Arg{GL_PRIMARY_COLOR, alphaOperand});
        return;
    case D3DTOP_BLENDTEXTUREALPHA:
        Set(channel, GL_INTERPOLATE, arg1, arg2, Arg{GL_TEXTURE, alphaOperand});
        return;
    case D3DTOP_BLENDFACTORALPHA:
        Set(channel, GL_INTERPOLATE, arg1, arg2, Arg{GL_CONSTANT, alphaOperand});
        return;
    case D3DTOP_BLENDCURRENTALPHA:
        Set(channel, GL_INTERPOLATE, arg1, arg2, Arg{GL_PREVIOUS, alphaOperand});
        return;
    // Here arg1 is already multiplied by the alpha. For arg1 0.25, arg2 0.5 and alpha 0.5 the
    // exact result is 0.5; the fallback multiplies arg1 again and gives 0.375.
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // arg1 + arg2 (1 - texture alpha)
        if (modulateAdd)
            Set(channel, GL_MODULATE_ADD_ATI, arg2, arg1, Arg{GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA});
        else
            Set(channel, GL_INTERPOLATE, arg1, arg2, Arg{GL_TEXTURE, alphaOperand});
        return;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
    case D3DTOP_MODULATECOLOR_ADDALPHA:
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        if (alphaChannel || !modulateAdd) {
            // Colour-only operations; on alpha, and without GL_MODULATE_ADD_ATI, the product alone.
            Set(channel, GL_MODULATE, arg1, arg2, unused);
            return;
        }
        // In each call the first and third arguments are multiplied and the second is added. For
        // arg1 with colour 0.25 and alpha 0.5 and arg2 0.5, the first case gives 0.5 * 0.5 + 0.25
        // = 0.5.
        if (op == D3DTOP_MODULATEALPHA_ADDCOLOR) // arg1 + arg1.a arg2
            Set(channel, GL_MODULATE_ADD_ATI, AlphaOf(arg1), arg1, arg2);
        else if (op == D3DTOP_MODULATECOLOR_ADDALPHA) // arg1 arg2 + arg1.a
            Set(channel, GL_MODULATE_ADD_ATI, arg1, AlphaOf(arg1), arg2);
        else if (op == D3DTOP_MODULATEINVALPHA_ADDCOLOR) // arg1 + (1 - arg1.a) arg2
            Set(channel, GL_MODULATE_ADD_ATI, Complemented(AlphaOf(arg1)), arg1, arg2);
        else // (1 - arg1) arg2 + arg1.a
            Set(channel, GL_MODULATE_ADD_ATI, Complemented(arg1), AlphaOf(arg1), arg2);
        return;
    // D3DBuildCombine recognises the dot product by GL_DOT3_RGBA in the colour channel, so
    // changing the function here means changing that test too.
    case D3DTOP_DOTPRODUCT3:
        if (alphaChannel)
            Set(channel, GL_MODULATE, arg1, arg2, unused);
        else
            Set(channel, GL_DOT3_RGBA, arg1, arg2, unused);
        return;
    default:
        // Disabled alpha, and what GL cannot do (bump mapping, pre-modulation):
        // the stage hands on what it received.
        Set(channel, GL_REPLACE, previous, arg1, arg2);
        return;
    }
}

} // namespace

// Relies on the operations being numbered from D3DTOP_DISABLE up to D3DTOP_DOTPRODUCT3; zero
// counts as an end too.
bool D3DStageEndsChain(DWORD colorOp)
{
    return colorOp <= D3DTOP_DISABLE || colorOp > D3DTOP_DOTPRODUCT3;
}

D3DCombine D3DBuildCombine(DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
                           DWORD alphaArg2, bool modulateAdd)
{
    D3DCombine combine;
    BuildChannel(combine.rgb, colorOp, ColourArg(colorArg1), ColourArg(colorArg2), false, modulateAdd);
    BuildChannel(combine.alpha, alphaOp, AlphaArg(alphaArg1), AlphaArg(alphaArg2), true, modulateAdd);
    if (combine.rgb.function == GL_DOT3_RGBA) {
        // The dot product goes to all four channels, alpha included.
        combine.alpha = combine.rgb;
        // GL_DOT3_RGBA is a colour function only and writes alpha itself, overriding the alpha
        // combiner. The alpha channel still needs a valid set-up, so the copied function and
        // colour operands are replaced, and the requested alpha operation has no effect.
        combine.alpha.function = GL_REPLACE;
        combine.alpha.source[0] = GL_PREVIOUS;
        combine.alpha.operand[0] = GL_SRC_ALPHA;
        combine.alpha.operand[1] = GL_SRC_ALPHA;
        combine.alpha.operand[2] = GL_SRC_ALPHA;
    }
    return combine;
}
