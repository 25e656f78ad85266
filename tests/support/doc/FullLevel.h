// A level with every kind of thing a designer places, on the document's new
// 64-tile map, and the comparison of two level files as the editor's own
// reader takes them apart.
#pragma once

#include "WedDoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Fills the map: objects of every category, every kind of marker, lights of
// every type and group, placed sounds (the sound events must be loaded),
// trees and rice, a lake with its water gather point, painted tile textures
// and vertex colours, painted passability, and what the map checks ask of a
// level that is saved.  The catalogues must be loaded.
void FullLevel_Fill(CWedDoc& doc);

// Compares two level files: every byte must be equal, apart from what an open
// renumbers and the packing of the terrain's vertex block.  An open renumbers
// the water gather points' names (made of their ids: the n-th name must be
// "WaterGather_" and a number in both) and the lakes' ids (from the
// document's counter: one id of the first file must stand for one of the
// second everywhere, in the vertices and in the water-body summary).  The
// vertex block's contents are compared field by field instead (each file's
// terrain read with the terrain's own section reader), and both sections
// written again by the same writer must give the same bytes.  Both files are
// also read whole by the world's reader (with the document's pathing
// categories) and every record array compared.  Failures are reported as
// test failures.
void FullLevel_ExpectSameLevelFiles(CWedDoc& doc, const std::string& first, const std::string& second);
