// CModelCatalog: the models of the game database's "Data_Models" by type
// value.  Each listed model is loaded on first use through the catalogue's own
// model system and then shared by every placed object, tree and rice plant
// that shows it; loaded models stay until the catalogue is released (they
// persist across File New and File Open).
#pragma once

#include "Q_ModelSystem.h"
#include "Q_OBBox.h"
#include "Q_Random.h"
#include "Q_String.h"

#include <cstdint>

class CDataTables;
class Q_Model;

class CModelCatalog {
  public:
    struct Entry {
        int32_t nType = -1;
        Q_String strFileName;
        Q_Model* pModel = nullptr; // owned; null until first use
    };

    // Initialises the model system on the folder "Models" under the program's
    // start folder, with the purge setting off.
    CModelCatalog();
    ~CModelCatalog();
    CModelCatalog(const CModelCatalog&) = delete;
    CModelCatalog& operator=(const CModelCatalog&) = delete;

    // Reads "Data_Models" ("Type", "FileName"); false on a missing table, no
    // rows, a missing column or a failed row query.  A second load replaces
    // the entries (their models are destroyed first).
    bool Load(CDataTables& tables);
    // The shared model of the first entry with that type value, loaded (and
    // its default animation started) on first use; null when no entry lists
    // the type or its file does not load (the next call tries again).
    Q_Model* GetModel(int32_t type);
    // Box 0 and root height of the type's model.  False with nothing written
    // when no entry lists the type; false with the box cleared and the root
    // height 0 when the model was never loaded or has no definition.
    bool GetModelBounds(int32_t type, Q_OBBox& box, float& rootHeight) const;
    // Every model destroyed, the entries dropped, the model system shut down.
    void Release();

    uint32_t GetCount() const { return m_nCount; }
    const Entry* GetEntry(uint32_t index) const { return index < m_nCount ? &m_pEntries[index] : nullptr; }

  private:
    Entry* FindEntry(int32_t type) const;
    void FreeEntries();

    Entry* m_pEntries = nullptr;
    Q_ModelSystem m_System;
    uint32_t m_nCount = 0;
    Q_Random m_Random;
};
