// What the Objects form shows: every placeable object type of the game
// database as a tree of categories, clans and types, read from
// "MapEditorObjects" and the tables it names.  Reading the tree registers each
// type it reads in the document's object-type list, so this is where the
// placeable types come from.  Choosing an object item makes its type the one
// the object tool places.
//
// Window-free: the form turns the items into tree items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWedDoc;

// The pictures of the tree's items.
enum : int32_t {
    WED_OBJECT_IMAGE_GROUP_OPEN = 0, // a category or clan item while selected
    WED_OBJECT_IMAGE_GROUP = 1,      // a category or clan item
    WED_OBJECT_IMAGE_OBJECT = 2,     // an object type
};

struct CObjectTreeItem {
    std::string text; // UTF-8
    int32_t parent = -1; // index of the parent item, -1 for a category
    int32_t image = WED_OBJECT_IMAGE_GROUP;
    int32_t selectedImage = WED_OBJECT_IMAGE_GROUP_OPEN;
    // 0 for category and clan items, the type's index in the document's
    // object-type list plus 1 for an object item.
    int32_t data = 0;
};

// The categories (in table order, without "Buildings" and "Units"), each
// followed by its clan and object items.  Every row read registers its type
// in doc.m_ObjectTypes (unique by type enum name), item or not.  Missing
// tables, columns or enumerations leave the category, or the whole tree,
// empty; a type or clan value its enumeration does not name ends the reading
// of that category.
std::vector<CObjectTreeItem> Wed_ReadObjectTree(CWedDoc& doc);

// An item of the tree was chosen (its data; -1 when the selection went
// away).  The 3D view's object tool takes its next click as a click (not the
// end of a drag).  A category or clan item chooses no type; an object item makes its
// type current, tries the type's model on a trial object and takes the
// model's box and root height into the type.  False (after the message
// "Sorry, the model did not load.") when the trial object could not be made;
// the type stays current and the view's next input tick starts with the
// buttons up (the click was answered with the message box).
bool Wed_ChooseObjectTreeItem(CWedDoc& doc, int32_t itemData);
