#include "DocRecorders.h"

void HintRecorder::OnUpdate(IWedView*, WedOrigin origin, WedHint hint)
{
    m_hints.push_back(Hint{origin, hint});
}

std::vector<WedHint> HintRecorder::Codes() const
{
    std::vector<WedHint> codes;
    for (const Hint& hint : m_hints)
        codes.push_back(hint.hint);
    return codes;
}

MessageRecorder::MessageRecorder(CWedDoc& doc) : m_doc(doc), m_previous(doc.GetMessageSink())
{
    m_doc.SetMessageSink(this);
}

MessageRecorder::~MessageRecorder()
{
    m_doc.SetMessageSink(m_previous);
}

WedAnswer MessageRecorder::ShowMessage(const WedMessage& message)
{
    m_messages.push_back(message);
    // Answers are used up first in, first out, one for each box.
    if (m_answers.empty())
        return Wed_DefaultAnswer(message.buttons);
    WedAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const WedMessage& message : m_messages)
        texts.push_back(message.text);
    return texts;
}

std::vector<uint32_t> MessageRecorder::Ids() const
{
    std::vector<uint32_t> ids;
    for (const WedMessage& message : m_messages)
        ids.push_back(message.stringId);
    return ids;
}

FakeViewServices::FakeViewServices(CWedDoc& doc, bool engineStarted)
    : m_doc(doc), m_previous(doc.GetViewServices()), m_bEngineStarted(engineStarted)
{
    m_doc.SetViewServices(this);
}

FakeViewServices::~FakeViewServices()
{
    m_doc.SetViewServices(m_previous);
}

void FakeViewServices::SetCloudHumidity(float humidity)
{
    m_fHumidity = humidity;
    m_calls.push_back("SetCloudHumidity");
}

void FakeViewServices::LookAt(float x, float y)
{
    // std::to_string writes six decimals, so LookAt(1, 2.5) is recorded as "LookAt 1.000000
    // 2.500000".
    m_calls.push_back("LookAt " + std::to_string(x) + " " + std::to_string(y));
}

bool FakeViewServices::GetCameraLookAt(Q_Vec3& eye, Q_Vec3& target) const
{
    // Both outputs are written even when no camera was set; the result alone tells whether they
    // count.
    eye = m_vEye;
    target = m_vTarget;
    return m_bHasCamera;
}

void FakeViewServices::SetCameraLookAt(const Q_Vec3& eye, const Q_Vec3& target)
{
    // Only this path is recorded; a test that places the camera through SetCamera leaves no call
    // behind.
    m_calls.push_back("SetCameraLookAt");
    SetCamera(eye, target);
}

void FakeViewServices::SetCamera(const Q_Vec3& eye, const Q_Vec3& target)
{
    m_bHasCamera = true;
    m_vEye = eye;
    m_vTarget = target;
}

void FakeViewServices::SetCameraTarget(float x, float y, float z)
{
    m_calls.push_back("SetCameraTarget " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
}

WaitCursorCounter::WaitCursorCounter(CWedDoc& doc) : m_doc(doc), m_previous(doc.GetWaitCursor())
{
    m_doc.SetWaitCursor(this);
}

WaitCursorCounter::~WaitCursorCounter()
{
    m_doc.SetWaitCursor(m_previous);
}

void WaitCursorCounter::BeginWait()
{
    // Only the step from depth 0 counts: two nested scopes give one shown cursor.
    if (m_depth++ == 0)
        ++m_shown;
}

namespace {

std::string NameOf(const CHistoryStep* step)
{
    const char* name = step->m_strName.GetAnsi();
    return name ? name : "";
}

} // namespace

HistoryRecord RecordHistory(const CWedDoc& doc)
{
    HistoryRecord record;
    int index = 0;
    for (Q_ListNode<CHistoryStep*>* node = doc.m_History.head; node; node = node->next, ++index) {
        std::string text = NameOf(node->item);
        if (node->item->m_Children.count) {
            text += "[";
            bool first = true;
            for (Q_ListNode<CHistoryStep*>* child = node->item->m_Children.head; child; child = child->next) {
                text += first ? "" : ", ";
                text += NameOf(child->item);
                first = false;
            }
            text += "]";
        }
        record.steps.push_back(text);
        // Matched by list node, not by name, as names may repeat; without a match the index stays
        // -1.
        if (node == doc.m_pCurrentStep)
            record.current = index;
    }
    return record;
}
