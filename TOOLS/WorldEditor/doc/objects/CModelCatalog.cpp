/*
 * Reads the type and file name rows of a table into an array and fills in a row's model the first
 * time GetModel asks for it. Callers share that one pointer, which stays valid only until the next
 * Load or Release. GetModelBounds never loads anything, so it has a box to give only after
 * GetModel has succeeded for the type.
 */
#include "CModelCatalog.h"

#include "WedTableQuery.h"

#include "Q_Matrix4.h"
#include "Q_Model.h"
#include "Q_StartPaths.h"

CModelCatalog::CModelCatalog()
{
    Q_String folder(Q_StartPaths.m_szStartDir);
    folder += "\\Models";
    m_System.Init(&m_Random, &m_Random, folder, 0);
}

CModelCatalog::~CModelCatalog()
{
    Release();
}

void CModelCatalog::FreeEntries()
{
    for (uint32_t i = 0; i < m_nCount; ++i) {
        delete m_pEntries[i].pModel;
        m_pEntries[i].pModel = nullptr;
    }
    delete[] m_pEntries;
    m_pEntries = nullptr;
    // With the count at 0 a repeated call, as when the destructor follows Release, deletes
    // nothing.
    m_nCount = 0;
}

bool CModelCatalog::Load(CDataTables& tables)
{
    FreeEntries();
    m_pEntries = Wed_ReadTypeFileEntries<Entry>(tables, "Data_Models", m_nCount);
    return m_pEntries != nullptr;
}

CModelCatalog::Entry* CModelCatalog::FindEntry(int32_t type) const
{
    // Linear scan in table order, so of duplicate types the first wins.
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (m_pEntries[i].nType == type)
            return &m_pEntries[i];
    return nullptr;
}

Q_Model* CModelCatalog::GetModel(int32_t type)
{
    Entry* entry = FindEntry(type);
    if (!entry)
        return nullptr;
    if (entry->pModel)
        return entry->pModel;
    Q_ModelRef reference;
    reference.system = &m_System;
    reference.fileName = entry->strFileName;
    reference.variant = 2;
    auto* model = new Q_Model;
    if (!model->Load(reference)) {
        delete model;
        return nullptr;
    }
    const int32_t animation = model->FindDefaultAnimation();
    if (animation >= 0)
        model->PlayAnimation(animation, 0, 0, 1);
    // Done even when there is no default animation (a negative index).
    model->Advance(0, 0, 0, -1);
    model->UpdatePose(0, Q_Matrix4());
    entry->pModel = model;
    return model;
}

bool CModelCatalog::GetModelBounds(int32_t type, Q_OBBox& box, float& rootHeight) const
{
    const Entry* entry = FindEntry(type);
    if (!entry)
        return false;
    if (!entry->pModel || !entry->pModel->GetDefinition()) {
        box.Clear();
        rootHeight = 0.0f;
        return false;
    }
    Q_BoneBox bone;
    entry->pModel->GetBoundingBox(0, 0, bone);
    box = bone.box;
    rootHeight = entry->pModel->GetRootHeight();
    return true;
}

void CModelCatalog::Release()
{
    // The models were loaded through m_System, so they go before it shuts down.
    FreeEntries();
    m_System.Shutdown();
}
