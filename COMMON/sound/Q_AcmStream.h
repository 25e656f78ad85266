// Q_AcmStream: a conversion stream of the audio compression manager from a
// channel's source format (PCM or MS ADPCM) to the 16-bit PCM of its buffer.
// Results are the sound module's codes.
#pragma once

#include <cstdint>

#include "acm/Acm.h"

class Q_AcmStream {
  public:
    Q_AcmStream() = default;
    ~Q_AcmStream();
    Q_AcmStream(const Q_AcmStream&) = delete;
    Q_AcmStream& operator=(const Q_AcmStream&) = delete;

    // 0; 6 when the conversion is not possible; 7 when the manager refused
    // its parameters or had no memory; 2 for anything else.
    int Open(const WAVEFORMATEX* source, const WAVEFORMATEX* destination);
    // Converts `sourceLength` bytes into at most `room` bytes; the bytes
    // produced go to `produced` whatever the outcome.  Whole source blocks
    // only while `end` is 0; with `end` set the last partial block as well.
    int Convert(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t room,
                uint32_t* produced, int end);
    // 0 when no stream is open; on success the stream is closed.  7 when the
    // manager refused or was busy (the stream stays open), 2 for anything else.
    int Close();

    int IsOpen() const { return m_stream != nullptr; }
    const WAVEFORMATEX* GetSourceFormat() const { return m_source; }
    const WAVEFORMATEX* GetDestinationFormat() const { return m_destination; }

  private:
    const WAVEFORMATEX* m_source = nullptr;
    const WAVEFORMATEX* m_destination = nullptr;
    HACMSTREAM m_stream = nullptr;
};
