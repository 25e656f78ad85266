// What the History window shows, decided without a window: one row per step
// of the history, whether it is applied or current, and the window's title
// with the history's size.
#pragma once

#include "CHistoryStep.h"

#include <cstdint>
#include <string>
#include <vector>

class CWedDoc;

struct CHistoryRow {
    Q_ListNode<CHistoryStep*>* node; // what a click jumps to
    std::string name;
    int32_t icon;   // -1: none
    bool applied;   // the current step or one before it
    bool current;
};

// The rows of the history, root first.
std::vector<CHistoryRow> Wed_HistoryRows(const CWedDoc& doc);

// "History (900)", "History (1.46 Kb)", "History (1.00 Mb)".
std::string Wed_HistoryTitle(uint32_t bytes);
