/*
 * Checks a doubly linked list that takes its nodes from blocks it allocates and keeps returned
 * nodes in a pool for reuse. The tests read head, tail, cursor, the free chain and the block
 * counters directly, so they fix the internal layout as well as the results. Small helpers walk
 * those fields to count the pool, verify the links or copy the items out. Pointer lists and value
 * lists differ in how they pop, find and iterate, and both kinds are covered. The sort tests
 * compare the exact order of equal keys with a second sort written here on an array.
 */
#include "Q_List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The key decides the order and the id tells equal keys apart, so a test can see where each
// duplicate ended up.
struct Keyed {
    int key = 0;
    int id = 0;
};

// Both overloads are needed: lists of pointers compare through the first, lists of values through
// the second.
struct ByKey {
    bool operator()(const Keyed* a, const Keyed* b) const { return a->key < b->key; }
    bool operator()(const Keyed& a, const Keyed& b) const { return a.key < b.key; }
};

// A value record that finds by its key field, as the engine's records do.
struct Entry {
    int index = 0;
    float value = 0;
};
// Lets a list of records be searched by a plain int, as in Find(7, &out). It shares a namespace
// with Entry so that argument-dependent lookup finds it from inside the list template.
bool operator==(const Entry& e, int index)
{
    return e.index == index;
}

// Counts the nodes that are allocated but not in use. They are chained through next, the same
// field the live list uses.
template <class T> uint32_t PoolSize(const Q_List<T>& list)
{
    uint32_t n = 0;
    for (auto* node = list.freeHead; node; node = node->next)
        ++n;
    return n;
}

// Walks the list both ways and checks that the links, head, tail and count agree.
template <class T> void ExpectConsistent(const Q_List<T>& list)
{
    uint32_t n = 0;
    const Q_ListNode<T>* prev = nullptr;
    for (auto* node = list.head; node; node = node->next) {
        // prev trails one node behind and starts at null, so the first check also proves that the
        // head has no predecessor.
        EXPECT_EQ(node->prev, prev);
        prev = node;
        ++n;
    }
    // After the walk prev is the last node reached, or null for an empty list.
    EXPECT_EQ(list.tail, prev);
    EXPECT_EQ(list.count, n);
}

// Copies the items front to back. It follows next only, so a wrong prev link or tail shows up in
// ExpectConsistent, not here.
std::vector<int> Values(const Q_List<int>& list)
{
    std::vector<int> out;
    for (auto* node = list.head; node; node = node->next)
        out.push_back(node->item);
    return out;
}

// The list quicksort done a second way, on an array: item swaps by index in
// the partition phase, erase-and-insert for the node moves of the insertion
// phase. The result, including the order of equal keys, must match the list.
template <class T, class Lt> void ReferenceSort(std::vector<T>& v, int64_t lo, int64_t hi, Lt lt)
{
    // Bounds are inclusive. Ranges of more than 16 items are partitioned, and what is left falls
    // through to the insertion phase.
    while (hi - lo + 1 > 16) {
        // These three compares put the smallest of the samples at lo, the median at lo + 1 and the
        // largest at hi.
        if (lt(v[lo + 1], v[lo]))
            std::swap(v[lo], v[lo + 1]);
        if (lt(v[hi], v[lo]))
            std::swap(v[lo], v[hi]);
        if (lt(v[hi], v[lo + 1]))
            std::swap(v[lo + 1], v[hi]);
        int64_t p = hi - 1;
        // Parks the median at hi - 1 as the pivot. The upward scan stops there at the latest and
        // the downward scan stops at v[lo], which is not greater, so neither needs a bounds check.
        std::swap(v[lo + 1], v[p]);
        int64_t i = lo, j = p;
        for (;;) {
            // Both scans also stop on items equal to the pivot, so equal keys get swapped. That
            // affects their final order and has to match the list.
            do
                ++i;
            while (lt(v[i], v[p]));
            do
                --j;
            while (lt(v[p], v[j]));
            if (i >= j)
                break;
            std::swap(v[i], v[j]);
        }
        // Nothing left of i is greater than the pivot, so this swap puts the pivot in its final
        // place.
        std::swap(v[i], v[p]);
        // Recurses into the left part and loops on the right, which therefore adds no stack depth
        // of its own.
        ReferenceSort(v, lo, i - 1, lt);
        lo = i + 1;
    }
    if (hi <= lo)
        return;
    // The predecessor of a moved node ends up one place further on, so the
    // walk advances by one place either way.
    for (int64_t k = lo; k < hi; ++k) {
        if (lt(v[k + 1], v[k])) {
            T moved = v[k + 1];
            v.erase(v.begin() + k + 1);
            int64_t at = lo;
            // Stops at the first item not less than the moved one, so the moved item lands in
            // front of its equals and the sort is not stable. No end check is needed because v[k]
            // is known to be greater.
            while (lt(v[at], moved))
                ++at;
            v.insert(v.begin() + at, moved);
        }
    }
}

} // namespace

TEST(Q_List, DefaultListAllocatesItsFirstBlockOfHundredTwentyEightOnFirstAdd)
{
    Q_List<int> list;
    // Construction only records the sizes; no block exists until an item needs a node.
    EXPECT_EQ(list.blockCount, 0u);
    EXPECT_EQ(list.firstBlockSize, 128u);
    EXPECT_EQ(list.growBlockSize, 128u);
    list.AddTail(1);
    EXPECT_EQ(list.blockCount, 1u);
    EXPECT_EQ(PoolSize(list), 127u);
    // These bring the total to 129 items. The first 127 use up the pool, and the last needs a
    // second block of 128, of which 127 stay pooled.
    for (int i = 0; i < 128; ++i)
        list.AddTail(i);
    EXPECT_EQ(list.blockCount, 2u);
    EXPECT_EQ(PoolSize(list), 127u);
    ExpectConsistent(list);
}

TEST(Q_List, InitWithFirstBlockZeroMakesABlockOfOneNode)
{
    Q_List<int> list;
    list.Init(0, 4);
    // A requested size of 0 is raised to 1, so the first add has a node to take.
    EXPECT_EQ(list.firstBlockSize, 1u);
    list.AddTail(1);
    EXPECT_EQ(list.blockCount, 1u);
    EXPECT_EQ(PoolSize(list), 0u);
    list.AddTail(2);
    EXPECT_EQ(list.blockCount, 2u);
    // The second block has the growth size of 4, and one of its nodes is in use.
    EXPECT_EQ(PoolSize(list), 3u);

    Q_List<int> constructed(0, 10);
    EXPECT_EQ(constructed.firstBlockSize, 1u);
    EXPECT_EQ(constructed.growBlockSize, 10u);
}

TEST(Q_List, HandsOutTheLastNodeOfANewBlockFirstAndReusesReturnedNodes)
{
    Q_List<int> list(4, 4);
    auto* first = list.AddTail(1);
    auto* second = list.AddTail(2);
    // Nodes leave a block from the highest address downwards, so the later node sits just before
    // the earlier one in memory.
    EXPECT_EQ(second + 1, first);
    EXPECT_EQ(first, &list.blocks->nodes[3]);
    list.Remove(first);
    // A returned node goes to the front of the pool, ahead of the two nodes that were never used.
    EXPECT_EQ(list.AddTail(3), first);
    EXPECT_EQ(list.blockCount, 1u);
}

TEST(Q_List, ClearKeepsTheBlockSizesAndClearAllDropsThem)
{
    Q_List<int> list(8, 4);
    // Twenty items take blocks of 8, 4, 4 and 4 nodes, so Clear has several to free.
    for (int i = 0; i < 20; ++i)
        list.AddTail(i);
    list.cursor = list.head;
    list.Clear();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.freeHead, nullptr);
    EXPECT_EQ(list.blocks, nullptr);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.blockCount, 0u);
    EXPECT_EQ(list.firstBlockSize, 8u);
    EXPECT_EQ(list.growBlockSize, 4u);
    // The list is usable at once after Clear, because the next block can be sized from the values
    // it kept.
    list.AddTail(5);
    EXPECT_EQ(Values(list), std::vector<int>{5});

    list.ClearAll();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.firstBlockSize, 0u);
    EXPECT_EQ(list.growBlockSize, 0u);
}

TEST(Q_List, RemoveAllEmptiesTheListAndRefillsItFromTheNodesItKept)
{
    int items[20] = {};
    Q_List<int*> list(8, 4);
    std::vector<Q_ListNode<int*>*> nodes;
    for (int& item : items)
        nodes.push_back(list.AddTail(&item));
    list.cursor = list.head->next;
    // Kept to show that the refill allocates no further block.
    const uint32_t blocks = list.blockCount;
    list.RemoveAll();
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.count, 0u);
    for (const Q_ListNode<int*>* node = list.freeHead; node; node = node->next)
        EXPECT_EQ(node->item, nullptr) << "a pooled node of a pointer list holds no pointer";
    // Filled again to its old length, the list takes the nodes it had.
    for (int& item : items)
        list.AddTail(&item);
    ExpectConsistent(list);
    EXPECT_EQ(list.blockCount, blocks);
    // The order of reuse is left open, so each node is only looked up among the original ones.
    for (auto* node = list.head; node; node = node->next)
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end());
    int i = 0;
    for (auto* node = list.head; node; node = node->next)
        EXPECT_EQ(node->item, &items[i++]);
}

TEST(Q_List, ObjectValuesAreDestroyedWithTheirBlocks)
{
    Q_List<std::string> list(2, 2);
    // A string this long normally owns heap memory, which a missed destructor would leak.
    list.AddTail(std::string(100, 'x'));
    list.AddTail("b");
    list.AddTail("c");
    std::string out;
    // The popped node goes back to the pool while two others stay in the list, so Clear meets both
    // kinds.
    EXPECT_EQ(list.PopHead(out), 1);
    EXPECT_EQ(out, std::string(100, 'x'));
    list.Clear(); // leak-checked builds catch strings left behind in pooled nodes
    EXPECT_EQ(list.count, 0u);
}

TEST(Q_List, PopHeadOfAnEmptyListGivesNullOrLeavesTheCallersValue)
{
    Q_List<Keyed*> pointers;
    // A pointer list returns the item itself, so null means empty. A value list returns 1 or 0 and
    // writes through the reference.
    EXPECT_EQ(pointers.PopHead(), nullptr);
    Q_List<int> values;
    int out = 77;
    EXPECT_EQ(values.PopHead(out), 0);
    EXPECT_EQ(out, 77);
}

TEST(Q_List, PopHeadMovesACursorOnTheHeadToTheNewHead)
{
    Keyed a, b;
    Q_List<Keyed*> list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.cursor = list.head;
    EXPECT_EQ(list.PopHead(), &a);
    // The cursor must not stay on a node that went back to the pool.
    EXPECT_EQ(list.cursor, list.head);
    EXPECT_EQ(list.head->item, &b);
    EXPECT_EQ(list.PopHead(), &b);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
}

TEST(Q_List, PopTailTakesTheNewestValueAndMovesTheCursorBack)
{
    Q_List<int> list;
    int out = -1;
    EXPECT_EQ(list.PopTail(out), 0);
    EXPECT_EQ(out, -1);

    list.AddTail(1);
    list.AddTail(2);
    list.AddTail(3);
    list.cursor = list.tail;
    EXPECT_EQ(list.PopTail(out), 1);
    EXPECT_EQ(out, 3);
    // PopTail moves the cursor to the predecessor, whereas Remove moves it on to the successor.
    EXPECT_EQ(list.cursor, list.tail);
    EXPECT_EQ(list.tail->item, 2);
    EXPECT_EQ(list.count, 2u);
    ExpectConsistent(list);

    list.cursor = list.head;
    EXPECT_EQ(list.PopTail(out), 1);
    EXPECT_EQ(list.cursor, list.head); // not on the removed node: stays
    EXPECT_EQ(list.PopTail(out), 1);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    // The cursor was on the last remaining node, which had no predecessor to move to.
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.PopTail(out), 0);
    EXPECT_EQ(out, 1);
}

TEST(Q_List, RemovingTheCursorNodeMovesTheCursorToItsSuccessor)
{
    Keyed a, b, c;
    Q_List<Keyed*> list;
    auto* na = list.AddTail(&a);
    auto* nb = list.AddTail(&b);
    auto* nc = list.AddTail(&c);
    list.cursor = nb;
    // Remove returns the successor, so a loop can delete nodes while it walks.
    EXPECT_EQ(list.Remove(nb), nc);
    EXPECT_EQ(list.cursor, nc);
    EXPECT_EQ(nb->item, nullptr); // a pointer node is cleared when pooled
    list.cursor = nc;
    list.Remove(nc);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.tail, na);
    ExpectConsistent(list);
}

TEST(Q_List, InsertBeforeTheHeadMakesANewHead)
{
    Q_List<int> list;
    auto* two = list.AddTail(2);
    // This node is the head at the time, so head has to change along with the links. The insert
    // before 4 is the ordinary case in the middle.
    list.InsertBefore(1, two);
    auto* four = list.AddTail(4);
    list.InsertBefore(3, four);
    list.AddHead(0);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));
    ExpectConsistent(list);
}

TEST(Q_List, InsertSortedPlacesEqualItemsBehindTheExistingOnes)
{
    Keyed items[] = {{1, 0}, {2, 1}, {2, 2}, {3, 3}, {2, 4}};
    Q_List<Keyed*> up;
    for (auto& k : items)
        up.InsertSorted(&k, 1, ByKey());
    std::vector<int> ids;
    for (auto* n = up.head; n; n = n->next)
        ids.push_back(n->item->id);
    // Ids 1, 2 and 4 share key 2 and keep their order of insertion, unlike in Sort, which can put
    // a later equal in front.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 4, 3}));

    Q_List<Keyed*> down;
    for (auto& k : items)
        down.InsertSorted(&k, 0, ByKey());
    ids.clear();
    for (auto* n = down.head; n; n = n->next)
        ids.push_back(n->item->id);
    // Descending order reverses the keys but not the equals among them.
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 4, 0}));
}

TEST(Q_List, InsertBeforeFirstAppendsWhenNothingMatches)
{
    Q_List<int> list;
    list.AddTail(1);
    list.AddTail(5);
    // 5 is the first value above 3, so 3 goes in front of it. Nothing exceeds 9, so that value
    // goes to the end.
    list.InsertBeforeFirst(3, [](int v) { return v > 3; });
    list.InsertBeforeFirst(9, [](int v) { return v > 9; });
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 5, 9}));
}

TEST(Q_List, FindOnAPointerListLeavesTheCursor)
{
    Keyed a, b, absent;
    Q_List<Keyed*> list;
    list.AddTail(&a);
    auto* nb = list.AddTail(&b);
    list.cursor = list.head;
    EXPECT_EQ(list.Find(&b), nb);
    EXPECT_EQ(list.Find(&absent), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.cursor, list.head);
}

TEST(Q_List, FindOnAValueListMakesTheMatchTheCursorAndCopiesItOut)
{
    Q_List<Entry> list;
    list.AddTail({4, 1.5f});
    auto* seven = list.AddTail({7, 2.5f});
    Entry out;
    EXPECT_EQ(list.Find(7, &out), seven);
    // Unlike Find on a pointer list, a hit here moves the cursor.
    EXPECT_EQ(list.cursor, seven);
    EXPECT_EQ(out.value, 2.5f);
    Entry untouched{-1, -1};
    EXPECT_EQ(list.Find(8, &untouched), nullptr);
    EXPECT_EQ(untouched.index, -1);
}

TEST(Q_List, RemoveValueRemovesTheFirstEqualValue)
{
    Q_List<int> list;
    for (int v : {1, 2, 3, 2})
        list.AddTail(v);
    // Returns 1 when a value was removed and 0 when none matched. The second 2 stays in the list.
    EXPECT_EQ(list.RemoveValue(2), 1);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(list.RemoveValue(5), 0);
}

TEST(Q_List, IteratesThroughTheCursor)
{
    Keyed a, b, c;
    Q_List<Keyed*> list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    std::vector<Keyed*> seen;
    // This form keeps its place in the list's own cursor, so two such walks over one list cannot
    // be nested.
    for (Keyed* k = list.GetFirst(); k; k = list.GetNext())
        seen.push_back(k);
    EXPECT_EQ(seen, (std::vector<Keyed*>{&a, &b, &c}));
    EXPECT_EQ(list.cursor, nullptr);

    // Finds the given item, then moves the cursor to the neighbour it returns.
    EXPECT_EQ(list.GetNextOf(&a), &b);
    EXPECT_EQ(list.cursor->item, &b);
    EXPECT_EQ(list.GetPrevOf(&b), &a);
    EXPECT_EQ(list.cursor, list.head);
    EXPECT_EQ(list.GetNextOf(&c), nullptr);
    EXPECT_EQ(list.GetPrevOf(&a), nullptr);

    Q_List<int> values;
    values.AddTail(10);
    values.AddTail(20);
    Q_ListNode<int>* pos = nullptr;
    std::vector<int> got;
    // Here the place is kept in the caller's pos, and the calls return pointers to the items so
    // that null can mark the end.
    for (int* v = values.GetFirst(pos); v; v = values.GetNext(pos))
        got.push_back(*v);
    EXPECT_EQ(got, (std::vector<int>{10, 20}));
    int out = 0;
    // Puts pos back on 10, so the next call copies out 20 and the one after reports the end with
    // 0.
    values.GetFirst(pos);
    EXPECT_EQ(values.GetNext(pos, out), 1);
    EXPECT_EQ(out, 20);
    EXPECT_EQ(values.GetNext(pos, out), 0);
}

TEST(Q_List, CopyTakesTheSourceSizesAndItemsInOrder)
{
    Q_List<int> source(16, 8);
    for (int v : {3, 1, 2})
        source.AddTail(v);
    Q_List<int> copy;
    // This item must vanish, because Copy replaces the contents rather than appending to them.
    copy.AddTail(99);
    copy.Copy(source);
    EXPECT_EQ(Values(copy), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(copy.firstBlockSize, 16u);
    EXPECT_EQ(copy.growBlockSize, 8u);
    // Copying a list onto itself needs care: clearing the target first would destroy the source.
    copy.Copy(copy);
    EXPECT_EQ(Values(copy), (std::vector<int>{3, 1, 2}));

    Q_List<int> moved(std::move(copy));
    EXPECT_EQ(Values(moved), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(copy.head, nullptr);
}

TEST(Q_List, SortOrdersListsOfEverySizeBothWays)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // 16, 17 and 18 surround the size at which ReferenceSort changes from insertion alone to
    // partitioning.
    for (int n : {0, 1, 2, 3, 16, 17, 18, 40, 1000}) {
        for (int ascending : {1, 0}) {
            Q_List<int> list(4, 4);
            for (int i = 0; i < n; ++i)
                list.AddTail(int(rng() % 50));
            list.Sort(ascending);
            std::vector<int> v = Values(list);
            ASSERT_EQ(v.size(), size_t(n));
            // Descending order is checked by reading the values backwards.
            if (ascending)
                EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
            else
                EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend())) << n;
            ExpectConsistent(list);
        }
    }
}

TEST(Q_List, InsertionPhaseMovesEqualKeysInFrontOfTheirEquals)
{
    // (key, id): (2,a) (1,b) (2,c) (1,d) sorts to d b a c.
    Keyed items[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}};
    Q_List<Keyed*> list;
    for (auto& k : items)
        list.AddTail(&k);
    // b is less than a and moves to the front: b a c d. c equals a and stays. d is less than c,
    // and the walk from the head stops at its equal b, giving d b a c.
    list.Sort(1, ByKey());
    std::string ids;
    for (auto* n = list.head; n; n = n->next)
        ids += char(n->item->id);
    EXPECT_EQ(ids, "dbac");
    EXPECT_EQ(list.head->item->id, 'd');
    EXPECT_EQ(list.tail->item->id, 'c');
}

TEST(Q_List, SortLeavesEqualKeysInTheListQuicksortsExactOrder)
{
    std::mt19937 rng(12345);
    for (int n : {5, 16, 17, 25, 64, 300, 2000}) {
        for (int ascending : {1, 0}) {
            // Three keys make duplicates certain even for five records, while 1000 keys make them
            // much rarer.
            for (int keys : {3, 1000}) {
                std::vector<Keyed> records(n);
                for (int i = 0; i < n; ++i)
                    records[i] = {int(rng() % keys), i};

                Q_List<Keyed*> pointers(8, 8);
                Q_List<Keyed> values(8, 8);
                std::vector<Keyed> expected;
                for (auto& r : records) {
                    pointers.AddTail(&r);
                    values.AddTail(r);
                    expected.push_back(r);
                }
                // Descending swaps the operands instead of negating the result, so equal keys
                // still compare as not less.
                auto lt = [&](const Keyed& a, const Keyed& b) {
                    return ascending ? a.key < b.key : b.key < a.key;
                };
                ReferenceSort(expected, 0, n - 1, lt);
                pointers.Sort(ascending, ByKey());
                values.Sort(ascending, ByKey());

                std::vector<int> want, gotPointers, gotValues;
                for (auto& r : expected)
                    want.push_back(r.id);
                for (auto* p = pointers.head; p; p = p->next)
                    gotPointers.push_back(p->item->id);
                for (auto* p = values.head; p; p = p->next)
                    gotValues.push_back(p->item.id);
                EXPECT_EQ(gotPointers, want) << "n=" << n << " ascending=" << ascending;
                EXPECT_EQ(gotValues, want) << "n=" << n << " ascending=" << ascending;
                ExpectConsistent(pointers);
                ExpectConsistent(values);
            }
        }
    }
}

TEST(Q_List, SortsItemsInPlaceWithoutGrowingThePool)
{
    Q_List<int> list(32, 32);
    for (int i = 0; i < 32; ++i)
        list.AddTail(31 - i);
    // All 32 nodes of the only block are in use, so a sort that took a spare node would have to
    // allocate a second block.
    list.Sort(1);
    EXPECT_EQ(list.blockCount, 1u);
    EXPECT_EQ(list.head->item, 0);
    EXPECT_EQ(list.tail->item, 31);
}
