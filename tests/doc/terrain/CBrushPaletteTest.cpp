/*
 * Tests the palette of eight brushes: its grid, its brush files, the choice by click and the tool
 * forms that load and save it. Most tests write a brush file into the Levels folder and load it by
 * its bare name; LoadBrushes fills the palette, selects the given id and copies that brush into
 * the document's m_CurrentBrush. The files are built byte by byte, so that tests can cut them
 * short, spoil a field or compare a saved copy exactly. Later tests drive ToolForms, which ties a
 * palette to the file name the document keeps for a tool.
 */
#include "CBrushPalette.h"

#include "WedDoc.h"
#include "BrushFormViewValues.h"

#include "DocRecorders.h"

#include "DocFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Brush file bytes written the way the format lays them out.
class BrushFileBytes {
  public:
    // The count is written as given and never checked against the records, so a test can make a
    // file whose header disagrees with its contents.
    explicit BrushFileBytes(uint32_t count) { U32(count); }
    // Adds one record: eight fixed fields of 4 bytes, a flag byte, a 4-byte name length and the
    // name at 2 bytes a character. A name of one character makes 32 + 1 + 4 + 4 = 41 bytes. It
    // returns the object, so that calls can be chained.
    BrushFileBytes& Record(int32_t id, uint32_t width, uint32_t height, float strength, int32_t constrain, float softness,
                           float falloff, int32_t rate, const char* name)
    {
        U32(uint32_t(id));
        U32(width);
        U32(height);
        F32(strength);
        U32(uint32_t(constrain));
        F32(softness);
        F32(falloff);
        U32(uint32_t(rate));
        m_bytes.push_back(0); // UTF-16
        const size_t length = std::strlen(name);
        // The length counts the terminating zero, which the loop writes too by running up to and
        // including length: \"abc\" is stored as 4 characters in 8 bytes.
        U32(uint32_t(length + 1));
        for (size_t i = 0; i <= length; ++i) {
            // Low byte first, with a zero high byte, which is right for plain ASCII names only.
            m_bytes.push_back(uint8_t(name[i]));
            m_bytes.push_back(0);
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Returns a copy without the last drop bytes and leaves the object as it was. The drop must
    // not exceed the size, or the end would fall before the beginning.
    std::vector<uint8_t> Cut(size_t drop) const { return {m_bytes.begin(), m_bytes.end() - long(drop)}; }

  private:
    void U32(uint32_t v)
    {
        // Shifting writes the low byte first whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern as it is, so even a NaN reaches the file unchanged.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    std::vector<uint8_t> m_bytes;
};

// Sizes run from 3 to 24, and the other fields also lie within the palette's limits. Loading
// therefore changes nothing, which the byte-for-byte comparison depends on.
BrushFileBytes EightBrushes()
{
    BrushFileBytes file(8);
    for (int32_t id = 1; id <= 8; ++id)
        file.Record(id, uint32_t(id * 3), uint32_t(id * 3), 0.5f, 1, 0.29f, 0.5f, 50, ("Size " + std::to_string(id)).c_str());
    return file;
}

class CBrushPaletteFiles : public DocFixture {
  protected:
    std::filesystem::path Levels() const { return Folder() / "Levels"; }
    void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        // Lets a test write into a folder that does not exist yet, such as \"elsewhere\".
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the palette opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, which then fails the comparison instead
    // of stopping the test.
    std::vector<uint8_t> Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists the ids in palette order, where 0 marks a brush filled in by default.
    std::vector<int32_t> Ids(const CBrushPalette& palette)
    {
        std::vector<int32_t> ids;
        for (uint32_t k = 0; k < palette.GetBrushCount(); ++k)
            ids.push_back(palette.BrushAt(k)->m_nId);
        return ids;
    }
};

} // namespace

TEST(CBrushPalette, LaysOutFourByTwoCellsForThePane)
{
    CBrushPalette palette;
    EXPECT_EQ(palette.GetCellSize(), 30u);
    palette.LayoutForWidth(192);
    // Four cells of 46 make the grid 184 wide and two make it 92 high, so a strip of the 192 pane
    // stays unused.
    EXPECT_EQ(palette.GetCellSize(), 46u);
    EXPECT_EQ(palette.GetGridWidth(), 184u);
    EXPECT_EQ(palette.GetGridHeight(), 92u);
    EXPECT_EQ(palette.CellIndexAt(0, 0), 0u);
    EXPECT_EQ(palette.CellIndexAt(47, 0), 1u);
    // The last pixel of the grid: 183 / 46 is column 3 and 91 / 46 is row 1, so the index is 1 * 4
    // + 3 = 7.
    EXPECT_EQ(palette.CellIndexAt(183, 91), 7u);
}

TEST_F(CBrushPaletteFiles, ReadsARecordsFileAndRoundTripsItByteForByte)
{
    const std::vector<uint8_t> bytes = EightBrushes().Bytes();
    Write(Levels() / "mine.wbr", bytes);
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(Q_String("mine.wbr"), 3, m_doc.get()));
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const CTerrainBrush* third = palette.FindBrush(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_nWidth, 9u);
    EXPECT_STREQ(third->m_strName.GetAnsi(), "Size 3");
    // 0.29 has no exact float value, so a conversion that only cut off the fraction could land on
    // 28.
    EXPECT_EQ(BrushOptions::FactorToPosition(third->m_fSoftness), 29);
    // The document paints with the selected brush.
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nId, 3);
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nWidth, 9u);
    ASSERT_NE(m_doc->m_CurrentBrush.m_pFalloffMap, nullptr);

    ASSERT_TRUE(palette.SaveBrushes(Q_String("copy.wbr")));
    EXPECT_EQ(Read(Levels() / "copy.wbr"), bytes);
    // Saving under a new name also makes it the palette's current file.
    EXPECT_STREQ(palette.m_strFileName.GetAnsi(), "copy.wbr");
}

TEST_F(CBrushPaletteFiles, FillsAShortFileWithDefaultBrushesWhateverItsCount)
{
    // The header claims 3 brushes but 5 records follow. The loader goes by the records, so five
    // ids come in and three default brushes of 1x1 fill the rest.
    BrushFileBytes file(3);
    for (int32_t id = 1; id <= 5; ++id)
        file.Record(id, 4, 4, 1, 1, 1, 0.5f, 100, "b");
    Write(Levels() / "five.wbr", file.Bytes());
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(Q_String("five.wbr"), 1, m_doc.get()));
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(palette.BrushAt(7)->m_nWidth, 1u);
    EXPECT_STREQ(palette.BrushAt(7)->m_strName.GetAnsi(), "Size 1x1");
}

TEST_F(CBrushPaletteFiles, FallsBackToTheTemporaryBrushesThenToDefaults)
{
    std::filesystem::remove(Levels() / "TempBrushes.wbr"); // the demo folder's
    CBrushPalette palette;
    // Neither the named file nor the temporary one exists, yet loading succeeds: the palette gets
    // eight default brushes with id 0.
    ASSERT_TRUE(palette.LoadBrushes(Q_String("missing.wbr"), 1, m_doc.get()));
    EXPECT_EQ(palette.GetBrushCount(), 8u);
    EXPECT_EQ(palette.BrushAt(0)->m_nId, 0);

    Write(Levels() / "TempBrushes.wbr", EightBrushes().Bytes());
    ASSERT_TRUE(palette.LoadBrushes(Q_String("missing.wbr"), 1, m_doc.get()));
    EXPECT_EQ(palette.BrushAt(0)->m_nId, 1);
}

TEST_F(CBrushPaletteFiles, NeverWritesBackTheDefaultSet)
{
    Write(Folder() / "elsewhere" / "DEFBRUSH.WBR", EightBrushes().Bytes());
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(EnginePath(Folder() / "elsewhere" / "DEFBRUSH.WBR"), 1, m_doc.get()));
    EXPECT_EQ(palette.BrushAt(0)->m_nId, 1);
    // The brushes come from the default set, but the palette's file name is switched, so a later
    // save cannot land on that set.
    EXPECT_STREQ(palette.m_strFileName.GetAnsi(), "TempBrushes.wbr");
    EXPECT_TRUE(CBrushPalette::IsDefaultBrushFile(Q_String("C:\\x\\defbrush.WBR")));
    // The whole file name has to match, in any letter case; merely ending in the same letters is
    // not enough.
    EXPECT_FALSE(CBrushPalette::IsDefaultBrushFile(Q_String("C:\\x\\mydefBrush.wbr")));
}

TEST_F(CBrushPaletteFiles, RefusesADamagedFileAndKeepsItsBrushes)
{
    Write(Levels() / "good.wbr", EightBrushes().Bytes());
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(Q_String("good.wbr"), 2, m_doc.get()));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    BrushFileBytes hugeName(1);
    hugeName.Record(1, 4, 4, 1, 1, 1, 0.5f, 100, "abc");
    std::vector<uint8_t> huge = hugeName.Bytes();
    // The name length begins after the 4-byte count, the 32 bytes of fixed fields and the flag
    // byte, at offset 37. Setting its lowest and highest bytes turns the 4 of \"abc\" into
    // 0x7F0000FF.
    huge[4 + 32 + 1] = 0xFF; // name count far beyond the file
    huge[4 + 32 + 4] = 0x7F;
    // The first cut removes the last name's terminator and half of its final character. The second
    // leaves 15 of 45 bytes: the count and 11 of the 32 bytes of fixed fields.
    const Case cases[] = {
        {"cut inside a name", EightBrushes().Cut(3)},
        {"cut inside the fixed fields", BrushFileBytes(1).Record(1, 4, 4, 1, 1, 1, 0.5f, 100, "x").Cut(30)},
        {"a name longer than the file", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Levels() / "bad.wbr", c.bytes);
        // Asks for id 5 while 2 is selected, so a load that changed the selection before it failed
        // would show up below.
        EXPECT_FALSE(palette.LoadBrushes(Q_String("bad.wbr"), 5, m_doc.get()));
        EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(palette.m_nSelectedId, 2);
        EXPECT_STREQ(palette.m_strFileName.GetAnsi(), "good.wbr");
    }
}

TEST_F(CBrushPaletteFiles, BringsHostileValuesIntoRange)
{
    const float nan = std::nanf("");
    BrushFileBytes file(8);
    // Each field is out of range in its own way: width 5000 becomes 30, height 0 becomes 1,
    // softness -2 becomes 0 and rate 100000 becomes 100. The NaN strength must come out as 1;
    // since every ordered comparison with NaN is false, a simple range check could let it through.
    file.Record(1, 5000, 0, nan, 7, -2.0f, 9.0f, 100000, "wild");
    Write(Levels() / "wild.wbr", file.Bytes());
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(Q_String("wild.wbr"), 1, m_doc.get()));
    const CTerrainBrush& brush = *palette.BrushAt(0);
    EXPECT_EQ(brush.m_nWidth, 30u);
    EXPECT_EQ(brush.m_nHeight, 1u);
    EXPECT_EQ(brush.m_fStrength, 1.0f);
    EXPECT_EQ(brush.m_bConstrain, 1);
    EXPECT_EQ(brush.m_fSoftness, 0.0f);
    EXPECT_EQ(brush.m_fFalloff, 1.0f);
    EXPECT_EQ(brush.m_nSmoothingRate, 100);
}

TEST_F(CBrushPaletteFiles, ChoosesTheBrushOfAClickedCellOnly)
{
    Write(Levels() / "mine.wbr", EightBrushes().Bytes());
    CBrushPalette palette;
    // The click below counts in cells of 46. With the initial size of 30, x 97 would fall in
    // column 3 and choose brush 8.
    palette.LayoutForWidth(192);
    ASSERT_TRUE(palette.LoadBrushes(Q_String("mine.wbr"), 1, m_doc.get()));
    EXPECT_TRUE(palette.Click(46 * 2 + 5, 46 + 5, m_doc.get())); // column 2, row 1: brush 7
    EXPECT_EQ(palette.m_nSelectedId, 7);
    EXPECT_EQ(palette.m_nPreviousId, 1);
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nId, 7);
    // The point (185, 93) lies just past the 184 by 92 grid. A refused click must leave the
    // selection where it was.
    EXPECT_FALSE(palette.Click(46 * 4 + 1, 46 * 2 + 1, m_doc.get())); // beyond the grid
    EXPECT_EQ(palette.m_nSelectedId, 7);

    // An id no brush has leaves the document's brush as it is.
    palette.m_nSelectedId = 99;
    // The lookup of 99 finds nothing, so the document goes on painting with brush 7 even though
    // the palette's selection has moved.
    palette.UpdateDocumentBrush(m_doc.get());
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nId, 7);
}

TEST_F(CBrushPaletteFiles, PutsAnEditedBrushBackInIdOrder)
{
    Write(Levels() / "mine.wbr", EightBrushes().Bytes());
    CBrushPalette palette;
    ASSERT_TRUE(palette.LoadBrushes(Q_String("mine.wbr"), 1, m_doc.get()));
    // A copy, so the palette does not change until ReplaceBrushAt puts it back.
    CTerrainBrush edited = *palette.BrushAt(1);
    edited.m_nWidth = 12;
    palette.ReplaceBrushAt(1, edited); // unchanged id: back where it was
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(palette.FindBrush(2)->m_nWidth, 12u);

    CTerrainBrush renumbered = *palette.FindBrush(1);
    renumbered.m_nId = 5; // goes after the brush with an equal id
    // The brush leaves slot 0 and goes in behind the old 5, so the brushes with ids 2 to 5 each
    // move down one slot. An index taken before such a call may point to another brush afterwards.
    palette.ReplaceBrushAt(0, renumbered);
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{2, 3, 4, 5, 5, 6, 7, 8}));
}

TEST(BrushOptions, ClampsWhatIsTypedIntoTheEdits)
{
    struct Case {
        const char* text;
        uint32_t size;
    };
    // Text without a number gives the smallest size, 1, but a negative number gives the largest,
    // 30. The factors below differ here, as \"-5\" becomes 0.
    const Case sizes[] = {{"45", 30}, {"-3", 30}, {"0", 1}, {"abc", 1}, {"", 1}, {"12", 12}, {"0000000007", 1}};
    for (const Case& c : sizes)
        EXPECT_EQ(BrushOptions::SizeFromText(c.text), c.size) << c.text;
    EXPECT_EQ(BrushOptions::FactorFromText("150"), 1.0f);
    EXPECT_EQ(BrushOptions::FactorFromText("-5"), 0.0f);
    EXPECT_FLOAT_EQ(BrushOptions::FactorFromText("29"), 0.29f);
    EXPECT_EQ(BrushOptions::FactorToPosition(0.29f), 29);
    // The curve runs backwards: a quarter of the way across, 25 of 100, means a falloff of 1 -
    // 0.25 = 0.75.
    EXPECT_FLOAT_EQ(BrushOptions::FalloffFromCurveX(25, 100), 0.75f);
}

TEST_F(CBrushPaletteFiles, TheDemoFolderStartsEveryToolWithEightRoundBrushes)
{
    CBrushPalette palette;
    // Relies on the brush file that comes with the demo folder, whose sizes run from 2 up to the
    // limit of 30.
    ASSERT_TRUE(palette.LoadBrushes(m_doc->m_strHeightBrushFile, 1, m_doc.get()));
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(palette.BrushAt(0)->m_nWidth, 2u);
    EXPECT_EQ(palette.BrushAt(7)->m_nHeight, 30u);
    EXPECT_STREQ(palette.BrushAt(3)->m_strName.GetAnsi(), "Size 8x8");
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nWidth, 2u);
}

TEST_F(CBrushPaletteFiles, ADamagedToolFileGivesItsCompleteBrushesThenDefaultsAndStaysTheTools)
{
    BrushFileBytes file(8);
    for (int32_t id = 1; id <= 6; ++id)
        file.Record(id, 4, 4, 1, 1, 1, 0.5f, 100, "b");
    // Five bytes are the sixth name's 4 bytes of text and the last byte of its length, so five
    // records stay whole.
    const std::vector<uint8_t> damaged = file.Cut(5); // the sixth name is cut short
    Write(Levels() / "mine.wbr", damaged);
    m_doc->m_strHeightBrushFile = Q_String("mine.wbr");
    // Set before the form, because the set-up takes the brush to select from the document's
    // current one; it must still be 2 afterwards.
    m_doc->m_CurrentBrush.m_nId = 2;
    MessageRecorder messages(*m_doc);

    CBrushPalette palette;
    // Where LoadBrushes alone refuses a damaged file, the form's set-up keeps the complete
    // records, fills up with defaults and tells the user how many brushes it saved.
    ToolForms::SetUpPalette(palette, m_doc.get(), "CPaintHeightView", 192);
    EXPECT_EQ(Ids(palette), (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(m_doc->m_CurrentBrush.m_nId, 2);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("\"mine.wbr\" is damaged"), std::string::npos) << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find("first 5 brushes"), std::string::npos) << messages.Texts()[0];

    // The form's end keeps the setting, and the file as it was while the
    // palette is unchanged.
    EXPECT_TRUE(ToolForms::SavePalette(palette, m_doc.get(), "CPaintHeightView"));
    EXPECT_STREQ(m_doc->m_strHeightBrushFile.GetAnsi(), "mine.wbr");
    // Writing the palette back now would replace the damaged file with the defaults and lose what
    // is left of the sixth brush, so an unchanged palette must not touch it.
    EXPECT_EQ(Read(Levels() / "mine.wbr"), damaged);

    // A changed palette is the designer's: it is written there.
    CTerrainBrush edited = *palette.BrushAt(5);
    edited.m_nId = 9;
    // Slot 5 held a default brush with id 0. No other brush has an id above 9, so the edited one
    // goes to the end, behind the two remaining defaults.
    palette.ReplaceBrushAt(5, edited);
    EXPECT_TRUE(ToolForms::SavePalette(palette, m_doc.get(), "CPaintHeightView"));
    CBrushPalette again;
    // Loaded without a document, so only the file's contents are looked at and m_CurrentBrush is
    // left alone.
    ASSERT_TRUE(again.LoadBrushes(Q_String("mine.wbr"), 1, nullptr));
    EXPECT_EQ(Ids(again), (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 9}));
}

TEST_F(CBrushPaletteFiles, AFormSetUpAgainSavesItsPaletteAndTheFileChosenThroughItFirst)
{
    Write(Levels() / "mine.wbr", EightBrushes().Bytes());
    // Both files hold the same bytes, so only the file name and the edited brush can show which
    // one was used.
    Write(Levels() / "other.wbr", EightBrushes().Bytes());
    m_doc->m_strHeightBrushFile = Q_String("mine.wbr");
    CBrushPalette palette;
    ToolForms::SetUpPalette(palette, m_doc.get(), "CPaintHeightView", 192);
    // Through the palette's popup: another file, and a brush edited in it.
    ASSERT_TRUE(palette.LoadBrushes(Q_String("other.wbr"), 1, m_doc.get()));
    CTerrainBrush edited = *palette.BrushAt(0);
    edited.m_strName = Q_String("Edited");
    palette.ReplaceBrushAt(0, edited);

    // A new or opened map sets the form up again.
    ToolForms::SetUpPalette(palette, m_doc.get(), "CPaintHeightView", 192);
    // The set-up must first save the palette to its current file and note that name in the
    // document, and only then load. In the other order, \"mine.wbr\" would come back and the edit
    // would be lost.
    EXPECT_STREQ(m_doc->m_strHeightBrushFile.GetAnsi(), "other.wbr");
    EXPECT_STREQ(palette.m_strFileName.GetAnsi(), "other.wbr");
    EXPECT_STREQ(palette.BrushAt(0)->m_strName.GetAnsi(), "Edited");
    // A second palette reads the file from disk, which shows that the edit was written and not
    // merely kept in memory.
    CBrushPalette written;
    ASSERT_TRUE(written.LoadBrushes(Q_String("other.wbr"), 1, nullptr));
    EXPECT_STREQ(written.BrushAt(0)->m_strName.GetAnsi(), "Edited");
}

TEST(CBrushPalette, RefusesToSaveUnderTheDefaultSetsNameWithOrWithoutTheExtension)
{
    struct Case {
        const char* chosen;
        const char* saved;
        bool refused;
    };
    // The extension is added unless the name already ends in it, in any letter case, and the
    // result is what gets judged. So \"defBrush\" is refused because it would become the default
    // set's file, while a folder called defBrush does not matter and a name ending in \".old\"
    // gets a further \".wbr\".
    const Case cases[] = {
        {"/data/Levels/defBrush", "/data/Levels/defBrush.wbr", true},
        {"/data/Levels/DEFBRUSH.WBR", "/data/Levels/DEFBRUSH.WBR", true},
        {"C:\\Levels\\defbrush", "C:\\Levels\\defbrush.wbr", true},
        {"/data/Levels/mine", "/data/Levels/mine.wbr", false},
        {"/data/defBrush/mine.Wbr", "/data/defBrush/mine.Wbr", false},
        {"/data/Levels/defBrush.wbr.old", "/data/Levels/defBrush.wbr.old.wbr", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBrushPalette::SaveNameOf(c.chosen), c.saved) << c.chosen;
        EXPECT_EQ(CBrushPalette::IsRefusedSaveName(c.chosen), c.refused) << c.chosen;
    }
}
