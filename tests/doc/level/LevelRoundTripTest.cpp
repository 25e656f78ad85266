// A level opened and saved again without an edit is the level that was
// opened: the file holds the same bytes (but for what an open renumbers and
// the packing of the vertex block) and reads back to the same things.
#include "WedDoc.h"

#include "DocSnapshot.h"
#include "FullLevel.h"
#include "NewLevelFixture.h"
#include "PointTestSupport.h"

#include "CMapMarker.h"
#include "CSoundFX.h"
#include "Q_Terrain.h"
#include "Sound.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class LevelRoundTrip : public NewLevelFixture {
  protected:
    void SetUp() override
    {
        NewLevelFixture::SetUp();
        if (!Ready())
            return;
        m_doc->LoadCatalogues();
        ASSERT_TRUE(m_player.Started());
        FullLevel_Fill(*m_doc);
    }
    std::string Path(const char* name) const { return (Folder() / "Levels" / name).string(); }
    Q_String Engine(const char* name) const { return LevelPath(name); }

    // The vertices' shade bytes, in order.
    std::vector<uint16_t> Shades() const
    {
        std::vector<uint16_t> out;
        const Q_Terrain& terrain = *m_doc->GetTerrain();
        for (uint32_t i = 0; i < terrain.m_nVertexColumns * terrain.m_nVertexRows; ++i)
            out.push_back(terrain.m_pVertices[i].GetShades());
        return out;
    }

    SoundPlayerForTests m_player;
};

} // namespace

TEST_F(LevelRoundTrip, OpenAndSaveWithoutAnEditWritesTheLevelThatWasOpened)
{
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("first.vmp")), 1);
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();

    ASSERT_EQ(m_doc->OnOpenDocument(Engine("first.vmp")), 1);
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
    const DocSnapshot opened = DocSnapshot::Of(*m_doc, true);
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("second.vmp")), 1);
    FullLevel_ExpectSameLevelFiles(*m_doc, Path("first.vmp"), Path("second.vmp"));

    // And once more: the third file is the second.
    ASSERT_EQ(m_doc->OnOpenDocument(Engine("second.vmp")), 1);
    const DocSnapshot reopened = DocSnapshot::Of(*m_doc, true);
    EXPECT_EQ(reopened.things, opened.things);
    EXPECT_EQ(reopened.masks, opened.masks);
    EXPECT_EQ(reopened.grids, opened.grids);
    EXPECT_EQ(reopened.shownBlocked, opened.shownBlocked);
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("third.vmp")), 1);
    FullLevel_ExpectSameLevelFiles(*m_doc, Path("second.vmp"), Path("third.vmp"));
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
}

// An open numbers the lakes and names the water gather points from the
// document's id counter, which runs on through the session; opened twice from
// the same counter, a level saves to the same bytes each time, the packed
// terrain and the mini-map included.
TEST_F(LevelRoundTrip, ALevelOpenedTwiceFromTheSameIdCounterSavesTheSameBytes)
{
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("first.vmp")), 1);
    const int32_t counter = m_doc->m_nNextId;
    const char* const files[] = {"first.vmp", "second.vmp", "third.vmp"};
    for (int i = 0; i < 2; ++i) {
        m_doc->m_nNextId = counter;
        ASSERT_EQ(m_doc->OnOpenDocument(Engine(files[i])), 1);
        ASSERT_EQ(m_doc->OnSaveDocument(Engine(files[i + 1])), 1);
    }
    const std::string second = ReadBytes(Path("second.vmp"));
    const std::string third = ReadBytes(Path("third.vmp"));
    ASSERT_FALSE(second.empty());
    size_t at = 0;
    while (at < second.size() && at < third.size() && second[at] == third[at])
        ++at;
    EXPECT_TRUE(second == third) << "the files differ from byte " << at << " of " << second.size() << "/"
                                 << third.size();
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
}

TEST_F(LevelRoundTrip, ALevelOpenedWhileTheCataloguesAreOwedLoadsThemFirst)
{
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("owed.vmp")), 1);
    ASSERT_EQ(m_doc->OnOpenDocument(Engine("owed.vmp")), 1);
    const DocSnapshot opened = DocSnapshot::Of(*m_doc, true);
    // As the editor starts without a level: a document whose catalogues
    // wait for the 3D view's first picture, and an open comes first.
    m_boxes.reset();
    m_view.reset();
    CWedDoc& doc = MakeDoc();
    m_view = std::make_unique<FakeViewServices>(doc);
    m_boxes = std::make_unique<MessageRecorder>(doc);
    ASSERT_EQ(doc.OnNewDocument(), 1);
    doc.LoadCataloguesLater();
    ASSERT_EQ(doc.OnOpenDocument(Engine("owed.vmp")), 1);
    EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
    EXPECT_FALSE(doc.AreCataloguesOwed());
    EXPECT_EQ(DocSnapshot::Of(doc, true).things, opened.things);
}

TEST_F(LevelRoundTrip, SoundPointsOfALevelOpenedBeforeTheSoundStartedPlayOnceItStarts)
{
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("quiet.vmp")), 1);
    // The editor leaves its sound for after the first picture: a level can
    // open before (a recovery copy taken up at start).
    CSoundFX::Shutdown(0);
    Sound_Shutdown();
    ASSERT_EQ(m_doc->OnOpenDocument(Engine("quiet.vmp")), 1);
    std::vector<const CSoundMarker*> sounds;
    for (const Q_ListNode<CMapMarker*>* node = m_doc->m_Sounds.head; node; node = node->next)
        sounds.push_back(dynamic_cast<const CSoundMarker*>(node->item));
    ASSERT_FALSE(sounds.empty());
    for (const CSoundMarker* sound : sounds) {
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->IsPlaying());
    }

    SoundPlayerForTests started;
    ASSERT_TRUE(started.Started());
    m_doc->StartSoundPoints();
    std::vector<uint32_t> handles;
    for (const CSoundMarker* sound : sounds) {
        EXPECT_TRUE(SoundPlayerForTests::IsActive(sound->m_hSound));
        handles.push_back(sound->m_hSound);
    }
    // Those playing play on.
    m_doc->StartSoundPoints();
    for (size_t i = 0; i < sounds.size(); ++i)
        EXPECT_EQ(sounds[i]->m_hSound, handles[i]);
}

TEST_F(LevelRoundTrip, TreesShadeTheGroundOnceHoweverOftenTheLevelIsOpened)
{
    if (HasFatalFailure())
        return;
    const std::vector<uint16_t> placed = Shades();
    ASSERT_EQ(m_doc->OnSaveDocument(Engine("trees.vmp")), 1) << testing::PrintToString(m_boxes->Texts());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(m_doc->OnOpenDocument(Engine("trees.vmp")), 1);
        EXPECT_EQ(Shades(), placed);
        ASSERT_EQ(m_doc->OnSaveDocument(Engine("trees.vmp")), 1);
    }
    // Taking a tree away after the open lifts exactly its own shade.
    const CForestTree& tree = *m_doc->m_Forest.GetTrees().head->item;
    const uint32_t cellsPerRow = m_doc->GetTerrain()->m_nWidth / 2;
    const int32_t column = int32_t(2 * (uint32_t(tree.nCell) % cellsPerRow)),
                  row = int32_t(2 * (uint32_t(tree.nCell) / cellsPerRow));
    const uint32_t vertex = uint32_t(0.5f * tree.vPosition.y) * m_doc->GetTerrain()->m_nVertexColumns +
                            uint32_t(0.5f * tree.vPosition.x);
    EXPECT_LT(m_doc->GetTerrain()->m_pVertices[vertex].shade[0], 255);
    ASSERT_TRUE(m_doc->m_Forest.RemoveTree(m_doc.get(), row, column));
    EXPECT_EQ(m_doc->GetTerrain()->m_pVertices[vertex].shade[0], 255);
}
