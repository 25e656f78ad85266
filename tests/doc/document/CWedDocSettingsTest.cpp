/*
 * Checks how CWedDoc loads its settings from an ini profile and writes them back in SaveSettings.
 * Tests that need particular contents put raw text on disk with WriteProfile, call MakeDoc so that
 * a new document reads it, and then look at the members or at the file through ReadProfile. The
 * text has to be on disk before MakeDoc, because the values are looked for in the document it
 * returns. Between them the tests cover defaults, a round trip, the file layout, and the handling
 * of damaged or out-of-range values.
 */
#include "WedDoc.h"

#include "DocFixture.h"
#include "TestEnvironment.h"

#include "win32/Win32Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

class CWedDocSettings : public DocFixture {
  protected:
    void SetUp() override
    {
        // The file goes before the base set-up, so nothing built there can pick up settings left
        // by an earlier run. Removing a missing file is not an error.
        std::filesystem::remove(ProfileFile());
        DocFixture::SetUp();
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: a profile written while the base winds down is still
        // deleted afterwards.
        DocFixture::TearDown();
        std::filesystem::remove(ProfileFile());
    }
    static std::filesystem::path ProfileFile() { return Win32_GetProfileFile(); }
    static void WriteProfile(const std::string& text)
    {
        // A test may write before the config folder exists, and ofstream does not create folders.
        std::filesystem::create_directories(ProfileFile().parent_path());
        // Binary mode keeps bare newlines and odd bytes as given. The temporary stream closes at
        // the end of this statement, so the text is on disk before a following MakeDoc.
        std::ofstream(ProfileFile(), std::ios::binary) << text;
    }
    static std::string ReadProfile()
    {
        // A missing file yields an empty string, so a later search fails its check rather than
        // throwing.
        std::ifstream in(ProfileFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(CWedDocSettings, TheProfileLivesInTheTestProgramsOwnConfigFolder)
{
    EXPECT_EQ(ProfileFile(), TestEnvironment_ConfigHome() / "Orvane" / "Zolmark.ini");
}

// The twelve brush-file members with a name a test gives each.
const std::pair<Q_String CWedDoc::*, const char*> kBrushFiles[] = {
    {&CWedDoc::m_strLakeBrushFile, "lake.wbr"},         {&CWedDoc::m_strRiverBrushFile, "river.wbr"},
    {&CWedDoc::m_strHeightBrushFile, "height.wbr"},     {&CWedDoc::m_strTextureBrushFile, "texture.wbr"},
    {&CWedDoc::m_strSmoothBrushFile, "smooth.wbr"},     {&CWedDoc::m_strMoveBrushFile, "move.wbr"},
    {&CWedDoc::m_strPaintBrushFile, "paint.wbr"},       {&CWedDoc::m_strPathDataBrushFile, "path data.wbr"},
    {&CWedDoc::m_strSelectBrushFile, "select.wbr"},     {&CWedDoc::m_strVeggieBrushFile, "veggie.wbr"},
    {&CWedDoc::m_strFlattenBrushFile, "flatten.wbr"},   {&CWedDoc::m_strRoughenBrushFile, "roughen.wbr"},
};

TEST_F(CWedDocSettings, WithoutAProfileEveryValueTakesItsDefault)
{
    const CWedDoc& doc = Doc();
    for (auto [member, name] : kBrushFiles)
        EXPECT_STREQ((doc.*member).GetAnsi(), "TempBrushes.wbr") << name;
    EXPECT_TRUE(doc.m_strVdfPath.IsEmpty());
    EXPECT_EQ(doc.m_fBackClip, 300.0f);
    EXPECT_EQ(doc.m_fScrollSpeed, 2.0f);
    EXPECT_EQ(doc.m_nCameraMode, 32782);
    EXPECT_EQ(doc.m_nStatWindowX, -1);
    EXPECT_EQ(doc.m_nStatWindowY, -1);
    EXPECT_EQ(doc.m_nMuteToken, 0);
    EXPECT_EQ(doc.GetViewOptions(), 8959);
}

TEST_F(CWedDocSettings, EveryValueComesBackAfterASaveAndANewStart)
{
    CWedDoc& doc = Doc();
    for (auto [member, name] : kBrushFiles)
        doc.*member = name;
    doc.m_strVdfPath = "C:\\data\\caf\xE9.vdf";
    // This value tells truncation from rounding: cutting gives the expected 300, rounding would
    // give 301.
    doc.m_fBackClip = 300.7f;
    doc.m_fScrollSpeed = 5.0f;
    doc.m_nCameraMode = 12;
    doc.m_nStatWindowX = 40;
    // Negative positions are legal, so -7 must not be reset to the default -1.
    doc.m_nStatWindowY = -7;
    doc.m_nMuteToken = 1;
    doc.SetViewOptions(CWedDoc::kViewGrid | CWedDoc::kViewNormals | CWedDoc::kViewObjects);
    doc.SaveSettings();

    const CWedDoc& again = MakeDoc();
    for (auto [member, name] : kBrushFiles)
        EXPECT_STREQ((again.*member).GetAnsi(), name);
    EXPECT_STREQ(again.m_strVdfPath.GetAnsi(), "C:\\data\\caf\xE9.vdf");
    EXPECT_EQ(again.m_fBackClip, 300.0f); // kept as an integer
    EXPECT_EQ(again.m_fScrollSpeed, 5.0f);
    EXPECT_EQ(again.m_nCameraMode, 12);
    EXPECT_EQ(again.m_nStatWindowX, 40);
    EXPECT_EQ(again.m_nStatWindowY, -7);
    EXPECT_EQ(again.m_nMuteToken, 1);
    EXPECT_EQ(again.GetViewOptions(), int32_t(CWedDoc::kViewGrid | CWedDoc::kViewNormals | CWedDoc::kViewObjects));
}

TEST_F(CWedDocSettings, TheProfileKeepsTheOriginalSectionsAndKeys)
{
    Doc().SaveSettings();
    std::string text = ReadProfile();
    // The added newline pins the end of each value, so 300 does not match 3000 and VDF= must be
    // empty. As ReadProfile uses binary mode, a carriage return before the newline would fail the
    // check too.
    for (const char* line :
         {"[BrushFiles]", "Lake=TempBrushes.wbr", "PathData=TempBrushes.wbr", "[Paths]", "VDF=", "[Settings]",
          "Back Clip Plane=300", "Scroll Speed=2", "Camera Mode=32782", "StatWindowX=-1", "StatWindowY=-1",
          "MuteSounds=0", "ViewOptions=8959"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST_F(CWedDocSettings, MuteSoundsIsStoredAsZeroOrOne)
{
    WriteProfile("[Settings]\nMuteSounds=305419896\n");
    EXPECT_EQ(MakeDoc().m_nMuteToken, 1);
    WriteProfile("[Settings]\nMuteSounds=-5\n");
    // Saving as well shows that the file itself is rewritten from -5 to 1, not only the member
    // corrected.
    MakeDoc().SaveSettings();
    EXPECT_NE(ReadProfile().find("MuteSounds=1\n"), std::string::npos);
}

TEST_F(CWedDocSettings, ViewOptionsDropTheBitsThatBelongToNoFlag)
{
    // The default 8959 is 0x22FF and the flags fill 0x2FFF, so 0x1000 falls in a gap. Adding it
    // gives 13055, which is saved as 8959; -1 has every bit set and is saved as 12287. Zero stays
    // zero and is not taken for a missing value.
    struct Case {
        int32_t stored;
        int32_t saved;
    } cases[] = {{8959, 8959}, {8959 | 0x1000, 8959}, {-1, 0x2FFF}, {0, 0}};
    for (const Case& c : cases) {
        WriteProfile("[Settings]\nViewOptions=" + std::to_string(c.stored) + "\n");
        MakeDoc().SaveSettings();
        EXPECT_NE(ReadProfile().find("ViewOptions=" + std::to_string(c.saved) + "\n"), std::string::npos)
            << c.stored;
    }
}

TEST_F(CWedDocSettings, ADamagedProfileGivesTheDefaultsForWhatItCannotRead)
{
    // The first header lacks its closing bracket, and 12abc must give the default 8959, not its
    // leading 12. The valid camera mode after the garbage must still be read.
    const char text[] = "\x01\xFF garbage\n[Settings\nBack Clip Plane=far\nScroll Speed=\n[Settings]\n"
                        "Camera Mode=7\nViewOptions=12abc\n\0\0\0";
    // The explicit length keeps the three embedded zero bytes, where a plain conversion would stop
    // at the first. The minus one drops only the literal's own terminator.
    WriteProfile(std::string(text, sizeof text - 1));
    const CWedDoc& doc = MakeDoc();
    EXPECT_EQ(doc.m_fBackClip, 300.0f);
    EXPECT_EQ(doc.m_fScrollSpeed, 2.0f);
    EXPECT_EQ(doc.m_nCameraMode, 7);
    EXPECT_EQ(doc.GetViewOptions(), 8959);
    EXPECT_STREQ(doc.m_strLakeBrushFile.GetAnsi(), "TempBrushes.wbr");
}

TEST_F(CWedDocSettings, EverySettingIsBroughtIntoTheRangeItsDialogAllows)
{
    struct Case {
        const char* stored;
        float backClip, scrollSpeed;
        int32_t cameraMode, statX, statY;
    };
    // Bad numbers are handled in two ways. Back clip is clamped to 100..2000 and scroll speed to
    // 1..100, so 101 becomes 100. A bad camera mode falls back to 32782, and one bad statistics
    // coordinate resets both, so 300 with 99999999 gives -1 and -1. Keys that a row leaves out
    // expect their defaults.
    const Case cases[] = {
        {"Back Clip Plane=0\nScroll Speed=0\n", 100.0f, 1.0f, 32782, -1, -1},
        {"Back Clip Plane=-300\nScroll Speed=-2147483648\n", 100.0f, 1.0f, 32782, -1, -1},
        {"Back Clip Plane=99999\nScroll Speed=5000\n", 2000.0f, 100.0f, 32782, -1, -1},
        {"Back Clip Plane=2147483647\nScroll Speed=101\n", 2000.0f, 100.0f, 32782, -1, -1},
        {"Camera Mode=-1\n", 300.0f, 2.0f, 32782, -1, -1},
        {"Camera Mode=2147483647\n", 300.0f, 2.0f, 32782, -1, -1},
        {"StatWindowX=-2147483648\nStatWindowY=200\n", 300.0f, 2.0f, 32782, -1, -1},
        {"StatWindowX=300\nStatWindowY=99999999\n", 300.0f, 2.0f, 32782, -1, -1},
        {"StatWindowX=300\nStatWindowY=200\nCamera Mode=32783\n", 300.0f, 2.0f, 32783, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteProfile(std::string("[Settings]\n") + c.stored);
        const CWedDoc& doc = MakeDoc();
        EXPECT_EQ(doc.m_fBackClip, c.backClip);
        EXPECT_EQ(doc.m_fScrollSpeed, c.scrollSpeed);
        EXPECT_EQ(doc.m_nCameraMode, c.cameraMode);
        EXPECT_EQ(doc.m_nStatWindowX, c.statX);
        EXPECT_EQ(doc.m_nStatWindowY, c.statY);
    }
}
