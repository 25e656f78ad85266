// CModelCatalog: the model files of the game database ("Data_Models") by model
// type, each loaded on first use and then shared by everything that shows it.
#pragma once

#include "Q_ModelSystem.h"
#include "Q_Random.h"
#include "Q_String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDataTables;
class Q_Model;

class CModelCatalog {
  public:
    CModelCatalog();
    ~CModelCatalog();
    CModelCatalog(const CModelCatalog&) = delete;
    CModelCatalog& operator=(const CModelCatalog&) = delete;

    // Reads "Data_Models" ("Type", "FileName"); models load from `folder`.
    // False without the table, its columns or rows (no entries then).
    bool Load(CDataTables& tables, const Q_String& folder);
    // The model of the first entry with that type value, loaded on first use
    // with its default animation started; null when no entry lists the type
    // or its file does not load (tried again next time).
    Q_Model* GetModel(int32_t modelType);
    // Every model destroyed, the entries gone.
    void Release();
    bool IsLoaded() const { return !m_Entries.empty(); }

  private:
    struct Entry {
        int32_t nType = -1;
        Q_String strFileName;
        std::unique_ptr<Q_Model> pModel;
    };
    std::vector<Entry> m_Entries;
    Q_Random m_Random;
    Q_ModelSystem m_System;
    bool m_bSystemReady = false;
};
