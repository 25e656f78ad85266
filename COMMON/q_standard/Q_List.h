// Q_List: the engine's doubly linked list. Nodes come from a private pool that
// grows in blocks of many nodes, so adding and removing items costs no
// allocator call once the pool has grown; a node that leaves the list goes
// back to the pool and its memory lives until the list is cleared.
//
// One template serves every kind of list:
//   - pointer lists (T is a pointer): a node holds the pointer; a node returned
//     to the pool has its item cleared;
//   - value lists: a node holds a copy of the value. The values of a block are
//     constructed when the block is allocated and destroyed when it is freed
//     (which does nothing for plain types); a pooled node keeps its value until
//     it is reused and overwritten.
//
// Nodes double as positions: the inserting calls return the node, and callers
// keep it to remove the item or insert in front of it later. head, tail,
// cursor and count are read by users directly.
//
// This header deliberately uses nothing but the standard library: the
// fatal-error path keeps its clean-up registry in a Q_List.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

template <class T> struct Q_ListNode {
    Q_ListNode* next = nullptr;
    Q_ListNode* prev = nullptr;
    T item{};
};

// One allocation of nodes; blocks are chained both ways, newest first.
template <class T> struct Q_ListBlock {
    Q_ListBlock* next = nullptr;
    Q_ListBlock* prev = nullptr;
    Q_ListNode<T>* nodes = nullptr;
};

template <class T> class Q_List {
  public:
    using Node = Q_ListNode<T>;
    using Block = Q_ListBlock<T>;
    static constexpr bool kPointerList = std::is_pointer_v<T>;
    // What the iteration calls hand out: the pointer itself for pointer lists,
    // the address of the node's value for value lists; null at the end.
    using ItemRef = std::conditional_t<kPointerList, T, T*>;

    static constexpr uint32_t kDefaultBlockSize = 128;

    // The header. Only head, tail, cursor and count are meant for users.
    Node* head = nullptr;
    Node* tail = nullptr;
    Node* freeHead = nullptr;
    Node* freeTail = nullptr;
    Block* blocks = nullptr;
    Node* cursor = nullptr;
    uint32_t count = 0;
    uint32_t blockCount = 0;
    uint32_t firstBlockSize = kDefaultBlockSize;
    uint32_t growBlockSize = kDefaultBlockSize;

    constexpr Q_List() = default;
    constexpr Q_List(uint32_t firstBlock, uint32_t growBlock)
        : firstBlockSize(firstBlock ? firstBlock : 1), growBlockSize(growBlock)
    {
    }
    ~Q_List() { ClearAll(); }

    Q_List(const Q_List& other) : Q_List() { Copy(other); }
    Q_List& operator=(const Q_List& other)
    {
        Copy(other);
        return *this;
    }
    Q_List(Q_List&& other) noexcept { TakeOver(other); }
    Q_List& operator=(Q_List&& other) noexcept
    {
        if (this != &other) {
            FreeBlocks();
            TakeOver(other);
        }
        return *this;
    }

    // Frees every node block and starts over with new block sizes.
    void Init(uint32_t firstBlock, uint32_t growBlock)
    {
        FreeBlocks();
        ZeroHeader();
        firstBlockSize = firstBlock ? firstBlock : 1;
        growBlockSize = growBlock;
    }

    // Empties the list and gives its memory back; the block sizes stay, so the
    // list is usable again at once.
    void Clear()
    {
        FreeBlocks();
        ZeroHeader();
    }

    // Empties the list but keeps its node blocks: every node goes back to the
    // pool, so a list filled again to about its old length allocates nothing.
    void RemoveAll()
    {
        for (Node* node = head; node;) {
            Node* next = node->next;
            ReturnNode(node);
            node = next;
        }
        head = tail = cursor = nullptr;
        count = 0;
    }

    // Clear, and the block sizes are dropped as well: the end of the list. It
    // must be given sizes by Init before it is used again.
    void ClearAll()
    {
        Clear();
        firstBlockSize = 0;
        growBlockSize = 0;
    }

    // A node from the pool, not yet linked; the caller links it (LinkTail) and
    // counts it.
    Node* NewNode()
    {
        if (!freeHead)
            AllocBlock();
        Node* node = freeHead;
        freeHead = node->next;
        if (freeHead)
            freeHead->prev = nullptr;
        node->next = nullptr;
        node->prev = nullptr;
        return node;
    }

    // Links a node taken by NewNode after the tail; the count is the caller's.
    void LinkTail(Node* node)
    {
        node->next = nullptr;
        node->prev = tail;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
    }

    void LinkHead(Node* node)
    {
        node->prev = nullptr;
        node->next = head;
        if (head)
            head->prev = node;
        else
            tail = node;
        head = node;
    }

    Node* AddTail(const T& item)
    {
        Node* node = NewNode();
        node->item = item;
        LinkTail(node);
        ++count;
        return node;
    }

    Node* AddHead(const T& item)
    {
        Node* node = NewNode();
        node->item = item;
        LinkHead(node);
        ++count;
        return node;
    }

    // Links a new node holding the item immediately in front of the given node
    // (at the tail when there is none).
    Node* InsertBefore(const T& item, Node* before)
    {
        if (!before)
            return AddTail(item);
        Node* node = NewNode();
        node->item = item;
        LinkBefore(node, before);
        ++count;
        return node;
    }

    // Inserts a copy in front of the first item for which pred(item) holds;
    // appends when there is none.
    template <class Pred> Node* InsertBeforeFirst(const T& item, Pred pred)
    {
        Node* at = head;
        while (at && !pred(at->item))
            at = at->next;
        return InsertBefore(item, at);
    }

    // Ascending: in front of the first item the new one is less than;
    // descending: in front of the first item it is greater than. Equal items
    // therefore stay in front of the new one.
    template <class Less = std::less<>> Node* InsertSorted(const T& item, int ascending, Less less = Less())
    {
        Node* at = head;
        while (at && !(ascending ? less(item, at->item) : less(at->item, item)))
            at = at->next;
        return InsertBefore(item, at);
    }

    // Unlinks the node and returns it to the pool. A cursor on it moves to its
    // successor. Returns the successor, so callers can remove while walking.
    Node* Remove(Node* node)
    {
        if (!node)
            return nullptr;
        Node* next = node->next;
        if (cursor == node)
            cursor = next;
        Unlink(node);
        --count;
        ReturnNode(node);
        return next;
    }

    Node* RemoveNode(Node* node) { return Remove(node); }

    // Removes the first node whose value equals the argument; 1 when found.
    template <class K> int RemoveValue(const K& value)
    {
        for (Node* node = head; node; node = node->next) {
            if (node->item == value) {
                Remove(node);
                return 1;
            }
        }
        return 0;
    }

    // Pointer lists: the head's item, null when empty.
    T PopHead() requires kPointerList
    {
        if (!head)
            return nullptr;
        T item = head->item;
        Remove(head);
        return item;
    }

    // Copies the head's value out and removes it; 0 (out untouched) when empty.
    int PopHead(T& out)
    {
        if (!head)
            return 0;
        out = head->item;
        Remove(head);
        return 1;
    }

    // The tail counterpart of PopHead: a cursor on the removed node moves to
    // its predecessor.
    int PopTail(T& out)
    {
        Node* node = tail;
        if (!node)
            return 0;
        if (cursor == node)
            cursor = node->prev;
        Unlink(node);
        out = node->item;
        --count;
        ReturnNode(node);
        return 1;
    }

    T PopTail() requires kPointerList
    {
        T item = nullptr;
        PopTail(item);
        return item;
    }

    // Pointer lists: the first node holding the pointer; null for a null
    // pointer or when absent. The cursor does not move.
    Node* Find(T item) const requires kPointerList
    {
        if (!item)
            return nullptr;
        for (Node* node = head; node; node = node->next)
            if (node->item == item)
                return node;
        return nullptr;
    }

    // Value lists: the first node whose value equals the key (by the value's
    // own equality, which may compare just a key field). It becomes the cursor
    // and its value is copied out.
    template <class K> Node* Find(const K& key, T* out = nullptr) requires(!kPointerList)
    {
        for (Node* node = head; node; node = node->next) {
            if (node->item == key) {
                cursor = node;
                if (out)
                    *out = node->item;
                return node;
            }
        }
        return nullptr;
    }

    // Iteration through the cursor.
    ItemRef GetFirst()
    {
        cursor = head;
        return ItemOf(cursor);
    }
    ItemRef GetFirst(Node*& position)
    {
        position = cursor = head;
        return ItemOf(cursor);
    }
    ItemRef GetNext()
    {
        if (cursor)
            cursor = cursor->next;
        return ItemOf(cursor);
    }
    ItemRef GetNext(Node*& position)
    {
        position = cursor = position ? position->next : nullptr;
        return ItemOf(cursor);
    }
    // Copies the successor's value out; 0 at the end.
    int GetNext(Node*& position, T& out)
    {
        position = cursor = position ? position->next : nullptr;
        if (!cursor)
            return 0;
        out = cursor->item;
        return 1;
    }

    // The item after (before) the node holding the given item; the cursor moves
    // there. Null at the end, and null with the cursor unchanged when the item
    // is not in the list.
    ItemRef GetNextOf(const T& item)
    {
        Node* node = FindNode(item);
        if (!node)
            return ItemRef();
        cursor = node->next;
        return ItemOf(cursor);
    }
    ItemRef GetPrevOf(const T& item)
    {
        Node* node = FindNode(item);
        if (!node)
            return ItemRef();
        cursor = node->prev;
        return ItemOf(cursor);
    }

    // Becomes a copy of the source: its block sizes, then every item in order.
    void Copy(const Q_List& source)
    {
        if (&source == this)
            return;
        Init(source.firstBlockSize, source.growBlockSize);
        for (const Node* node = source.head; node; node = node->next)
            AddTail(node->item);
    }

    // The list quicksort. Items are swapped in place during partitioning;
    // ranges of 16 items or fewer are finished by an insertion sort that moves
    // nodes. Items with equal keys do not keep their order, so the exact steps
    // matter to anything that stores a sorted result. With ascending 0 every
    // comparison is reversed.
    template <class Less = std::less<>> void Sort(int ascending, Less less = Less())
    {
        if (count < 2)
            return;
        auto lt = [&](const T& a, const T& b) { return ascending ? less(a, b) : less(b, a); };
        SortRange(nullptr, tail, 0, int64_t(count) - 1, lt);
    }

  private:
    static ItemRef ItemOf(Node* node)
    {
        if (!node)
            return ItemRef();
        if constexpr (kPointerList)
            return node->item;
        else
            return &node->item;
    }

    Node* FindNode(const T& item) const
    {
        for (Node* node = head; node; node = node->next)
            if (node->item == item)
                return node;
        return nullptr;
    }

    void ZeroHeader()
    {
        head = tail = freeHead = freeTail = cursor = nullptr;
        blocks = nullptr;
        count = 0;
        blockCount = 0;
    }

    void TakeOver(Q_List& other)
    {
        head = other.head;
        tail = other.tail;
        freeHead = other.freeHead;
        freeTail = other.freeTail;
        blocks = other.blocks;
        cursor = other.cursor;
        count = other.count;
        blockCount = other.blockCount;
        firstBlockSize = other.firstBlockSize;
        growBlockSize = other.growBlockSize;
        other.ZeroHeader();
    }

    void AllocBlock()
    {
        uint32_t size = blockCount == 0 ? firstBlockSize : growBlockSize;
        // A list without sizes (after ClearAll) or without growth still works,
        // one first-block-sized block (at least one node) at a time.
        if (size == 0)
            size = firstBlockSize ? firstBlockSize : 1;
        Block* block = new Block;
        block->nodes = new Node[size];
        block->next = blocks;
        block->prev = nullptr;
        if (blocks)
            blocks->prev = block;
        blocks = block;
        ++blockCount;
        // In array order: the last node of the block is handed out first.
        for (uint32_t i = 0; i < size; ++i)
            PushFree(&block->nodes[i]);
    }

    void FreeBlocks()
    {
        Block* block = blocks;
        while (block) {
            Block* next = block->next;
            delete[] block->nodes;
            delete block;
            block = next;
        }
        blocks = nullptr;
        blockCount = 0;
    }

    void PushFree(Node* node)
    {
        node->prev = nullptr;
        node->next = freeHead;
        if (freeHead)
            freeHead->prev = node;
        else
            freeTail = node;
        freeHead = node;
    }

    void ReturnNode(Node* node)
    {
        if constexpr (kPointerList)
            node->item = nullptr;
        PushFree(node);
    }

    void Unlink(Node* node)
    {
        if (node->prev)
            node->prev->next = node->next;
        else
            head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        node->next = nullptr;
        node->prev = nullptr;
    }

    void LinkBefore(Node* node, Node* before)
    {
        node->next = before;
        node->prev = before->prev;
        if (before->prev)
            before->prev->next = node;
        else
            head = node;
        before->prev = node;
    }

    static void SwapItems(Node* a, Node* b)
    {
        if (a != b) {
            using std::swap;
            swap(a->item, b->item);
        }
    }

    // A range is the node in front of it (null: the list header, so the range
    // starts at the head), its last node and its first and last index.
    Node* FirstOf(Node* before) const { return before ? before->next : head; }

    template <class Lt> void SortRange(Node* before, Node* last, int64_t lo, int64_t hi, Lt& lt)
    {
        while (hi - lo + 1 > 16) {
            Node* first = FirstOf(before);
            Node* second = first->next;
            // Median of three; the median goes into the slot in front of the
            // last node, which holds the pivot while partitioning.
            if (lt(second->item, first->item))
                SwapItems(first, second);
            if (lt(last->item, first->item))
                SwapItems(first, last);
            if (lt(last->item, second->item))
                SwapItems(second, last);
            Node* pivot = last->prev;
            SwapItems(second, pivot);

            Node* front = first;
            int64_t frontIndex = lo;
            Node* back = pivot;
            int64_t backIndex = hi - 1;
            for (;;) {
                do {
                    front = front->next;
                    ++frontIndex;
                } while (lt(front->item, pivot->item));
                do {
                    back = back->prev;
                    --backIndex;
                } while (lt(pivot->item, back->item));
                if (frontIndex >= backIndex)
                    break;
                SwapItems(front, back);
            }
            SwapItems(front, pivot);

            // The two parts are sorted independently of each other (nodes only
            // move inside their own part), so the smaller one is sorted by
            // recursion and the loop goes on with the larger: the result is
            // the same whichever goes first, and the stack stays shallow.
            int64_t leftSize = frontIndex - lo;
            int64_t rightSize = hi - frontIndex;
            if (leftSize <= rightSize) {
                if (leftSize > 1)
                    SortRange(before, front->prev, lo, frontIndex - 1, lt);
                before = front;
                lo = frontIndex + 1;
            } else {
                if (rightSize > 1)
                    SortRange(front, last, frontIndex + 1, hi, lt);
                last = front->prev;
                hi = frontIndex - 1;
            }
        }
        if (hi - lo + 1 >= 2)
            InsertionSort(before, last, lt);
    }

    template <class Lt> void InsertionSort(Node* before, Node* last, Lt& lt)
    {
        Node* first = FirstOf(before);
        Node* node = first;
        while (node != last) {
            Node* next = node->next;
            if (!lt(next->item, node->item)) {
                node = next;
                continue;
            }
            if (next == last)
                last = node;
            Unlink(next);
            // In front of the first node from the range's start whose item is
            // not less than the moved one; the predecessor stops the search.
            Node* at = first;
            while (lt(at->item, next->item))
                at = at->next;
            LinkBefore(next, at);
            if (at == first)
                first = next;
            // The walk goes on from the same predecessor.
        }
    }
};
