/*
 * Drives the editor's tool switcher against a host that records each request as text, so that a
 * test can compare the exact order of calls. A tool command first makes sure there is a document
 * and a map, then sets the tool mode and then replaces the form. The switcher keeps two things
 * that can differ: the checked command, which follows the mode, and the current tool, which
 * follows the form on show.
 */
#include "CWedToolSwitcher.h"

#include "WedStrings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Records what the switcher asks of its frame.
class RecordingToolHost : public IWedToolHost {
  public:
    bool HasDocument() override { return hasDocument; }
    bool HasTerrain() override { return hasTerrain; }
    void ShowMessage(uint32_t stringId) override { calls.push_back("message " + std::to_string(stringId)); }
    bool RunNewDocument() override
    {
        calls.push_back("new");
        // A new map gives the host its terrain; a cancelled one leaves it without, as newMakesMap
        // decides.
        hasTerrain = newMakesMap;
        return newMakesMap;
    }
    void SetToolMode(int32_t command, uint32_t modeBit) override
    {
        calls.push_back("mode " + std::to_string(command) + " " + std::to_string(modeBit));
    }
    // Succeeds for the commands in forms. A refusal is not recorded here, so it shows in the calls
    // through FormNotAvailable.
    bool ReplaceForm(const WedTool& tool) override
    {
        if (!forms.count(tool.command))
            return false;
        calls.push_back(std::string("form ") + tool.formClass);
        return true;
    }
    void FormNotAvailable(const WedTool& tool) override { calls.push_back(std::string("no form ") + tool.name); }
    void RecalculateLighting() override { calls.push_back("relight"); }
    void FormShown(const WedTool& tool) override { calls.push_back(std::string("shown ") + tool.formClass); }

    bool hasDocument = true;
    bool hasTerrain = true;
    bool newMakesMap = true;
    // Paint Rice and Cinematics are left out: one test needs a tool without a form, and another
    // adds the form it needs.
    std::set<int32_t> forms{ID_TOOL_PAINT_HEIGHT, ID_TOOL_PLACE_LIGHTS, ID_TOOL_PLACE_OBJECTS};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(CWedToolSwitcher, StartsWithPlaceObjectsChecked)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    EXPECT_EQ(switcher.GetCurrentTool(), ID_TOOL_PLACE_OBJECTS);
    EXPECT_TRUE(switcher.IsChecked(ID_TOOL_PLACE_OBJECTS));
    EXPECT_FALSE(switcher.IsChecked(ID_TOOL_PAINT_HEIGHT));
}

TEST(CWedToolSwitcher, AToolCommandSetsTheModeThenReplacesTheForm)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_PAINT_HEIGHT));
    // A mode entry holds the command and then its mode bit. FormShown comes last, once the new
    // form is in place.
    EXPECT_EQ(host.calls, (Calls{"mode 32793 32", "form CPaintHeightView", "shown CPaintHeightView"}));
    EXPECT_EQ(switcher.GetCurrentTool(), ID_TOOL_PAINT_HEIGHT);
    EXPECT_TRUE(switcher.IsChecked(ID_TOOL_PAINT_HEIGHT));
    EXPECT_FALSE(switcher.IsChecked(ID_TOOL_PLACE_OBJECTS));
}

TEST(CWedToolSwitcher, ChoosingTheActiveToolAgainSetsTheModeButKeepsTheForm)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_PLACE_OBJECTS));
    // Place Objects is current from the start, so its form is not built again, but its mode is
    // still set.
    EXPECT_EQ(host.calls, (Calls{"mode 1042 256"}));
}

TEST(CWedToolSwitcher, WithoutAMapItAsksForANewOneFirst)
{
    RecordingToolHost host;
    host.hasTerrain = false;
    CWedToolSwitcher switcher(&host);
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_PAINT_HEIGHT));
    // The command goes on after the new map is made, so the user need not choose the tool a second
    // time.
    EXPECT_EQ(host.calls, (Calls{"message 61265", "new", "mode 32793 32", "form CPaintHeightView",
                                 "shown CPaintHeightView"}));
}

TEST(CWedToolSwitcher, CancellingTheNewMapLeavesTheToolAsItWas)
{
    RecordingToolHost host;
    host.hasTerrain = false;
    host.newMakesMap = false;
    CWedToolSwitcher switcher(&host);
    EXPECT_FALSE(switcher.OnToolCommand(ID_TOOL_PAINT_HEIGHT));
    // No mode is set after the cancel, so neither the check mark nor the current tool can have
    // moved.
    EXPECT_EQ(host.calls, (Calls{"message 61265", "new"}));
    EXPECT_EQ(switcher.GetCurrentTool(), ID_TOOL_PLACE_OBJECTS);
    EXPECT_TRUE(switcher.IsChecked(ID_TOOL_PLACE_OBJECTS));
}

TEST(CWedToolSwitcher, WithoutADocumentNothingHappens)
{
    RecordingToolHost host;
    host.hasDocument = false;
    CWedToolSwitcher switcher(&host);
    EXPECT_FALSE(switcher.OnToolCommand(ID_TOOL_PAINT_HEIGHT));
    EXPECT_TRUE(host.calls.empty());
}

TEST(CWedToolSwitcher, AToolWithoutItsFormKeepsTheOldFormAndSaysSo)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_PAINT_RICE));
    // The mode is set before the form is found to be missing and is not taken back. The check mark
    // therefore moves to Paint Rice while the current tool stays Place Objects, whose form is
    // still on show.
    EXPECT_EQ(host.calls, (Calls{"mode 1044 524288", "no form Paint Rice"}));
    EXPECT_EQ(switcher.GetCurrentTool(), ID_TOOL_PLACE_OBJECTS);
    EXPECT_TRUE(switcher.IsChecked(ID_TOOL_PAINT_RICE));

    // The previous tool again: its mode comes back and its form is still there.
    host.calls.clear();
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_PLACE_OBJECTS));
    // No form is replaced, because Place Objects never stopped being the current tool.
    EXPECT_EQ(host.calls, (Calls{"mode 1042 256"}));
    EXPECT_TRUE(switcher.IsChecked(ID_TOOL_PLACE_OBJECTS));
}

TEST(CWedToolSwitcher, LeavingPlaceLightsRelightsOnceAndEnteringDoesNot)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    switcher.OnToolCommand(ID_TOOL_PLACE_LIGHTS);
    EXPECT_EQ(host.calls, (Calls{"mode 32831 131072", "form CLightView", "shown CLightView"}));
    host.calls.clear();
    switcher.OnToolCommand(ID_TOOL_PAINT_HEIGHT);
    // Relighting depends on the tool being left, not on the one chosen. It comes after the old
    // form has been replaced and before the new one is reported as shown.
    EXPECT_EQ(host.calls, (Calls{"mode 32793 32", "form CPaintHeightView", "relight", "shown CPaintHeightView"}));
}

TEST(CWedToolSwitcher, CinematicsIsChosenByItsCommand)
{
    RecordingToolHost host;
    // Gives the host a form for this command, without which the switch would end in
    // FormNotAvailable.
    host.forms.insert(ID_TOOL_CINEMATICS);
    CWedToolSwitcher switcher(&host);
    EXPECT_TRUE(switcher.OnToolCommand(ID_TOOL_CINEMATICS));
    EXPECT_EQ(host.calls, (Calls{"mode 32832 262144", "form CCameraView", "shown CCameraView"}));
}

TEST(CWedToolSwitcher, ACommandThatIsNoToolDoesNothing)
{
    RecordingToolHost host;
    CWedToolSwitcher switcher(&host);
    // Both ways in turn down an unknown command before anything is asked of the host.
    EXPECT_FALSE(switcher.OnToolCommand(ID_ANIMATE_WORLD));
    EXPECT_FALSE(switcher.SwitchTool(ID_ANIMATE_WORLD));
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
