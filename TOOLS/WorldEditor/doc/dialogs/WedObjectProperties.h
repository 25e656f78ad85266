// The properties dialog of one placed object, by its category: units and
// buildings, objects and static objects (forest alerts with their alert
// type), effects.  The values are filled from the object, the dialog runs,
// and on OK they go back into the object and the level is marked changed;
// otherwise the script-name registry is as it was.
#pragma once

class CMapObject;
class CWedDoc;
class IWedPropertyDialogs;

// True when the dialog was accepted; false for Cancel and for an object of no
// listed category (no dialog opens).
bool Wed_EditObject(CWedDoc& doc, CMapObject& object, IWedPropertyDialogs& dialogs);
