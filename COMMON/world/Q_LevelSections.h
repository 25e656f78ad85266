// Q_LevelSections: the parts of a level file that the readers of several
// level versions share - the terrain, the name table, the pathing categories
// with the region heights, and the water-body summary.  Each reads from the
// world's open file into the world and returns 1, or 0 at the first short or
// failed read; counts are checked against the rest of the file before
// anything is allocated for them.
#pragma once

#include <cstdint>
#include <functional>

class Q_World;

namespace Q_LevelSections {

// The terrain present flag and, when set, the terrain section of that level
// version into a new terrain that replaces the world's.  A world keeps its
// terrain when the flag is 0, and has none after a section that fails.
// Then the rest of the file is read into memory, where the other sections
// are read from, and `rest` reads them (1 when it did): on this thread while
// the terrain's vertex block is unpacked and its patches refreshed on the
// helpers, so it must not touch the terrain.  1 when the terrain section and
// the rest were read.
int ReadTerrain(Q_World& world, float version, const std::function<int()>& rest = nullptr);

// The name blob size and the blob, unpacked into the world's name table (a
// blob that does not unpack is no error).  The world has no name blob after.
int ReadNameTable(Q_World& world);

// The stored pathing categories onto the world's entries of the same names
// (others are read past); from version 0.64 also the region heights.
int ReadPathingCategories(Q_World& world, float version);

// The water-body summary; a stored summary of count 0 leaves the world's.
int ReadWaterBodySummary(Q_World& world);

} // namespace Q_LevelSections
