/*
 * Checks the alliances dialog, which shows one player's row at a time. Load shows player 0;
 * SelectPlayer stores the shown row before it loads another, and Apply stores the row shown at OK.
 * Cancel therefore drops only edits made since the last switch.
 */
#include "CPlayerAlliances.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

namespace {

using CPlayerAlliancesOnDoc = DocFixture;

} // namespace

TEST_F(CPlayerAlliancesOnDoc, SwitchingPlayersStoresTheShownRowAndCancelKeepsIt)
{
    Doc().ResetPlayers();
    CPlayerAlliances dlg;
    dlg.Load(Doc());
    EXPECT_EQ(dlg.m_nPlayer, 0);
    EXPECT_EQ(dlg.m_nValues[3], CPlayerSlot::kNeutral);
    dlg.m_nValues[3] = CPlayerSlot::kEnemy;
    dlg.SelectPlayer(Doc(), 1);
    EXPECT_EQ(Doc().m_Players[0].m_nAlliances[3], CPlayerSlot::kEnemy);
    EXPECT_TRUE(Doc().IsModified());
    dlg.m_nValues[5] = CPlayerSlot::kAllied;
    // Cancel: nothing more is stored.
    EXPECT_EQ(Doc().m_Players[1].m_nAlliances[5], CPlayerSlot::kNeutral);
    EXPECT_EQ(Doc().m_Players[0].m_nAlliances[3], CPlayerSlot::kEnemy);
}

TEST_F(CPlayerAlliancesOnDoc, OKStoresTheShownPlayersRow)
{
    Doc().ResetPlayers();
    CPlayerAlliances dlg;
    dlg.Load(Doc());
    dlg.SelectPlayer(Doc(), 9);
    // Switching stored player 0's row too, but equal values do not mark the document.
    EXPECT_FALSE(Doc().IsModified()); // nothing changed yet
    dlg.m_nValues[0] = CPlayerSlot::kAllied;
    dlg.Apply(Doc());
    EXPECT_EQ(Doc().m_Players[9].m_nAlliances[0], CPlayerSlot::kAllied);
    EXPECT_TRUE(Doc().IsModified());
    // Players run from 0 to 9, so the shown row stays.
    dlg.SelectPlayer(Doc(), 10); // no such player: nothing happens
    EXPECT_EQ(dlg.m_nPlayer, 9);
}
