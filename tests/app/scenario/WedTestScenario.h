// The window tests' scenarios: run inside the scenario program (the editor's
// windows library with a start-up of its own, WedScenarioApp.cpp) when the
// environment names one (ZOLMARK_TEST_SCENARIO), driving it with synthetic
// keyboard and mouse input (XTest) as a person would.  Each step waits for
// the condition it needs (a dialog shown and holding the keyboard, a map made,
// the 3D view seeing the cursor, a step in the history), sends its input once,
// then waits for the input's effect; no step waits by the clock.  What the
// scenario saw goes into "<name>.txt" and pictures of the frame into
// "<name>-<n>.png" in ZOLMARK_TEST_OUTPUT; a step that waits in vain for
// longer than one generous time-out ends the program with exit code 3.
//
// Scenarios:
//   new-save      New Level (64 tiles) through the dialog, keys move the camera,
//                 Save As into ZOLMARK_TEST_LEVEL, close.
//   reopen        (started with a level) records the level that opened, close
//                 answering No to the save question.
//   new-cancel    a map raised by a stroke, then New cancelled in the New
//                 Level dialog: the map stays.
//   close-question a saved map edited in Level Properties: closing asks; Cancel
//                 keeps the frame, No closes.
//   drop          the level ZOLMARK_TEST_LEVEL dropped on the frame opens.
//   dialogs       About, Level Properties and Player Properties open and close;
//                 a tool whose form is missing is chosen by its key.
//   forms         a map, then each height and vertex tool and the path-data
//                 tool: its form's picture, a brush chosen in the palette, the
//                 Brush Options dialog opened by a double click and cancelled,
//                 Flatten's check box ticked.
//   raise-stroke  a map, the Paint Height tool with a chosen brush, a stroke
//                 dragged across the 3D view, then Undo by its key.
//   second-stroke a map, a Paint Height stroke, then a second one pressed off
//                 the map and dragged onto it, then Undo by its key once.
//   points        a map, a light made with I in the light form, a sound point
//                 and a defensive objective placed by clicks in the 3D view, a
//                 camera point from the camera form, Save As into
//                 ZOLMARK_TEST_LEVEL, close.
//   forest        a map, the forest tool with a chosen brush, a stroke of trees
//                 dragged across the 3D view, Save As into ZOLMARK_TEST_LEVEL,
//                 the rice tool's form, close.
//   objects       a map, a type chosen in the Objects form's tree, two objects
//                 placed by clicks in the 3D view, one dragged, Undo by its
//                 key, Save As into ZOLMARK_TEST_LEVEL, close.
//   lakes         a map, a lake painted with the mouse, Save As into
//                 ZOLMARK_TEST_LEVEL, the clouds form, close.
//   paint-textures a map, a texture stroke of the type the map lacks, the
//                 variants popup, Save As into ZOLMARK_TEST_LEVEL, close.
//   level         a whole level through the windows: rice-paddy ground and its
//                 rice, a lake and a water gather point beside it, two team
//                 start points, a spawn point of horses, trees, an object and a
//                 light, Save As into ZOLMARK_TEST_LEVEL, close.
//   history       a map, a Paint Height stroke, Undo from the Edit menu, Redo
//                 by its key, the History window by H, jumps to its first and
//                 last rows; then Ctrl+Z with the keyboard in the History
//                 window, the cursor onto the 3D view beside it, Ctrl+Y, Up
//                 and H there.
//   keys          every key of the frame's tables pressed with the mouse over
//                 the 3D view, then with the keyboard in a form; each key's
//                 effect recorded.
//   commands      a map, then a random terrain made through its dialog and
//                 the warning in its place, the normals shown, a selection
//                 box dragged, an object placed and turned by a drag with
//                 Shift, the camera orbited with Shift and the middle button,
//                 close.
//   open-errors   Help, whose opener gives up, then the damaged level
//                 ZOLMARK_TEST_LEVEL dropped on the frame: the boxes that say
//                 so, close.
//   signal-edit   a map with a Paint Height stroke saved into
//                 ZOLMARK_TEST_LEVEL, then a new map name in Level Properties;
//                 records the program's process id and "ready" and waits to
//                 be ended from outside.
//   signal-dialog a new map, never saved, and the Level Properties dialog
//                 open; records the program's process id and "ready" and
//                 waits to be ended from outside.
//   recovery      the start's offer of the recovery copy answered Yes: the
//                 copy that opened is recorded ("recovered_"), close
//                 answering No to the save question.
//   still-view    a map, Animate World off by its key: the 3D view rests; a
//                 Paint Height stroke and its Undo by the key are drawn and
//                 the view rests after each; Animate World on again, the
//                 Level Properties dialog opened: the view rests under it and
//                 runs again once it is closed.
//
// Every scenario that saves first gives the map, through the lake, tag and
// rice tools, what the map checks ask of a level (AddMakePlayable).
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "Q_Vec3.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class CHistoryDlg;
class CMainFrame;
class CTextureSwatch;
class CWedDoc;
class CWedDocTemplate;
class wxUIActionSimulator;
class wxMenu;
class wxWindow;
class wxTreeCtrl;
class wxTreeItemId;

class CWedTestScenario : public wxEvtHandler {
  public:
    // Takes `simulator` over.  It is made before the editor's windows: its
    // construction lets the toolkit run what is pending, which once the frame
    // is up can start the editor and its first message box (a failed open on
    // the command line, the recovery copy's question) before this scenario
    // could answer it.
    CWedTestScenario(CMainFrame* frame, CWedDocTemplate* docTemplate, CWedDoc* doc, const std::string& name,
                     wxUIActionSimulator* simulator);
    ~CWedTestScenario() override;

  private:
    struct Step {
        std::string what;
        std::function<bool()> act;  // null, or sends the input: false while what it needs is not there
        std::function<bool()> done; // true when the step is over; false: look again at the next tick
        bool acted = false;
    };

    // A step that waits until `run` returns true (it may act when it does).
    void Add(std::string what, std::function<bool()> run);
    // A step that sends its input once, as soon as `act` can (`act` returns
    // false while the window it needs is not ready, and is asked again at the
    // next tick), then waits until `done`.  Never sends the input twice.
    void AddUntil(std::string what, std::function<bool()> act, std::function<bool()> done);
    void OnTick(wxTimerEvent& event);
    void Fail(const std::string& why);

    // Helpers of the steps.
    void Record(const std::string& key, const std::string& value);
    wxImage Screenshot(const std::string& label);
    bool ViewDiffers(const wxImage& before, const wxImage& after) const;
    // The 3D view's last frame as it drew it, into "<name>-view.png".
    void SaveViewPicture() const;
    void PointAt(wxWindow* window);
    // The cursor to the screen point, then a click (a double click when
    // `twice`) once the toolkit has seen it arrive.
    void ClickAt(const wxPoint& point, bool twice = false);
    // The cursor onto the middle of the window (PointAt), then a click.
    void ClickOn(wxWindow* window);
    wxWindow* ModalDialog() const;
    // The control of the modal dialog that is up, of that type, or null.
    template <class TControl> TControl* ModalControl(int id) const
    {
        wxWindow* dialog = ModalDialog();
        return dialog ? dynamic_cast<TControl*>(dialog->FindWindow(id)) : nullptr;
    }
    bool NoModalDialog() const;
    // No dialog is up and the frame holds the keyboard (the window manager
    // gave it back after the last dialog).
    bool FrameHasKeyboard() const;
    // The top-level window is on the screen and holds the keyboard.
    static bool HasKeyboard(wxWindow* window);
    // The toolkit's own message box or file dialog is up and holds the
    // keyboard (none of the program's windows has it).
    bool ToolkitDialogHasKeyboard() const;
    // The 3D view holds the keyboard and reads the buttons at its input tick
    // (the tick after it took the keyboard ignores them).
    bool ViewIsReady() const;
    // The 3D view's mouse tick has seen the cursor move since MoveInView (or
    // sees it at the point it was moved to).
    bool ViewSawTheMove() const;
    // The 3D view's mouse tick has read the cursor at the screen point.
    bool ViewSawCursorAt(const wxPoint& point) const;
    // Moves the cursor to the screen point, noting where the view saw it.
    void MoveInView(const wxPoint& point);
    // The 3D view has drawn a picture other than `before` since.
    bool ViewDrewAnew(const wxImage& before) const;
    // The camera's eye is no longer where it was when the last held key
    // went down (m_EyeBefore).
    bool CameraMoved() const;
    // The 3D view shows the map at its pixel (x, y).
    bool ShowsMapAt(int32_t x, int32_t y) const;
    // The 3D view's keys have Shift down.
    bool ViewHoldsShift() const;
    // Notes where the history stands ...
    void NoteHistory();
    // ... and tells whether a step has been added since.
    bool HistoryGotAStep() const;
    void Key(int keyCode, int modifiers = 0);

    void BuildNewSave();
    void BuildReopen();
    void BuildNewCancel();
    void BuildCloseQuestion();
    void BuildDialogs();
    // A stroke on a new level of the largest size and its Undo: the view
    // draws the ground as it was before the stroke.
    void BuildUndoLargeMap();
    void BuildDrop();
    // The level ZOLMARK_TEST_LEVEL dragged with the mouse from a window that
    // shows it as a file manager does and dropped on the 3D view; whether
    // the frame took it is recorded ("drop_accepted").
    void AddDropLevel(const std::string& what);
    // That window closed again.
    void AddCloseFileWindow();
    void BuildForms();
    void BuildRaiseStroke();
    void BuildSignalEdit();
    void BuildSignalDialog();
    void AddWaitToBeEnded();
    // With the History window up: Ctrl+Z with the keyboard in it, then the
    // cursor onto the 3D view beside it, Ctrl+Y, Up and H there.
    void AddHistoryWindowKeys();
    // The camera keys of the Help guide held in the 3D view, each one's way
    // recorded.
    void AddCameraKeys();
    // A new map name ("Edited Map") typed into Level Properties, OK.
    void AddEditMapName();
    void BuildRecovery();
    void BuildStillView();
    // Waits until the 3D view's timer rests; records `key`=1.
    void AddViewRests(const std::string& key);
    void BuildSecondStroke();
    // A point of the 3D view where it shows no map, into m_OffMap; false when
    // the map fills the view.
    bool FindOffMap();
    void BuildObjects();
    // The placed objects as "id:x,y;..." (positions to a tenth).
    std::string PlacedObjects() const;
    // A point of the 3D view, as fractions of its width and height, on the screen.
    wxPoint ViewPoint(double fx, double fy) const;
    // What a tree shows as an item's tip: its text, or "none".
    static std::string TreeItemTip(wxTreeCtrl& tree, const wxTreeItemId& item);
    void BuildHistory();
    void BuildBatch();
    // The Paint Height tool with the 12-cell brush, the heights noted in
    // m_HeightsBefore, a stroke across the 3D view's middle.
    void AddRaiseStroke();
    // The tool chosen from the menu and the 12-cell brush of its palette
    // (its width recorded as "brush_width").
    void AddBrushTool(int command, const std::string& label);
    // Ctrl+Z with the 3D view ready, until there is a step to redo.
    void AddUndoByKey();
    // Points at the 3D view and waits until it is ready for the buttons.
    void AddPointAtView();
    // With the 3D view ready: the frame's picture into m_Before (labelled
    // `picture`), then the Up key held until the camera moved and released
    // once the view has drawn it there.
    void AddCameraMoveByKey(const std::string& picture);
    // With the 3D view ready, holds the key (and the modifiers) down until
    // `reached`, then lets it go and waits until the view has seen it go up
    // (`dik`, the view's code of the key) and has drawn where the camera
    // went.  The view's picture and the camera's eye as they were when the
    // key went down are in m_ViewBefore and m_EyeBefore.
    void AddHoldKeyUntil(const std::string& what, int keyCode, int modifiers, uint8_t dik,
                         std::function<bool()> reached);
    // Presses the left button in the 3D view, drags through the points
    // (offsets from the view's point (fx, fy), where the cursor is: the
    // view's middle after AddPointAtView), releases it, and waits for the
    // stroke's step in the history.
    void AddStroke(const std::vector<wxPoint>& offsets, double fx = 0.5, double fy = 0.5);
    // A short stroke across the view's middle.
    void AddStroke();
    // WedTestScenarioLevel.cpp: what every saved level needs, made through
    // the windows; the water gather points by a lake painted first unless the
    // map has one.
    void AddMakePlayable(bool paintLake = true);
    // The camera moved away once, until it is far enough from the map's
    // middle that the near half of the map fills the lower half of the view
    // (where the points above are).
    void AddZoomOut();
    bool m_bZoomedOut = false;
    void BuildLevel();
    void BuildKeys();
    // A key pressed with the mouse over the 3D view until the tool is chosen.
    void AddToolByKey(int keyCode, int modifiers, int command, const std::string& label);
    // A click on the control of the current form, until `done`.
    void AddClickFormControl(int id, const std::string& label, std::function<bool()> done);
    // A tag point of the kind placed by a click at the point of the view.
    void AddPlaceTag(int radioId, int32_t kind, double fx, double fy);
    // A stroke of the left button across the view around the point: the
    // cursor from beside it, the button down, four drags, the stroke's step.
    void AddStrokeAt(double fx, double fy);
    // Moves the cursor to the point (fx, fy) of the view moved by `offset`
    // pixels, until the view's input tick has read it there.
    void AddMoveInView(const std::string& what, double fx, double fy, const wxPoint& offset = wxPoint());
    // With the left or middle button down: the cursor to point(1), ...,
    // point(count), each move read by the view's input tick.
    void AddDragThrough(const std::string& what, int count, std::function<wxPoint(int)> point);
    // Shift pressed (or let go), until the view's keys show it.
    void AddShift(bool down, const std::string& what);
    // Clicks the signpost in the Objects form's tree (its category opened),
    // until it is the chosen type; `look` sees the tree, the row and the
    // names of the categories before "Objects" first.
    void AddClickSignpost(
        std::function<void(wxTreeCtrl&, const wxTreeItemId&, const std::string&)> look = nullptr);
    // Points beside (fx, fy) of the view, onto it, and presses the left
    // button there: the press that begins a drag of what stands there.
    void AddPressOnViewPoint(double fx, double fy);
    // With the 3D view ready, notes where the history stands and presses
    // the left button, until the view's input tick has read it down.
    void AddPressLeft(const std::string& what);
    // Releases the left button and waits until the view has let the mouse
    // go (and, with `endsAStep`, the stroke has added a step to the history).
    void AddReleaseLeft(const std::string& what, bool endsAStep);
    // Releases the left button and waits until the stroke has ended with a
    // new step in the history.
    void AddReleaseEndingAStep();
    // AddStrokeAt, then waits until `count` (of what the stroke makes) has
    // grown.
    void AddStrokeMaking(const std::string& what, double fx, double fy, std::function<size_t()> count);
    // The tag points (start, spawn with its creature, water, defensive) as
    // "kind name@x,y;...", the rice as "plants:cell,cell,..." and every light
    // as "type name@x,y,z;...".
    std::string PlacedMarkers() const;
    std::string PlantedRice() const;
    std::string PlacedLights() const;
    // A new light made as a designer makes it: the light form active, I.
    void AddNewLightByKey();
    void AddSaveAsByMenu(const std::string& level);
    // Clicks the row (-1: the last row), then waits until `done`.
    void AddClickHistoryRow(int row, std::function<bool()> done);
    CHistoryDlg* HistoryWindow() const;
    // WedTestScenarioPoints.cpp: the point tools' forms and dialogs.
    void BuildLights();
    void BuildPaintTextures();
    // The first swatch of the texture form shown whose type's key `which`
    // takes, or null.
    CTextureSwatch* Swatch(const std::function<bool(uint8_t)>& which) const;
    // Clicks that swatch once it is there, then waits until `done`.
    void AddClickSwatch(const std::string& what, std::function<bool(uint8_t)> which,
                        std::function<bool()> done);
    // Each terrain type's vertex count, as "D=…;G=…".
    std::string TileTypeCounts() const;
    void BuildPointForms();
    // WedTestScenarioMarkers.cpp: the point tools in the 3D view.
    void BuildPoints();
    void BuildStartPointDrag();
    // Clicks the point of the 3D view, coming from beside it so the tool sees
    // the cursor move there, then waits until `done`.
    void AddClickInView(double fx, double fy, std::function<bool()> done);
    void AddChooseToolMode(int command, uint32_t mode, const std::string& label);
    // The sound points, waypoints, defensive objectives, camera points and
    // point lights as "kind name@x,y;..." (positions to a tenth).
    std::string PlacedPoints() const;
    // WedTestScenarioForest.cpp: the forest tool.
    void BuildForest();
    // The trees as "cell:x,y;..." (positions to a tenth), cell by cell.
    std::string PlantedTrees() const;
    // Paints a lake and saves the level.
    void BuildLakes();
    void AddRecordLakes(const std::string& prefix);
    // The tool chosen by its key (the frame's keys work wherever the
    // keyboard is in it).
    void AddChooseTool(int command, const std::string& label);
    // The tool's key ("F3", "Shift+F2") as a key code and modifiers.
    static bool ToolKey(int command, int& keyCode, int& modifiers);
    // A click chooses the cell's brush (the step waits until the document's
    // brush is that one); a double click opens the Brush Options dialog (the
    // step waits until it holds the keyboard).
    void AddClickPaletteCell(uint32_t cell, bool twice);
    // The terrain's heights, and how many rose since `before`.
    std::vector<float> Heights() const;
    static size_t CountRisen(const std::vector<float>& before, const std::vector<float>& after);
    // The frame's command run (as its menu item runs it) once the frame has
    // the keyboard, then waits until `done`.  Only for the commands the
    // windows offer no way to (Player Settings, Create Random Terrain): every
    // other command goes through the menu bar or its key.
    void AddCommand(const std::string& what, int32_t command, std::function<bool()> done);
    // The command chosen from the frame's menu bar with the keyboard: Alt and
    // the menu's underlined letter open the menu, then the item's letter (or
    // Up and Return for its last item), once the frame has the keyboard;
    // then waits until `done`.
    void AddMenuCommand(const std::string& what, int32_t command, std::function<bool()> done);
    // The keys of AddMenuCommand for the command; false when its item is not
    // reached so.
    bool FindMenuKeys(int32_t command, int& menuKey, int& itemKey) const;
    void AddDialogLook(int32_t command, const std::string& label, int closeKey);
    // The key pressed in the modal dialog once it holds the keyboard, until
    // the frame has the keyboard again.
    void AddCloseDialogByKey(const std::string& label, int closeKey);
    void AddStart();
    void AddNewLevelThroughDialog();
    // The frame up, then a new map through the New Level dialog.
    void AddStartAndNewMap();
    // The level as it stands, its lakes too, recorded under keys that start
    // with `prefix`.
    void AddRecordLevel(const std::string& prefix);
    void AddSaveAs(const std::string& level);
    // Save by its key on a level never saved: Save As into ZOLMARK_TEST_LEVEL,
    // then the saved level is recorded ("saved_").
    void AddSaveByKey();
    void AddScreenshot(const std::string& label);
    // Once the modal dialog holds the keyboard and `look` (false: not the
    // dialog awaited) has recorded it: its picture, then Cancel clicked,
    // until the frame has the keyboard again.
    void AddPictureThenCancel(const std::string& label, const std::string& picture,
                              std::function<bool(wxWindow&)> look);
    // Clicks the button of the modal dialog once it holds the keyboard and
    // the button is enabled, then waits until `done` (null: the frame has
    // the keyboard again).
    void AddClickInDialog(const std::string& what, int buttonId, std::function<bool()> done = nullptr);
    // The entry (-1: the last) of the modal dialog's drop-down list chosen as
    // a person chooses it: a click opens the list, keys pick the entry.
    void AddChooseInDialogList(const std::string& what, int choiceId, int entry);
    // With the frame holding the keyboard, the cursor onto the frame (onto
    // the form with `awayFromView`) and the key pressed, then waits until
    // `done`.
    void AddKeyInFrame(const std::string& what, int keyCode, int modifiers, std::function<bool()> done,
                       bool awayFromView = false);
    // With the 3D view ready, the key pressed, then waits until `done`.
    void AddKeyInView(const std::string& what, int keyCode, int modifiers, std::function<bool()> done);
    // The level recorded under `prefix` and pictured, then the frame closed
    // with No to the save question.
    void AddRecordAndCloseUnsaved(const std::string& prefix, const std::string& picture);
    void AddClose();
    // The frame closed with No to the save question.
    void AddCloseAnsweringNo();
    void AddAnswer(const std::string& answer, int keyCode, int modifiers);
    // WedTestScenarioCommands.cpp: frame commands and the mouse bindings;
    // Help and a damaged level that cannot be opened.
    void BuildCommands();
    void BuildOpenErrors();
    void BuildCommandLineOpenFails();
    // Waits for a message box, records its text under `key` and answers OK.
    void AddAnswerBox(const std::string& key);
    // Selects the text of the modal dialog's field by a double click and
    // types `text` over it.
    void AddTypeInField(const std::string& what, int fieldId, const std::string& text);

    CMainFrame* m_pFrame;
    CWedDocTemplate* m_pTemplate;
    CWedDoc* m_pDoc;
    std::string m_strName;
    std::string m_strOutput;
    std::string m_strLevel; // ZOLMARK_TEST_LEVEL
    std::ofstream m_Log;
    std::vector<Step> m_Steps;
    size_t m_nStep = 0;
    long m_nStepStart = 0;
    int m_nShot = 0;
    wxImage m_Before;
    wxImage m_ViewBefore;
    int32_t m_nCursorXBefore = 0, m_nCursorYBefore = 0;
    Q_Vec3 m_EyeBefore;
    Q_Vec3 m_TargetBefore;
    uint32_t m_nHistoryBefore = 0;
    int32_t m_nTagKindBefore = 0;
    int m_nChoiceBefore = 0;
    std::string m_strFieldBefore;
    const void* m_pStepBefore = nullptr;
    wxPoint m_ShotOrigin;
    std::vector<std::string> m_Boxes;
    std::vector<float> m_HeightsBefore;
    // A point of the 3D view (screen pixels) where the view shows no map.
    wxPoint m_OffMap;
    wxPoint m_DragTo;
    wxPoint m_MoveTarget; // where MoveInView moved the cursor last
    std::vector<float> m_HeightsAfter;
    wxWindow* m_pFormBefore = nullptr;
    wxMenu* m_pOpenMenu = nullptr; // the frame's menu that is open
    wxTimer m_Timer;
    wxUIActionSimulator* m_pSimulator;
};
