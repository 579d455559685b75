#pragma once

#include "Mp3Decoder.h"

#include <QByteArray>
#include <QString>

struct pa_simple;

namespace media {

// One playback stream on the session's sound server (PulseAudio, or a server that speaks
// its protocol). Every call blocks, so it lives on a worker thread, used by that thread only.
// The buffer holds about a tenth of a second, so stopping is heard at once and a busy
// machine still keeps it filled.
class SoundOutput
{
public:
    SoundOutput() = default;
    ~SoundOutput();
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    // Connects a stream for samples of this format, played `speed` times as fast (the pitch
    // moves with it). False when no sound server can be reached; error() says why.
    bool open(const QByteArray &applicationName, const QByteArray &streamName, PcmFormat format,
              double speed);
    bool isOpen() const { return m_stream != nullptr; }
    PcmFormat format() const { return m_format; }
    // Hands samples on, waiting while the buffer is full. False when the server went away.
    bool write(const unsigned char *samples, std::size_t size);
    // Waits until everything handed on has been played.
    void drain();
    // Throws away what has not been played yet and ends the stream.
    void discard();
    QString error() const { return m_error; }

private:
    void close();

    pa_simple *m_stream = nullptr;
    PcmFormat m_format;
    QString m_error;
};

} // namespace media
