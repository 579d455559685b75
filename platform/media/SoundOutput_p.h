#pragma once

#include "Mp3Decoder_p.h"

#include <QByteArray>

struct pa_simple;

namespace media {

struct PulseSimple;

// One playback stream on the session's sound server (PulseAudio, or a server that speaks
// its protocol). Every call blocks, so it lives on the sound thread, used by that thread only.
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
    // moves with it), under the application's name. False when no sound server can be
    // reached.
    bool open(const QByteArray &applicationName, PcmFormat format, double speed);
    bool isOpen() const { return m_stream != nullptr; }
    // Whether the open stream is the one open() would give for these.
    bool accepts(const QByteArray &applicationName, PcmFormat format, double speed) const;
    // Hands samples on, waiting while the buffer is full. False when the server went away.
    bool write(const unsigned char *samples, std::size_t size);
    // Waits until everything handed on has been played.
    void drain();
    // Throws away what has not been played yet; the stream stays open.
    void discard();
    void close();

private:
    const PulseSimple *m_library = nullptr;
    pa_simple *m_stream = nullptr;
    QByteArray m_applicationName;
    PcmFormat m_format;
    double m_speed = 1;
};

} // namespace media
