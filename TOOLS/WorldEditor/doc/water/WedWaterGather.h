// Water gather points over the lakes, made and removed in bulk by the lake
// tool's buttons.  Each point is a Place (or Delete) Water Gather Point step;
// the run's first step that applies goes into the history at the top level and
// every later one becomes its child, so one Undo takes the whole run back.
#pragma once

#include <cstdint>

class CHistoryStep;
class CWedDoc;

// The spacing of generated points for a density of 0..100 (80 gives 8).
float Wed_WaterGatherSpacing(int32_t density);
// A point on every passable water vertex (pathing category 3) that lies at
// least the spacing of the document's density from every point there is.
void Wed_GenerateWaterGatherPoints(CWedDoc& doc);
// Deletes every water gather point.
void Wed_ClearWaterGatherPoints(CWedDoc& doc);
// Applies one step of a run: the first that applies goes into the history at
// the top level (`started` becomes true), later ones as its children; a step
// that fails is dropped and never makes a later one the child of an
// unrelated step.
void Wed_ApplyRunStep(CWedDoc& doc, CHistoryStep* step, bool& started);
