/*
 * Wraps one conversion stream: Open creates it, Convert may then run repeatedly with a fresh
 * header each time, and Close or the destructor ends it. Open overwrites the handle, so an earlier
 * stream must be closed first. Manager errors are folded into the codes 2, 6 and 7, with a
 * separate list for each step.
 */
#include "Q_AcmStream.h"

namespace {

bool IsRefusal(MMRESULT result)
{
    return result == MMSYSERR_INVALHANDLE || result == MMSYSERR_NOMEM || result == MMSYSERR_INVALFLAG ||
           result == MMSYSERR_INVALPARAM;
}

} // namespace

Q_AcmStream::~Q_AcmStream()
{
    Close();
}

int Q_AcmStream::Open(const WAVEFORMATEX* source, const WAVEFORMATEX* destination)
{
    // Only the pointers are kept, so both formats must outlive any use of the getters.
    m_source = source;
    m_destination = destination;
    // Opened without the asynchronous flag, so acmStreamConvert has finished when it returns and
    // Convert can unprepare its header at once.
    MMRESULT result = acmStreamOpen(&m_stream, nullptr, source, destination, nullptr, 0, 0, 0);
    if (result == MMSYSERR_NOERROR)
        return 0;
    m_stream = nullptr;
    m_source = nullptr;
    m_destination = nullptr;
    if (result == ACMERR_NOTPOSSIBLE)
        return 6;
    if (IsRefusal(result))
        return 7;
    return 2;
}

int Q_AcmStream::Convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t room,
                         uint32_t* produced, int end)
{
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = source;
    header.cbSrcLength = sourceLength;
    header.pbDst = destination;
    header.cbDstLength = room;
    if (produced)
        *produced = 0;
    MMRESULT result = acmStreamPrepareHeader(m_stream, &header, 0);
    if (result != MMSYSERR_NOERROR)
        return IsRefusal(result) ? 7 : 2;
    result = acmStreamConvert(m_stream, &header, end ? 0 : ACM_STREAMCONVERTF_BLOCKALIGN);
    if (produced)
        *produced = header.cbDstLengthUsed;
    if (result == MMSYSERR_NOERROR) {
        result = acmStreamUnprepareHeader(m_stream, &header, 0);
        if (result == MMSYSERR_NOERROR)
            return 0;
        if (result == MMSYSERR_INVALHANDLE || result == MMSYSERR_INVALFLAG || result == MMSYSERR_INVALPARAM ||
            result == ACMERR_BUSY || result == ACMERR_UNPREPARED)
            return 7;
        return 2;
    }
    // The header was not prepared, so there is nothing to undo.
    if (result == ACMERR_UNPREPARED)
        return 7;
    // A failed conversion still has to unprepare its header; the code returned comes from the
    // conversion, not from this call.
    acmStreamUnprepareHeader(m_stream, &header, 0);
    if (result == MMSYSERR_INVALHANDLE || result == MMSYSERR_INVALFLAG || result == MMSYSERR_INVALPARAM ||
        result == ACMERR_NOTPOSSIBLE || result == ACMERR_BUSY)
        return 7;
    return 2;
}

int Q_AcmStream::Close()
{
    if (!m_stream)
        return 0;
    MMRESULT result = acmStreamClose(m_stream, 0);
    if (result == MMSYSERR_NOERROR) {
        m_stream = nullptr;
        m_source = nullptr;
        m_destination = nullptr;
        return 0;
    }
    // The handle is kept on failure, so Close can be called again.
    if (result == MMSYSERR_INVALHANDLE || result == MMSYSERR_INVALFLAG || result == ACMERR_BUSY)
        return 7;
    return 2;
}
