/*
 * Checks how a document records, trims, undoes and redoes its history steps, and how the history
 * rows and title present them. The steps used here write each redo, undo and destruction into a
 * log owned by the fixture, so the order of its entries shows what the document did with them. A
 * typical test adds steps, clears the log so that setup doesn't count, acts, and then compares the
 * log, the step names or the current index. The document deletes the steps it drops, so tests hand
 * over raw pointers and don't free them.
 */
#include "WedDoc.h"
#include "WedHistoryList.h"

#include "DocFixture.h"
#include "DocRecorders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A step that writes what happens to it into a shared log.
class LoggingStep : public CHistoryStep {
  public:
    // The log is held by reference and must outlive the step, because even the destructor writes
    // to it.
    LoggingStep(CWedDoc* doc, std::vector<std::string>& log, const char* name, int32_t size = 8,
                bool fails = false)
        : m_log(log), m_nSize(size), m_bFails(fails)
    {
        m_pDoc = doc;
        m_strName = name;
    }
    ~LoggingStep() override { m_log.push_back(std::string("~") + m_strName.GetAnsi()); }
    int32_t GetSize() const override { return m_nSize; }

  protected:
    // The entry is written before the result is chosen, so a step that fails still shows up in the
    // log as attempted. A result of 0 means failure.
    int32_t RedoOwn() override
    {
        m_log.push_back(std::string("Redo ") + m_strName.GetAnsi());
        return m_bFails ? 0 : 1;
    }
    int32_t UndoOwn() override
    {
        m_log.push_back(std::string("Undo ") + m_strName.GetAnsi());
        return m_bFails ? 0 : 1;
    }

  private:
    std::vector<std::string>& m_log;
    int32_t m_nSize;
    bool m_bFails;
};

class CWedDocHistory : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        m_view = std::make_unique<FakeViewServices>(*m_doc);
    }
    void TearDown() override
    {
        // The fake view was built on the document, so it is released before the base fixture tears
        // down.
        m_view.reset();
        DocFixture::TearDown();
    }

    LoggingStep* Step(const char* name, int32_t size = 8, bool fails = false)
    {
        return new LoggingStep(m_doc.get(), m_log, name, size, fails);
    }
    void Add(const char* name, int32_t size = 8) { m_doc->AddHistoryStep(Step(name, size)); }
    std::vector<std::string> Steps() const { return RecordHistory(*m_doc).steps; }
    int Current() const { return RecordHistory(*m_doc).current; }
    // Index 0 is the root, so the first added step is at 1. An index past the end gives null,
    // since the walk stops when the list runs out.
    Q_ListNode<CHistoryStep*>* Node(int index) const
    {
        Q_ListNode<CHistoryStep*>* node = m_doc->m_History.head;
        while (index-- > 0 && node)
            node = node->next;
        return node;
    }

    std::vector<std::string> m_log;
    std::unique_ptr<FakeViewServices> m_view;
};

} // namespace

TEST_F(CWedDocHistory, StartsWithNothingToUndoOrRedo)
{
    EXPECT_FALSE(m_doc->CanUndo());
    EXPECT_FALSE(m_doc->CanRedo());
    EXPECT_EQ(Steps(), std::vector<std::string>{"Start History"});
    EXPECT_EQ(m_doc->GetHistorySize(), 8u);
    EXPECT_EQ(Wed_HistoryTitle(m_doc->GetHistorySize()), "History (8)");
}

// Eleven steps plus the root would make twelve nodes, so the oldest step goes while the root
// stays. Eleven nodes are left, which puts the newest at index 10.
TEST_F(CWedDocHistory, KeepsTheRootAndTheLastTenSteps)
{
    const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    for (const char* name : names)
        Add(name);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "2", "3", "4", "5", "6", "7", "8", "9",
                                                 "10", "11"}));
    EXPECT_EQ(m_log, std::vector<std::string>{"~1"});
    EXPECT_EQ(Current(), 10);
}

// The limit is 0x1400000 bytes with the root counted: 8 + 0x1000000 + 0x3FFFF8 reaches it exactly,
// and one byte less doesn't. Size and count are taken before the new step joins, because in the
// second case its 8 bytes would otherwise pass the limit. Two large steps stay however big they
// are, since the root and two steps are too few to trim.
TEST_F(CWedDocHistory, DropsTheOldestStepWhenMoreThanThreeStepsReachTheSizeLimit)
{
    struct Case {
        const char* name;
        std::vector<int32_t> sizes; // of the steps after the root (root is 8 bytes)
        bool dropped;
    };
    const Case cases[] = {
        {"three steps reaching the limit", {0x1000000, 0x3FFFF8, 0}, true},
        {"three steps one byte short", {0x1000000, 0x3FFFF7, 0}, false},
        {"two steps far above the limit", {0x1000000, 0x1000000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting deletes the steps of the previous case, which log their destruction, so the
        // log is cleared after it and not before.
        m_doc->ResetHistory();
        m_log.clear();
        int index = 0;
        for (int32_t size : c.sizes)
            Add(std::to_string(index++).c_str(), size);
        Add("new");
        EXPECT_EQ(m_log, c.dropped ? std::vector<std::string>{"~0"} : std::vector<std::string>{});
        EXPECT_EQ(Steps().back(), "new");
    }
}

// After two undos A is current, so B and C lie ahead of it. Adding D deletes both, in list order,
// and leaves nothing to redo.
TEST_F(CWedDocHistory, AddingAfterUndoDiscardsTheUndoneSteps)
{
    Add("A");
    Add("B");
    Add("C");
    m_doc->Undo();
    m_doc->Undo();
    EXPECT_TRUE(m_doc->CanRedo());
    m_log.clear();
    Add("D");
    EXPECT_EQ(m_log, (std::vector<std::string>{"~B", "~C"}));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "A", "D"}));
    EXPECT_FALSE(m_doc->CanRedo());
}

// Going back stops at the target without undoing it, while going forward redoes the target too.
// From C to the root that is three undos, and from the root to index 3 three redos.
TEST_F(CWedDocHistory, JumpsUndoLastFirstAndRedoInOrder)
{
    Add("A");
    Add("B");
    Add("C");
    m_log.clear();
    m_doc->JumpToHistoryStep(Node(0));
    EXPECT_EQ(m_log, (std::vector<std::string>{"Undo C", "Undo B", "Undo A"}));
    EXPECT_EQ(Current(), 0);
    EXPECT_FALSE(m_doc->CanUndo());

    m_log.clear();
    m_doc->JumpToHistoryStep(Node(3));
    EXPECT_EQ(m_log, (std::vector<std::string>{"Redo A", "Redo B", "Redo C"}));
    EXPECT_EQ(Current(), 3);

    m_log.clear();
    m_doc->Undo();
    m_doc->Redo();
    m_doc->Redo(); // nothing left to redo
    EXPECT_EQ(m_log, (std::vector<std::string>{"Undo C", "Redo C"}));
}

// The result of a step doesn't steer the jump: A is still undone after the broken step returns 0,
// and the root becomes current.
TEST_F(CWedDocHistory, AFailingStepDoesNotStopAJump)
{
    m_doc->AddHistoryStep(Step("A"));
    m_doc->AddHistoryStep(Step("broken", 8, true));
    m_doc->AddHistoryStep(Step("C"));
    m_log.clear();
    m_doc->JumpToHistoryStep(Node(0));
    EXPECT_EQ(m_log, (std::vector<std::string>{"Undo C", "Undo broken", "Undo A"}));
    EXPECT_EQ(Current(), 0);
}

// Passing true attaches a step to the current one instead of adding a new entry, so both ticks
// belong to Stroke and a single Undo takes back all three. The size counts children as well: 8 for
// the root plus 24.
TEST_F(CWedDocHistory, ChildrenRedoAfterAndUndoBeforeTheirParent)
{
    Add("Stroke");
    m_doc->AddHistoryStep(Step("tick 1"), true);
    m_doc->AddHistoryStep(Step("tick 2"), true);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "Stroke[tick 1, tick 2]"}));
    EXPECT_EQ(m_doc->GetHistorySize(), 8u + (8 + 8 + 8));

    m_log.clear();
    m_doc->Undo();
    m_doc->Redo();
    EXPECT_EQ(m_log, (std::vector<std::string>{"Undo tick 2", "Undo tick 1", "Undo Stroke", "Redo Stroke",
                                               "Redo tick 1", "Redo tick 2"}));
}

// Unlike a jump, a child loop ends at the first failure and returns 0. Redo runs forward and never
// gets to "three"; undo runs backward and never gets to "one". The parent's own step isn't run by
// either call.
TEST_F(CWedDocHistory, AFailingChildStopsItsParentsChildLoop)
{
    LoggingStep* parent = Step("parent");
    parent->AddChild(Step("one"));
    parent->AddChild(Step("two", 8, true));
    parent->AddChild(Step("three"));
    m_doc->AddHistoryStep(parent);
    m_log.clear();
    EXPECT_EQ(parent->RedoChildren(), 0);
    EXPECT_EQ(parent->UndoChildren(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Redo one", "Redo two", "Undo three", "Undo two"}));
}

// The root can't be undone, so a child arriving there becomes an entry of its own. Like an
// ordinary new step, it also discards the undone A.
TEST_F(CWedDocHistory, AChildArrivingWhileTheRootIsCurrentCanBeUndone)
{
    Add("A");
    m_doc->Undo();
    m_doc->AddHistoryStep(Step("late child"), true);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "late child"}));
    EXPECT_TRUE(m_doc->CanUndo());
}

// The stale pointer must be looked up among the nodes still in the list and not read through,
// since its node is gone.
TEST_F(CWedDocHistory, IgnoresAJumpToANodeThatLeftTheHistory)
{
    Add("A");
    Add("B");
    Q_ListNode<CHistoryStep*>* stale = Node(2);
    m_doc->Undo();
    Add("C"); // discards B and its node
    m_log.clear();
    m_doc->JumpToHistoryStep(stale);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Start History", "A", "C"}));
}

TEST_F(CWedDocHistory, ModifiedMarkFollowsTheHistory)
{
    EXPECT_FALSE(m_doc->IsModified());
    Add("A");
    EXPECT_TRUE(m_doc->IsModified());
    m_doc->Undo();
    EXPECT_FALSE(m_doc->IsModified());
    m_doc->Redo();
    // Moves the save point from the root to A, so from here on a return to A is clean and a return
    // to the root is not.
    m_doc->SetModifiedFlag(false); // saved here
    EXPECT_FALSE(m_doc->IsModified());
    Add("B");
    m_doc->Undo();
    EXPECT_FALSE(m_doc->IsModified());
    m_doc->Undo();
    EXPECT_TRUE(m_doc->IsModified());
    // Adding a step after undoing past the save point discards it: no way
    // back to the saved state by undo or redo.
    Add("C");
    m_doc->Undo();
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(CWedDocHistory, TellsTheViewOfEveryChange)
{
    const int before = m_view->HistoryChanges();
    Add("A");
    Add("B");
    m_doc->Undo();
    Add("C"); // discard and add
    m_doc->ResetHistory();
    // Five calls change the history, so five is the least. More is allowed because adding C also
    // discards B, which may be reported separately.
    EXPECT_GE(m_view->HistoryChanges() - before, 5);
    EXPECT_EQ(Steps(), std::vector<std::string>{"Start History"});
}

// With B undone, A is both applied and current, the root is applied but not current, and B is
// neither. Each row keeps its list node, which is what a jump needs.
TEST_F(CWedDocHistory, RowsShowWhichStepsAreAppliedAndCurrent)
{
    Add("A");
    Add("B");
    m_doc->Undo();
    const std::vector<CHistoryRow> rows = Wed_HistoryRows(*m_doc);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Start History");
    EXPECT_EQ(rows[0].icon, -1);
    EXPECT_TRUE(rows[0].applied);
    EXPECT_FALSE(rows[0].current);
    EXPECT_TRUE(rows[1].applied);
    EXPECT_TRUE(rows[1].current);
    EXPECT_FALSE(rows[2].applied);
    EXPECT_FALSE(rows[2].current);
    EXPECT_EQ(rows[2].node, Node(2));
}

// The unit is picked from the byte count before rounding. So 0xFFFFF, one byte short of a
// megabyte, stays in kilobytes and rounds up to 1024.00, while 1500 / 1024 gives 1.46.
TEST(WedHistoryTitle, ShowsBytesKilobytesAndMegabytes)
{
    struct Case {
        uint32_t bytes;
        const char* title;
    };
    const Case cases[] = {
        {900, "History (900)"},
        {1023, "History (1023)"},
        {1024, "History (1.00 Kb)"},
        {1500, "History (1.46 Kb)"},
        {0xFFFFF, "History (1024.00 Kb)"},
        {0x100000, "History (1.00 Mb)"},
        {0x1400000, "History (20.00 Mb)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wed_HistoryTitle(c.bytes), c.title) << c.bytes;
}
