/*
 * Tests the undoable steps that place, move and delete map objects, run through the document's
 * history or by hand. A move or delete step names its object by id, so an object recreated by Redo
 * has to come back under its old id for later steps to find it. Objects are placed through Place,
 * which marks the type ready first, except where placing has to fail. Results are read from the
 * object list, the name registry, the message boxes and the active count of the effect pool.
 */
#include "CObjectSteps.h"

#include "ObjectTestSupport.h"
#include "WedStrings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using CObjectSteps = ObjectDocFixture;

// Walks the list from its head, so comparing the result checks the order of the objects as well as
// which ones are there.
std::vector<int32_t> Ids(const CWedDoc& doc)
{
    std::vector<int32_t> ids;
    for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next)
        ids.push_back(node->item->m_nId);
    return ids;
}

// A turn of 90 degrees gives z and w of about 0.707 each, which differ from the 0 and 1 of an
// unturned object, so a lost turn shows in either.
Q_Quaternion TurnedAboutZ(float degrees)
{
    Q_Quaternion q;
    q.SetAxisAngleDeg(Q_Vec3(0.0f, 0.0f, 1.0f), degrees);
    return q;
}

} // namespace

TEST_F(CObjectSteps, PlaceMoveUndoUndoRedoRedoMovesTheRecreatedObject)
{
    CWedDoc& doc = *m_doc;
    CMapObject* placed = Place("UNIT_PEASANT", Q_Vec3(10.0f, 10.0f, 0.0f));
    ASSERT_NE(placed, nullptr);
    const int32_t id = placed->m_nId;
    const Q_Quaternion turned = TurnedAboutZ(90.0f);
    ASSERT_TRUE(Wed_MoveRotateObject(doc, id, placed->m_vPosition, Q_Vec3(20.0f, 30.0f, 1.0f),
                                     placed->m_qOrientation, turned));

    // The first Undo takes back the move and the second the place. From here on the object is
    // reached through the list and not through placed, since Redo creates it anew.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.m_Objects.count, 0u);
    doc.Redo();
    doc.Redo();

    // The move was recorded with this id, so its Redo could not find the object if the place had
    // given out a new one.
    ASSERT_EQ(Ids(doc), std::vector<int32_t>{id});
    const CMapObject& back = *doc.m_Objects.head->item;
    EXPECT_EQ(back.m_vPosition.x, 20.0f);
    EXPECT_EQ(back.m_vPosition.y, 30.0f);
    EXPECT_EQ(back.m_vPosition.z, 1.0f);
    EXPECT_FLOAT_EQ(back.m_qOrientation.z, turned.z);
    EXPECT_FLOAT_EQ(back.m_qOrientation.w, turned.w);

    // Undoing the move puts it back where it was placed.
    doc.Undo();
    EXPECT_EQ(doc.m_Objects.head->item->m_vPosition.x, 10.0f);
    EXPECT_EQ(doc.m_Objects.head->item->m_qOrientation.w, 1.0f);
}

TEST_F(CObjectSteps, APlaceThatPlacesNothingStaysOutOfTheHistory)
{
    CWedDoc& doc = *m_doc;
    struct Case {
        const char* name;
        int32_t typeIndex;
        bool ready;
        uint32_t message; // 0 for none
    };
    // The spawn point is marked ready, so its creation is what fails, and it is the one case that
    // shows a message. With -1 there is no type to mark, and the ready column is not used.
    const Case cases[] = {
        {"type not made ready by the preview", TypeIndex("UNIT_PEASANT"), false, 0},
        {"no type chosen", -1, true, 0},
        {"a type that cannot be created", TypeIndex("OBJECT_SPAWNPOINT"), true, IDS_MODEL_NOT_LOADED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes->Clear();
        // Without this check -1 would turn into the unsigned index 4294967295.
        if (c.typeIndex >= 0)
            doc.m_ObjectTypes[uint32_t(c.typeIndex)].m_bPlacementReady = c.ready ? 1 : 0;
        // Called directly, because Place would set the ready flag to 1 and undo the first case.
        EXPECT_EQ(Wed_PlaceObject(doc, Q_Vec3(8.0f, 8.0f, 0.0f), c.typeIndex), nullptr);
        EXPECT_EQ(doc.m_Objects.count, 0u);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_EQ(m_boxes->Ids(), c.message ? std::vector<uint32_t>{c.message} : std::vector<uint32_t>{});
    }
}

TEST_F(CObjectSteps, PlacingTakesTheReadyFlagAndRedoRecreatesWithoutIt)
{
    CWedDoc& doc = *m_doc;
    CMapObject* placed = Place("BUILDING_HOUSE", Q_Vec3(12.0f, 12.0f, 0.0f));
    ASSERT_NE(placed, nullptr);
    const int32_t id = placed->m_nId;
    // Placing has used up the flag, so the Redo below runs while it is 0 and still has to recreate
    // the object.
    EXPECT_EQ(doc.m_ObjectTypes[uint32_t(TypeIndex("BUILDING_HOUSE"))].m_bPlacementReady, 0);
    doc.Undo();
    doc.Redo();
    ASSERT_EQ(Ids(doc), std::vector<int32_t>{id});
    EXPECT_EQ(doc.m_Objects.head->item->m_nCategory, CMapObject::kBuilding);
}

TEST_F(CObjectSteps, DeletingIsOneStepAndUndoAppendsAtTheTailWithTheNamesRegisteredAgain)
{
    CWedDoc& doc = *m_doc;
    std::vector<int32_t> ids;
    for (const char* name : {"Gate", "Tower", "Well"}) {
        // ids holds the objects placed so far, so x becomes 4, 8 and 12.
        CMapObject* object = Place("STATIC_ROCK", Q_Vec3(4.0f * float(ids.size() + 1), 6.0f, 0.0f));
        ASSERT_NE(object, nullptr);
        object->m_strName = name;
        // Writing m_strName only changes the string; the registry has to be told separately.
        doc.RegisterName(object->m_strName);
        ids.push_back(object->m_nId);
    }

    // 12345 is the id of no object. It is passed over and the two others are still deleted.
    ASSERT_TRUE(Wed_DeleteObjects(doc, {ids[0], ids[1], 12345}));
    EXPECT_EQ(Ids(doc), std::vector<int32_t>{ids[2]});
    EXPECT_FALSE(doc.IsNameRegistered("Gate"));
    EXPECT_FALSE(doc.IsNameRegistered("Tower"));
    EXPECT_TRUE(doc.IsNameRegistered("Well"));

    doc.Undo(); // both deletions at once
    // Undo restores in the reverse order of deletion, each object at the tail: the list goes from
    // [2] to [2, 1] to [2, 1, 0], and not back to its first order.
    EXPECT_EQ(Ids(doc), (std::vector<int32_t>{ids[2], ids[1], ids[0]}));
    EXPECT_TRUE(doc.IsNameRegistered("Gate"));
    EXPECT_TRUE(doc.IsNameRegistered("Tower"));

    doc.Redo();
    EXPECT_EQ(Ids(doc), std::vector<int32_t>{ids[2]});
    // Clearing the history while the deletion is in effect frees the objects
    // (the sanitizer build sees any leak or double free).
    doc.ResetHistory();
    EXPECT_EQ(Ids(doc), std::vector<int32_t>{ids[2]});
    // With the history cleared ids[0] cannot come back, and a delete that matches no object
    // returns false.
    EXPECT_FALSE(Wed_DeleteObjects(doc, {ids[0]}));
}

TEST_F(CObjectSteps, StepsWhoseObjectIsGoneFailAndChangeNothing)
{
    CWedDoc& doc = *m_doc;
    CMapObject* object = Place("UNIT_PEASANT", Q_Vec3(10.0f, 10.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    const int32_t id = object->m_nId;
    // The steps are built and run by hand, so that their return value of 0 can be seen. id + 100
    // belongs to no object.
    CMoveRotateObjectStep move(&doc, id + 100, Q_Vec3(), Q_Vec3(1.0f, 1.0f, 1.0f), Q_Quaternion(),
                               Q_Quaternion());
    EXPECT_EQ(move.Redo(), 0);
    EXPECT_EQ(move.Undo(), 0);
    CDeleteObjectsStep remove(&doc, id + 100);
    EXPECT_EQ(remove.Redo(), 0);
    EXPECT_EQ(remove.Undo(), 0);
    // This step has not run Redo, so it has placed nothing that its Undo could take away; the
    // object placed above must stay.
    CPlaceObjectStep place(&doc, Q_Vec3(), TypeIndex("UNIT_PEASANT"));
    EXPECT_EQ(place.Undo(), 0);
    EXPECT_EQ(Ids(doc), std::vector<int32_t>{id});
    EXPECT_EQ(doc.m_Objects.head->item->m_vPosition.x, 10.0f);
}

TEST_F(CObjectSteps, EffectInstancesGoBackToThePoolThroughThousandsOfPlacesDeletesAndUndos)
{
    CWedDoc& doc = *m_doc;
    const uint32_t start = ActiveEffects();
    // The counts checked in a round are start after the delete, start + 1 after its Undo, start
    // after the place is undone and start after both Redos. One instance lost per round would add
    // up to 3000.
    for (int i = 0; i < 3000; ++i) {
        CMapObject* effect = Place("EFFECT_CAMPFIRE", Q_Vec3(20.0f, 20.0f, 0.0f));
        ASSERT_NE(effect, nullptr) << "round " << i;
        ASSERT_TRUE(effect->HasEffect());
        ASSERT_TRUE(Wed_DeleteObjects(doc, {effect->m_nId}));
        ASSERT_EQ(ActiveEffects(), start);
        doc.Undo(); // the effect comes back with an instance
        ASSERT_EQ(ActiveEffects(), start + 1);
        ASSERT_TRUE(doc.m_Objects.head->item->HasEffect());
        doc.Undo(); // and goes with the place
        ASSERT_EQ(ActiveEffects(), start);
        doc.Redo();
        doc.Redo(); // deleted again: the step holds it without an instance
        ASSERT_EQ(ActiveEffects(), start);
    }
    // A level closed with effects placed gives their instances back too.
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(Place("EFFECT_SMOKE", Q_Vec3(10.0f + float(i), 10.0f, 0.0f)), nullptr);
    EXPECT_EQ(ActiveEffects(), start + 50);
    doc.OnCloseDocument();
    EXPECT_EQ(ActiveEffects(), start);
}
