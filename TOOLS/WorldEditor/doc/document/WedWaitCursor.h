// The wait cursor: shown while the document does long work.  The editor turns
// the cursor; tests count.  Scopes nest: the cursor goes when the outermost ends.
#pragma once

class IWedWaitCursor {
  public:
    virtual ~IWedWaitCursor() = default;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
};

// Shows the wait cursor for its lifetime (nothing with a null cursor).
class CWedWaitScope {
  public:
    explicit CWedWaitScope(IWedWaitCursor* cursor) : m_pCursor(cursor)
    {
        if (m_pCursor)
            m_pCursor->BeginWait();
    }
    ~CWedWaitScope()
    {
        if (m_pCursor)
            m_pCursor->EndWait();
    }
    CWedWaitScope(const CWedWaitScope&) = delete;
    CWedWaitScope& operator=(const CWedWaitScope&) = delete;

  private:
    IWedWaitCursor* m_pCursor;
};
