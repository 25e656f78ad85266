// Q_ResourceCache: the one design every file-backed resource cache of the model
// system follows (model definitions, skeletons, meshes, skins).  Each loaded
// file is one named, use-counted entry in a list kept sorted by name; a
// find-or-load hands out a pointer to the entry's embedded resource, and a
// release finds the entry again by that pointer.  The key is the file name
// without its folder, so two folders holding one file name share an entry;
// names compare with Q_String's own operators, which ignore case under the
// program's case switch.
//
// With the purge flag off (the editor's setting) a resource nobody uses any
// more stays loaded until SetPurge(1) or the cache is shut down.
//
// Files are read in one piece through a scratch buffer allocated once per
// cache and reused by every load, so parsing runs from memory.
#pragma once

#include <cstdint>

#include "Q_List.h"
#include "Q_String.h"

template <class T> struct Q_ResourceEntry {
    int32_t useCount = 0; // +1 per hand-out, -1 per release
    Q_String name;        // the file name without its folder
    T resource;
};

template <class T> class Q_ResourceCache {
  public:
    using Entry = Q_ResourceEntry<T>;
    using List = Q_List<Entry*>;
    using Node = typename List::Node;

    Q_ResourceCache() = default;
    ~Q_ResourceCache()
    {
        DestroyEntries();
        FreeScratch();
    }
    Q_ResourceCache(const Q_ResourceCache&) = delete;
    Q_ResourceCache& operator=(const Q_ResourceCache&) = delete;

    // Purge flag = value; a non-zero value destroys every unused entry at once.
    void SetPurge(int32_t value)
    {
        m_nPurge = value;
        if (!value)
            return;
        for (Node* node = m_Entries.head; node;) {
            if (node->item->useCount == 0) {
                delete node->item;
                node = m_Entries.Remove(node);
            } else {
                node = node->next;
            }
        }
    }
    int32_t GetPurge() const { return m_nPurge; }

    // Gives one use of the resource back.  The entry stays at a count of 0
    // unless the purge flag is set; a pointer no entry holds is ignored.
    void Release(const T* resource)
    {
        for (Node* node = m_Entries.head; node; node = node->next) {
            if (&node->item->resource != resource)
                continue;
            --node->item->useCount;
            if (m_nPurge && node->item->useCount == 0) {
                delete node->item;
                m_Entries.Remove(node);
            }
            return;
        }
    }

    // How many files are loaded, and their entries in name order.
    uint32_t GetEntryCount() const { return m_Entries.count; }
    const Node* GetFirstEntry() const { return m_Entries.head; }
    // The entry of a file name (folder and case as the key rules say), or null.
    const Entry* FindEntry(const Q_String& path) const
    {
        Q_String key;
        path.GetFileName(key, true);
        Node* node = Lookup(key);
        return node ? node->item : nullptr;
    }
    // The use count of a handed-out resource; -1 when no entry holds it.
    int32_t GetUseCount(const T* resource) const
    {
        for (const Node* node = m_Entries.head; node; node = node->next)
            if (&node->item->resource == resource)
                return node->item->useCount;
        return -1;
    }

    uint32_t GetScratchCapacity() const { return m_nScratchCapacity; }
    uint8_t* GetScratch() const { return m_pScratch; }

  protected:
    // Shut down, then the list's node blocks and a scratch buffer of the
    // given size.
    void InitCache(uint32_t firstBlock, uint32_t growBlock, uint32_t scratchSize)
    {
        ShutdownCache();
        m_Entries.Init(firstBlock, growBlock);
        m_pScratch = new uint8_t[scratchSize];
        m_nScratchCapacity = scratchSize;
    }

    // Destroys every entry whatever its use count, purge flag 0, scratch freed.
    void ShutdownCache()
    {
        DestroyEntries();
        m_nPurge = 0;
        FreeScratch();
    }

    // Find-or-load.  Found by the path's file name: one more use.  Else
    // load(resource, path, scratch, capacity) reads the file from the full
    // path; on success the entry goes into the list in name order with one
    // use, and loaded(resource) lets the cache grow its work buffers.  A load
    // that fails leaves nothing behind and gives null.
    template <class Load, class Loaded> T* FindOrLoad(const Q_String& path, Load load, Loaded loaded)
    {
        Q_String key;
        path.GetFileName(key, true);
        if (Node* node = Lookup(key)) {
            ++node->item->useCount;
            return &node->item->resource;
        }
        Entry* entry = new Entry;
        entry->name = key;
        if (!load(entry->resource, path, m_pScratch, m_nScratchCapacity)) {
            delete entry;
            return nullptr;
        }
        InsertSorted(entry);
        loaded(entry->resource);
        ++entry->useCount;
        return &entry->resource;
    }

  private:
    // Bisection over the sorted list, the middle reached by walking forward
    // from the low end; the last two candidates are both compared.
    Node* Lookup(const Q_String& key) const
    {
        uint32_t n = m_Entries.count;
        if (n == 0)
            return nullptr;
        uint32_t lo = 0;
        uint32_t hi = n - 1;
        Node* loNode = m_Entries.head;
        while (lo != hi && hi - lo != 1) {
            uint32_t mid = (lo + hi) / 2;
            Node* midNode = loNode;
            for (uint32_t i = lo; i < mid; ++i)
                midNode = midNode->next;
            if (key == midNode->item->name)
                return midNode;
            if (key < midNode->item->name) {
                hi = mid;
            } else {
                lo = mid;
                loNode = midNode;
            }
        }
        if (key == loNode->item->name)
            return loNode;
        Node* hiNode = loNode;
        for (uint32_t i = lo; i < hi; ++i)
            hiNode = hiNode->next;
        if (key == hiNode->item->name)
            return hiNode;
        return nullptr;
    }

    // In front of the first entry the new name is less than, else at the tail.
    void InsertSorted(Entry* entry)
    {
        Node* at = m_Entries.head;
        while (at && !(entry->name < at->item->name))
            at = at->next;
        m_Entries.InsertBefore(entry, at);
    }

    void DestroyEntries()
    {
        for (Node* node = m_Entries.head; node; node = node->next)
            delete node->item;
        m_Entries.Clear();
    }

    void FreeScratch()
    {
        delete[] m_pScratch;
        m_pScratch = nullptr;
        m_nScratchCapacity = 0;
    }

    int32_t m_nPurge = 0;
    List m_Entries;
    uint32_t m_nScratchCapacity = 0;
    uint8_t* m_pScratch = nullptr;
};
