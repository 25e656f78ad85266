/*
 * Turns the history list into display rows and a byte count into a title, without changing the
 * document.
 */
#include "WedHistoryList.h"

#include "WedDoc.h"

#include <charconv>

namespace {

// Two decimals, independent of the process locale.
std::string Fixed2(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // to_chars writes no terminator, so the string ends at result.ptr; the largest title value,
    // 4096.00, is far below 32 characters.
    return std::string(text, result.ptr);
}

} // namespace

std::vector<CHistoryRow> Wed_HistoryRows(const CWedDoc& doc)
{
    std::vector<CHistoryRow> rows;
    rows.reserve(doc.m_History.count);
    for (Q_ListNode<CHistoryStep*>* node = doc.m_History.head; node; node = node->next) {
        const char* name = node->item->m_strName.GetAnsi();
        rows.push_back({node, name ? name : "", node->item->m_nIcon, doc.IsStepApplied(node),
                        node == doc.m_pCurrentStep});
    }
    return rows;
}

std::string Wed_HistoryTitle(uint32_t bytes)
{
    if (bytes < 1024)
        return "History (" + std::to_string(bytes) + ")";
    // 1048575 bytes still fall in this range and round to 1024.00 Kb.
    if (bytes < 0x100000)
        return "History (" + Fixed2(bytes / 1024.0) + " Kb)";
    return "History (" + Fixed2(bytes / 1048576.0) + " Mb)";
}
