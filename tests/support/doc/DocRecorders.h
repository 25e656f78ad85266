// Recorders and fakes of the interfaces the map document talks to the windows
// through.  Tests compare what they recorded with a literal list.
#pragma once

#include "ViewInput.h"
#include "WedDoc.h"

#include <deque>
#include <string>
#include <vector>

// A view that writes down every hint it is told.
class HintRecorder : public IWedView {
  public:
    struct Hint {
        WedOrigin origin;
        WedHint hint;
        bool operator==(const Hint&) const = default;
    };

    explicit HintRecorder(CWedDoc& doc) : m_registration(doc.RegisterView(this)) {}
    void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) override;

    const std::vector<Hint>& Hints() const { return m_hints; }
    // Just the codes, for the common comparison.
    std::vector<WedHint> Codes() const;
    void Clear() { m_hints.clear(); }
    void Unregister() { m_registration.Reset(); }

  private:
    CWedViewRegistration m_registration;
    std::vector<Hint> m_hints;
};

// A message sink that writes down every box and answers from a queue of
// answers (the box's default answer once the queue is empty).  Installs
// itself into the document for its lifetime.
class MessageRecorder : public IWedMessageSink {
  public:
    explicit MessageRecorder(CWedDoc& doc);
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    WedAnswer ShowMessage(const WedMessage& message) override;

    void Answer(WedAnswer answer) { m_answers.push_back(answer); }
    const std::vector<WedMessage>& Messages() const { return m_messages; }
    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const;
    std::vector<uint32_t> Ids() const;
    void Clear() { m_messages.clear(); }

  private:
    CWedDoc& m_doc;
    IWedMessageSink* m_previous;
    std::vector<WedMessage> m_messages;
    std::deque<WedAnswer> m_answers;
};

// The 3D view's services as a test sets them: the engine started or not, and
// every call written down by name.
class FakeViewServices : public IWedViewServices {
  public:
    explicit FakeViewServices(CWedDoc& doc, bool engineStarted = true);
    ~FakeViewServices() override;
    FakeViewServices(const FakeViewServices&) = delete;
    FakeViewServices& operator=(const FakeViewServices&) = delete;

    bool IsEngineStarted() const override { return m_bEngineStarted; }
    void Redraw() override { m_calls.push_back("Redraw"); }
    void ClearWorkLists() override { m_calls.push_back("ClearWorkLists"); }
    void SetCloudHumidity(float humidity) override;
    void ResizeDevice() override { m_calls.push_back("ResizeDevice"); }
    void ResetTiming() override { m_calls.push_back("ResetTiming"); }
    void LookAt(float x, float y) override;
    void SetCameraTarget(float x, float y, float z) override;
    void FitCamera() override { m_calls.push_back("FitCamera"); }
    void HistoryChanged() override { ++m_nHistoryChanges; }
    bool GetCameraLookAt(Q_Vec3& eye, Q_Vec3& target) const override;
    void SetCameraLookAt(const Q_Vec3& eye, const Q_Vec3& target) override;
    void SetTagClickPending() override { m_calls.push_back("SetTagClickPending"); }
    void SetSoundClickPending() override { m_calls.push_back("SetSoundClickPending"); }
    void SetObjectClickPending() override { m_calls.push_back("SetObjectClickPending"); }
    void SetIgnoreButtons() override { m_calls.push_back("SetIgnoreButtons"); }
    void DeselectAllTags() override { m_calls.push_back("DeselectAllTags"); }
    void DeleteSelectedTags() override { m_calls.push_back("DeleteSelectedTags"); }
    void DeleteSelectedSounds() override { m_calls.push_back("DeleteSelectedSounds"); }
    // The camera the view shows; none until set.
    void SetCamera(const Q_Vec3& eye, const Q_Vec3& target);
    const Q_Vec3& Eye() const { return m_vEye; }
    const Q_Vec3& Target() const { return m_vTarget; }

    void SetEngineStarted(bool started) { m_bEngineStarted = started; }
    const std::vector<std::string>& Calls() const { return m_calls; }
    float CloudHumidity() const { return m_fHumidity; }
    // How often the document said its history changed.
    int HistoryChanges() const { return m_nHistoryChanges; }
    void Clear() { m_calls.clear(); }

  private:
    CWedDoc& m_doc;
    IWedViewServices* m_previous;
    bool m_bEngineStarted;
    float m_fHumidity = -1.0f;
    int m_nHistoryChanges = 0;
    std::vector<std::string> m_calls;
    bool m_bHasCamera = false;
    Q_Vec3 m_vEye, m_vTarget;
};

// The input tick's host, doing nothing: the tools under test are driven
// directly.  It reports the tool mode it was given and no pick mode.
class QuietInputHost : public CViewInputHost {
  public:
    explicit QuietInputHost(uint32_t toolMode = 0) : m_nToolMode(toolMode) {}
    Q_Terrain* GetTerrain() override { return nullptr; }
    uint32_t GetToolMode() override { return m_nToolMode; }
    int32_t GetPickMode() override { return VIEW_PICK_NONE; }
    void SetPickMode(int32_t) override {}
    float GetScrollSpeed() override { return 1.0f; }
    void Redraw() override {}
    void SetStatusText(const char*) override {}
    void SendHint(WedHint) override {}
    void ShowTerrainPointInfo(const Q_Vec3&) override {}
    void StampFootprint(const Q_Vec3&) override {}
    void SetPaintColor(uint32_t) override {}
    void RunToolAction(CViewToolAction, const CViewToolTick&) override {}
    void RunToolRelease(uint32_t, const CViewToolTick&) override {}
    void RunObjectTool(const CViewToolTick&) override {}
    void PushPullWithoutHit(int32_t) override {}
    void ReleaseRefresh() override {}
    void RecomputePassability() override {}
    void EndStroke() override {}
    void ClearVertexSelection() override {}
    void DeselectAll(uint32_t) override {}
    void DeleteSelected(uint32_t) override {}

  private:
    uint32_t m_nToolMode;
};

// Counts the wait cursor's scopes; the cursor must be off again afterwards.
class WaitCursorCounter : public IWedWaitCursor {
  public:
    explicit WaitCursorCounter(CWedDoc& doc);
    ~WaitCursorCounter() override;
    void BeginWait() override;
    void EndWait() override { --m_depth; }
    int Shown() const { return m_shown; }
    int Depth() const { return m_depth; }

  private:
    CWedDoc& m_doc;
    IWedWaitCursor* m_previous;
    int m_shown = 0;
    int m_depth = 0;
};

// The history as names: each step's name with its children's names in
// brackets ("Paint Height[Paint Height, Paint Height]"), and where the
// current step is.
struct HistoryRecord {
    std::vector<std::string> steps;
    int current = -1; // index into steps; -1 when the history is empty
};
HistoryRecord RecordHistory(const CWedDoc& doc);
