/*
 * Checks the table-driven choice of what the 3D view does about a hint. A row gives a hint's
 * origin and code with the five flags it should produce, and the one test feeds the rows to
 * ViewHintReaction and compares flag by flag. It needs no fixture, since the function is called
 * with two values and returns its answer.
 */
#include "ViewHints.h"

#include <gtest/gtest.h>

namespace {

struct HintCase {
    const char* name;
    int origin;
    int code;
    bool takeView, applyCamera, cloudShadows, deselect, redraw;
};

// Code 8 stands here twice because its reaction depends on the origin: from 4 it also deselects,
// from 0 it just redraws. The last six rows expect no flag at all, not even a redraw.
const HintCase kHintCases[] = {
    {"RedrawRedraws", 9, 3, false, false, false, false, true},
    {"ShowFlagsApplyTheCamera", 9, 4, false, true, false, false, true},
    {"CloudDisplaySetsTheShadows", 9, 6, false, false, true, false, true},
    {"ObjectsFormGoingDeselects", 4, 8, false, false, false, true, true},
    {"ObjectsHintFromElsewhereOnlyRedraws", 0, 8, false, false, false, false, true},
    {"MapOpenedActsAsCloudDisplay", 1, 19, false, false, true, false, true},
    {"ProgramOptionsTakeTheRasterizerView", 1, 22, true, true, false, false, true},
    {"EyeDropperRedraws", 5, 24, false, false, false, false, true},
    {"PickModeRedraws", 9, 29, false, false, false, false, true},
    {"ClosingDoesNothing", 9, 7, false, false, false, false, false},
    {"CameraFittedDoesNothing", 5, 20, false, false, false, false, false},
    {"ToolChangedDoesNothing", 9, 23, false, false, false, false, false},
    {"RasterizerViewChangedDoesNothing", 1, 28, false, false, false, false, false},
    {"UnusedCodeOneDoesNothing", 9, 1, false, false, false, false, false},
    {"UnusedCodeTwentySevenDoesNothing", 9, 27, false, false, false, false, false},
};

TEST(ViewHintReaction, EachHintCodeGetsTheViewsReaction)
{
    for (const HintCase& hint : kHintCases) {
        // Puts the row's name into a failure message, which would otherwise show the same source
        // line for any row.
        SCOPED_TRACE(hint.name);
        const CViewHintReaction reaction =
            ViewHintReaction(static_cast<WedOrigin>(hint.origin), static_cast<WedHint>(hint.code));
        EXPECT_EQ(reaction.bTakeRasterizerView, hint.takeView);
        EXPECT_EQ(reaction.bApplyCamera, hint.applyCamera);
        EXPECT_EQ(reaction.bCloudShadows, hint.cloudShadows);
        EXPECT_EQ(reaction.bDeselectObjects, hint.deselect);
        EXPECT_EQ(reaction.bRedraw, hint.redraw);
    }
}

} // namespace
