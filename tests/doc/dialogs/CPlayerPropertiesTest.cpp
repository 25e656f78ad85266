/*
 * Checks the player table of the dialog: Load copies the document's players into m_Rows, and Apply
 * writes the rows back, marking the document only on a change. Clans pass through an index in the
 * combo, translated by ClanValueOfIndex and ClanIndexOfValue.
 */
#include "CPlayerProperties.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

namespace {

// Starts each test from reset players, unless the base SetUp failed and left nothing to reset.
class CPlayerPropertiesOnDoc : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        if (!HasFatalFailure())
            Doc().ResetPlayers();
    }
};

} // namespace

TEST(CPlayerProperties, ClanItemsMapToStoredValuesAndBack)
{
    struct Case {
        int32_t index, value;
    } cases[] = {{0, 0}, {1, 3}, {2, 2}, {3, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(CPlayerProperties::ClanValueOfIndex(c.index), c.value) << c.index;
        EXPECT_EQ(CPlayerProperties::ClanIndexOfValue(c.value), c.index) << c.value;
    }
    struct Back {
        // The two directions are not full inverses: values 1 and 4 have an index to show, but
        // indexes 4 and 5 give no value back.
        int32_t value, index;
    } backs[] = {{1, 5}, {4, 4}, {7, -1}, {-1, -1}};
    for (const Back& b : backs)
        EXPECT_EQ(CPlayerProperties::ClanIndexOfValue(b.value), b.index) << b.value;
    for (int32_t index : {-1, 4, 5})
        EXPECT_EQ(CPlayerProperties::ClanValueOfIndex(index), -1) << index;
}

TEST_F(CPlayerPropertiesOnDoc, OKAlwaysLeavesTheTenthPlayerAnEnabledAIOfClanFour)
{
    // Spoils the tenth player's fields, so the values checked below must come from Apply.
    Doc().m_Players[9].m_bEnabled = 0;
    Doc().m_Players[9].m_nWords[1] = 7;
    Doc().m_Players[9].m_nPlayerNumber = 3;
    CPlayerProperties dlg;
    dlg.Load(Doc());
    // The tenth row is filled like the others, to show that Apply ignores it and writes its fixed
    // values.
    for (CPlayerProperties::Row& row : dlg.m_Rows)
        row = CPlayerProperties::Row{true, 2, CPlayerSlot::kAI, 6};
    dlg.Apply(Doc());
    const CPlayerSlot& last = Doc().m_Players[9];
    EXPECT_EQ(last.m_bEnabled, 1);
    EXPECT_EQ(last.m_nClan, 4);
    EXPECT_EQ(last.m_nControl, CPlayerSlot::kAI);
    EXPECT_EQ(last.m_nPlayerNumber, 9);
    EXPECT_EQ(last.m_nWords[1], 0);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(Doc().m_Players[i].m_nClan, 2) << i;
        EXPECT_EQ(Doc().m_Players[i].m_nTeamColor, 6) << i;
    }
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(CPlayerPropertiesOnDoc, ARowWithoutAClanItemKeepsTheStoredClan)
{
    Doc().m_Players[2].m_nClan = 1; // a value the combo does not offer
    CPlayerProperties dlg;
    dlg.Load(Doc());
    // Index 5 translates to -1, which Apply takes as no choice, so the stored 1 survives.
    EXPECT_EQ(dlg.m_Rows[2].clanIndex, 5);
    dlg.Apply(Doc());
    EXPECT_EQ(Doc().m_Players[2].m_nClan, 1);
}

TEST_F(CPlayerPropertiesOnDoc, AnUnchangedOKLeavesTheDocumentUnmodified)
{
    CPlayerProperties dlg;
    dlg.Load(Doc());
    dlg.Apply(Doc());
    EXPECT_FALSE(Doc().IsModified());
    dlg.m_Rows[4].enabled = true;
    dlg.Apply(Doc());
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().m_Players[4].m_bEnabled, 1);
}
