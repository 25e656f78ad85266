// The markers in the 3D view's frame: which are in view, and their drawing.
// The placed sounds have a visible list of their own; the tag kinds and the
// camera points share the tag draw list.  While visibility is frozen the
// lists stay as they are.
#pragma once

class CWedDoc;

void Wed_CollectVisibleSounds(CWedDoc& doc);
void Wed_CollectVisibleTags(CWedDoc& doc);
// The visible sounds, each showing its ranges as the document says.
void Wed_DrawVisibleSounds(CWedDoc& doc);
void Wed_DrawTagPoints(CWedDoc& doc);
