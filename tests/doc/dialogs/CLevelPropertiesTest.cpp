/*
 * Checks how the level properties travel between the dialog's fields and the document. Load fills
 * the fields, the test edits them, and Apply writes them back, setting the modified flag only if a
 * value differs. The static pair GameTypesOf and BoxesOf translates between the two check boxes
 * and the stored word.
 */
#include "CLevelProperties.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

namespace {

using CLevelPropertiesOnDoc = DocFixture;

} // namespace

TEST(CLevelProperties, GameTypeBoxesMapToTheWordAndBack)
{
    struct Case {
        bool survival, razing;
        // Survival is 1 and razing 2, so both give 3. Neither box is stored as 15, not as 0.
        uint16_t word;
    } cases[] = {{false, false, 15}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(CLevelProperties::GameTypesOf(c.survival, c.razing), c.word) << c.survival << c.razing;

    struct Back {
        uint16_t word;
        // 0 shows both boxes although no bit is set, 15 has both low bits, and 12 has neither.
        bool survival, razing;
    } backs[] = {{0, true, true}, {15, true, true}, {1, true, false}, {2, false, true}, {12, false, false}};
    for (const Back& b : backs) {
        bool survival = false, razing = false;
        CLevelProperties::BoxesOf(b.word, survival, razing);
        EXPECT_EQ(survival, b.survival) << b.word;
        EXPECT_EQ(razing, b.razing) << b.word;
    }
}

TEST_F(CLevelPropertiesOnDoc, BothGameTypesClearedStoreFifteenAndShowBothAgain)
{
    CLevelProperties dlg;
    dlg.Load(&Doc());
    dlg.m_bSurvival = dlg.m_bRazing = false;
    ASSERT_TRUE(dlg.Apply(&Doc()));
    EXPECT_EQ(Doc().m_World.m_nGameTypes, 15);
    CLevelProperties again;
    // Cleared first, so that a true value afterwards can only come from Load.
    again.m_bSurvival = again.m_bRazing = false;
    again.Load(&Doc());
    EXPECT_TRUE(again.m_bSurvival);
    EXPECT_TRUE(again.m_bRazing);
}

TEST_F(CLevelPropertiesOnDoc, OKStoresTheValuesAndMarksTheDocumentModifiedOnlyWhenSomethingChanged)
{
    CLevelProperties dlg;
    dlg.Load(&Doc());
    // This first round may itself rewrite stored values, such as the game types word. The flag is
    // cleared after it, and the second round is the one judged.
    dlg.Apply(&Doc());
    Doc().SetModifiedFlag(false);
    dlg.Load(&Doc());
    ASSERT_TRUE(dlg.Apply(&Doc()));
    EXPECT_FALSE(Doc().IsModified());

    dlg.m_strMapName = "Green Hills";
    dlg.m_bRazing = false;
    dlg.m_FogColor = Q_Color(0.1f, 0.2f, 0.3f, 0.4f);
    ASSERT_TRUE(dlg.Apply(&Doc()));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_STREQ(Doc().m_World.m_name.GetAnsi(), "Green Hills");
    EXPECT_EQ(Doc().m_World.m_nGameTypes, 1);
    EXPECT_EQ(Doc().m_FogOfWarColor.packed, Q_Color(0.1f, 0.2f, 0.3f, 0.4f).packed);
}

TEST_F(CLevelPropertiesOnDoc, DefaultFogAndNoDocument)
{
    CLevelProperties dlg;
    dlg.m_FogColor = Q_Color(1.0f, 1.0f, 1.0f, 1.0f);
    dlg.SetDefaultFog();
    EXPECT_EQ(dlg.m_FogColor.packed, Q_Color(0.25f, 0.5f, 0.5f, 0.3f).packed);
    EXPECT_FALSE(dlg.Apply(nullptr));
}
