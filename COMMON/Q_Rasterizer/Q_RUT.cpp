/*
 * Brackets a gizmo's draw with material and lighting changes. The pointer from Q_RUTBeginMaterial
 * is the only record that a material was set, so the same pointer must reach Q_RUTEndMaterial.
 */
#include "Q_RUT.h"

#include "Q_MaterialMgr.h"
#include "Q_RasterizerTable.h"
#include "Q_String.h"

Q_Material* Q_RUTGetMaterial(const char* name)
{
    return Q_HandleToObject(Q_MaterialMgr::GetMaterial(Q_String(name), nullptr, 0));
}

Q_Material* Q_RUTBeginMaterial(const char* name)
{
    Q_Material* material = Q_RUTGetMaterial(name);
    if (material)
        Rast_SetMaterial(material);
    return material;
}

void Q_RUTEndMaterial(Q_Material* material)
{
    if (material)
        Rast_ClearMaterial();
}

void Q_RUTSetOwnMaterial(Q_Material* material)
{
    if (material)
        Rast_SetMaterial(material);
    else
        Rast_ClearMaterial();
}

Q_RUTUnlit::Q_RUTUnlit() : m_previous(Rast_SetLighting(0, 1)) {}

Q_RUTUnlit::~Q_RUTUnlit()
{
    // Runs at scope exit, so the object must outlive the draw.
    Rast_SetLighting(m_previous, 1);
}
