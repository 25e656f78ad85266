/*
 * Builds the text lines that describe one terrain point from the vertex found there, its texture
 * and the water level. Lines are added in display order, and the result stays empty when no vertex
 * is found.
 */
#include "ViewInfo.h"

#include "Q_String.h"
#include "Q_Terrain.h"
#include "Q_Texture.h"
#include "Q_TextureMgr.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"
#include "win32/Win32Text.h"

#include <cstdio>

namespace {

template <class... Args> std::string Format(const char* format, Args... args)
{
    // Longer text is cut to 511 characters plus the terminator.
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

CViewInfoLines ViewTerrainPointInfo(Q_Terrain& terrain, const Q_Vec3& point)
{
    CViewInfoLines info;
    const Q_TerrainVertex* vertex = terrain.GetVertexAt(Q_Vec2(point.x, point.y));
    if (!vertex)
        return info;
    info.root = "TerrainPoint";
    info.children.push_back(Format("Location: %.2f, %.2f, %.2f", static_cast<double>(point.x),
                                   static_cast<double>(point.y), static_cast<double>(point.z)));
    info.children.push_back(Format("Height: %.2f", static_cast<double>(vertex->height)));
    // A texture is named by its handle's slot, a small number that stays the
    // same while the texture lives (0: none).
    const uint32_t textureId =
        vertex->texture ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vertex->texture)) : 0u;
    info.children.push_back(Format("Texture: %d", static_cast<int32_t>(textureId)));
    // The name line is left out when the vertex has no texture or the manager finds none, so there
    // are five or six children.
    if (vertex->texture) {
        if (Q_Texture* texture = Q_TextureMgr::GetTexture(vertex->texture)) {
            Q_String name;
            texture->GetName(name);
            info.children.push_back("Texture Name: " +
                                    Win32_WideToUtf8String(name.GetWide() ? name.GetWide() : u""));
        }
    }
    info.children.push_back(Format("LakeID: %d", static_cast<int32_t>(vertex->waterBody)));
    float level = 0.0f;
    // Positive where the water stands above the ground: a level of 12.5 over a height of 10 gives
    // 2.50. Without water here it is 0.
    const float delta = terrain.GetWaterLevel(point.x, point.y, &level) ? level - vertex->height : 0.0f;
    info.children.push_back(Format("WaterDelta: %.2f", static_cast<double>(delta)));
    return info;
}
