/*
 * Groups the steps of one tool stroke under its first step, using the document's current step and
 * version to notice when something else has touched the history in between.
 */
#include "WedStroke.h"

#include "CHistoryStep.h"
#include "WedDoc.h"

void CWedStroke::Begin()
{
    m_bRunning = true;
    m_pFirst = nullptr;
    m_nVersion = 0;
    m_nBeginVersion = m_doc.GetVersion();
}

void CWedStroke::AddStep(CHistoryStep* step)
{
    if (!step)
        return;
    // The stroke's step takes the child only while nothing else happened to
    // the history since the stroke's last step.
    const bool asChild =
        m_bRunning && m_pFirst && m_doc.GetCurrentStep() == m_pFirst && m_doc.GetVersion() == m_nVersion;
    m_doc.AddHistoryStep(step, asChild);
    // After such an interruption the new step takes over as the parent for the rest of the stroke.
    if (!asChild && m_bRunning && m_doc.GetCurrentStep() == step)
        m_pFirst = step;
    m_nVersion = m_doc.GetVersion();
}

bool CWedStroke::Apply(CHistoryStep* step)
{
    if (!step)
        return false;
    // The history takes steps already applied, so Redo comes before AddStep.
    if (!step->Redo()) {
        delete step;
        return false;
    }
    AddStep(step);
    return true;
}

bool CWedStroke::End()
{
    const bool changed = m_bRunning && (m_pFirst || m_doc.GetVersion() != m_nBeginVersion);
    m_bRunning = false;
    m_pFirst = nullptr;
    m_nVersion = 0;
    return changed;
}
