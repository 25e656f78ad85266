/*
 * Reads model types and file names from a table into entries, then builds each model when it is
 * first asked for. Load starts with Release, so a reload drops the old models, and pointers handed
 * out by GetModel end there.
 */
#include "CModelCatalog.h"

#include "CDataTables.h"
#include "Q_Matrix4.h"
#include "Q_Model.h"

CModelCatalog::CModelCatalog() = default;

CModelCatalog::~CModelCatalog()
{
    Release();
}

bool CModelCatalog::Load(CDataTables& tables, const Q_String& folder)
{
    Release();
    // A failed Init does not fail Load: the entries are still read, but GetModel then returns null
    // for them.
    m_bSystemReady = m_System.Init(&m_Random, &m_Random, folder, 0) != 0;
    const int32_t table = tables.FindTable(Q_String("Data_Models"));
    if (table < 0 || tables.GetRowCount(uint32_t(table)) == 0)
        return false;
    const int32_t type = tables.FindColumn(uint32_t(table), Q_String("Type"));
    const int32_t file = tables.FindColumn(uint32_t(table), Q_String("FileName"));
    if (type < 0 || file < 0 || !tables.BeginRows(uint32_t(table)))
        return false;
    Q_String typeText, fileText;
    bool ok = tables.BindColumn(uint32_t(type), &typeText) && tables.BindColumn(uint32_t(file), &fileText);
    // Rows gather in a local list, so a failed column binding leaves the catalog empty.
    std::vector<Entry> entries;
    while (ok && tables.ReadNextRow()) {
        Entry entry;
        entry.nType = int32_t(typeText.ToUInt());
        entry.strFileName = fileText;
        entries.push_back(std::move(entry));
    }
    tables.EndRows();
    if (!ok)
        return false;
    m_Entries = std::move(entries);
    return true;
}

Q_Model* CModelCatalog::GetModel(int32_t modelType)
{
    // The first match decides: with two rows of type 7, the second is not reached.
    for (Entry& entry : m_Entries) {
        if (entry.nType != modelType)
            continue;
        if (entry.pModel)
            return entry.pModel.get();
        if (!m_bSystemReady)
            return nullptr;
        auto model = std::make_unique<Q_Model>();
        if (!model->Load(Q_ModelRef{&m_System, entry.strFileName, 2}))
            return nullptr;
        const int32_t animation = model->FindDefaultAnimation();
        if (animation >= 0)
            model->PlayAnimation(animation, 0, 0, 1);
        model->Advance(0, 0, 0, -1);
        model->UpdatePose(0, Q_Matrix4());
        // Stored only once loaded and posed, so a failed load leaves the entry empty.
        entry.pModel = std::move(model);
        return entry.pModel.get();
    }
    return nullptr;
}

void CModelCatalog::Release()
{
    // Models go before the system they were loaded through shuts down.
    m_Entries.clear();
    if (m_bSystemReady)
        m_System.Shutdown();
    m_bSystemReady = false;
}
