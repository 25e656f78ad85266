// The largest level of the benchmarks that time the editor's work on it: a
// new 256 x 256-tile demo level with rolling hills, 1,600 placed objects of
// every type that loads, on a grid, and what the map checks ask of a saved
// level (two start points, a water gather point, horses, rice).
#pragma once

#include <cstdint>

class CWedDoc;

constexpr uint32_t kLargestLevelObjects = 1600;

// Makes the level in the document, on the new 256-tile map its engine made
// (DemoDocument::NewLevel); the objects placed.
uint32_t MakeLargestLevel(CWedDoc& doc);

// The new map's flat ground with only what the map checks ask for (start
// points, a spawn point, a water gather point, rice): no hills, no placed
// objects.
void MakePlainLevel(CWedDoc& doc);
