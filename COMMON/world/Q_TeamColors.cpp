#include "Q_TeamColors.h"

#include "Q_TextureMgr.h"

namespace {

// The process-wide colour table, index = team.
Q_Color* g_pColors = nullptr;

// Every entry some cache holds. The texture manager calls the fill callback
// again whenever the device is made anew, and a texture of the same name made
// later is shared with the first one, so the callback may be handed an entry
// whose cache has let it go; it must not be read then.
Q_List<Q_TeamTexture*> g_LiveEntries;

uint32_t ChannelByte(float channel)
{
    return static_cast<uint32_t>(channel * 255.0f) & 0xFFu;
}

} // namespace

Q_TeamColors::Q_TeamColors() : m_pDatabase(nullptr) {}

Q_TeamColors::~Q_TeamColors()
{
    Clear();
    m_Textures.ClearAll();
}

void Q_TeamColors::DeleteEntries()
{
    while (Q_TeamTexture* entry = m_Textures.PopHead()) {
        g_LiveEntries.RemoveValue(entry);
        delete entry;
    }
}

void Q_TeamColors::Clear()
{
    delete[] g_pColors;
    g_pColors = nullptr;
    DeleteEntries();
}

void Q_TeamColors::Load()
{
    // A second Load must not lose the entries the old node blocks held.
    DeleteEntries();
    m_Textures.Init(100, 10);
    delete[] g_pColors;
    g_pColors = new Q_Color[kTeamCount]();
    ReadColors();
}

void Q_TeamColors::ReadColors()
{
    if (!m_pDatabase || !g_pColors)
        return;
    CDataTables& db = *m_pDatabase;
    const int32_t table = db.FindTable(Q_String("Data_TeamColors"));
    if (table < 0)
        return;
    const uint32_t t = static_cast<uint32_t>(table);
    const int32_t colName = db.FindColumn(t, Q_String("TeamColor"));
    const int32_t colR = db.FindColumn(t, Q_String("R"));
    const int32_t colG = db.FindColumn(t, Q_String("G"));
    const int32_t colB = db.FindColumn(t, Q_String("B"));
    if (colName < 0 || colR < 0 || colG < 0 || colB < 0)
        return;
    Q_String name, r, g, b;
    if (!db.BeginRows(t) || !db.BindColumn(static_cast<uint32_t>(colName), &name) ||
        !db.BindColumn(static_cast<uint32_t>(colR), &r) || !db.BindColumn(static_cast<uint32_t>(colG), &g) ||
        !db.BindColumn(static_cast<uint32_t>(colB), &b))
        return;
    for (uint32_t k = 0; k < kTeamCount; ++k) {
        if (!db.ReadNextRow())
            return; // the query stays open, as the game leaves it
        g_pColors[k].Set(r.ToFloat(), g.ToFloat(), b.ToFloat(), 1.0f);
    }
    db.EndRows();
}

Q_Color Q_TeamColors::GetColor(int32_t team)
{
    if (team < 0 || team >= static_cast<int32_t>(kTeamCount) || !g_pColors)
        return Q_Color::Black;
    return g_pColors[team];
}

Q_TextureHandle Q_TeamColors::GetTeamTexture(const Q_String& maskName, int32_t team)
{
    if (maskName.IsEmpty())
        return nullptr;
    Q_TeamTexture entry;
    entry.strName = maskName + Q_String("_%03d", team);
    entry.nTeam = team;
    return FindOrCreateTexture(entry);
}

Q_TextureHandle Q_TeamColors::FindOrCreateTexture(const Q_TeamTexture& entry)
{
    if (entry.nTeam == -1)
        return nullptr;
    for (Q_ListNode<Q_TeamTexture*>* node = m_Textures.head; node; node = node->next)
        if (*node->item == entry)
            return node->item->hTexture;

    Q_TeamTexture* created = new Q_TeamTexture;
    created->strName = entry.strName;
    created->nTeam = entry.nTeam;
    g_LiveEntries.AddTail(created);
    const int32_t previousDDS = Q_TextureMgr::SetUseDDS(0);
    created->hTexture =
        Q_TextureMgr::CreateTexture(created->strName, &FillTeamTexture, created, kTextureFlags);
    Q_TextureMgr::SetUseDDS(previousDDS);
    m_Textures.AddTail(created);
    return created->hTexture;
}

int32_t Q_TeamColors::FillTeamTexture(Q_Image* image, void* user)
{
    Q_TeamTexture* entry = static_cast<Q_TeamTexture*>(user);
    if (!image || !entry || !g_LiveEntries.Find(entry))
        return 0;
    // The mask's name: the entry's name without its "_%03d" suffix.
    Q_String mask(entry->strName);
    const uint32_t length = mask.GetLength();
    if (length > 4)
        mask.CropEnd(length - 5);
    else
        mask.Clear();
    image->strFileName = mask;
    if (Q_TextureMgr::LoadTGA(image) != 0)
        return 0;

    const Q_Color colour = GetColor(entry->nTeam);
    const uint32_t tint =
        ChannelByte(colour.r) << 24 | ChannelByte(colour.g) << 16 | ChannelByte(colour.b) << 8;
    const uint64_t count = uint64_t{image->nWidth} * image->nHeight;
    uint32_t* pixels = image->pPixels;
    for (uint64_t i = 0; i < count; ++i)
        if ((pixels[i] & 0xFFFFFF00u) == 0)
            pixels[i] = tint | (pixels[i] & 0xFFu);
    return 1;
}
