/*
 * Plays 16-bit little-endian PCM through the sound server's simple client library, whose five
 * functions are looked up on each open. Open closes any earlier stream first, then connects one
 * whose rate is the decoded rate times the speed. Accepts lets a caller keep the open stream when
 * the name, format and speed all match. Write, drain and discard do nothing on a closed stream,
 * and close frees it.
 */
#include "SoundOutput_p.h"

#include "runtime/LateLibrary.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

namespace media {

namespace {
// The target length of the server's buffer: at 44100 Hz stereo it is 4410 frames of 4 bytes, 17640
// bytes.
constexpr double kBufferSeconds = 0.1;
}

// The sound server's client library, loaded at the first play rather than at start: with
// what it needs in turn it is seventeen libraries.
struct PulseSimple {
    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_drain) drain = nullptr;
    decltype(&pa_simple_flush) flush = nullptr;
    decltype(&pa_simple_free) free = nullptr;

    static bool resolve(runtime::LateLibrary &library, PulseSimple &f)
    {
        return library.resolve("pa_simple_new", f.open) && library.resolve("pa_simple_write", f.write)
               && library.resolve("pa_simple_drain", f.drain)
               && library.resolve("pa_simple_flush", f.flush)
               && library.resolve("pa_simple_free", f.free);
    }
};

SoundOutput::~SoundOutput()
{
    close();
}

bool SoundOutput::open(const QByteArray &applicationName, PcmFormat format, double speed)
{
    close();
    // Without the library the program has no sound, as without a sound server.
    m_library = runtime::lateFunctions<PulseSimple>("pulse-simple", 0);
    if (!m_library)
        return false;
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = std::uint8_t(std::clamp(format.channels, 1, 2));
    // The speed changes the sample rate rather than the samples: 44100 Hz at speed 1.5 gives
    // 66150. The clamp keeps a zero or huge speed within the rates the server allows.
    spec.rate = std::uint32_t(std::clamp(std::lround(double(format.rate) * speed), 1L, long(PA_RATE_MAX)));
    const std::uint32_t frameBytes = spec.channels * 2u;
    pa_buffer_attr buffer;
    // Minus one leaves an attribute to the server's default, so only tlength sets the buffer's
    // length.
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(spec.rate * kBufferSeconds) * frameBytes;
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    m_stream = m_library->open(nullptr, applicationName.constData(), PA_STREAM_PLAYBACK, nullptr,
                             "音乐", &spec, nullptr, &buffer, nullptr);
    if (!m_stream)
        return false;
    m_applicationName = applicationName;
    m_format = format;
    m_speed = speed;
    return true;
}

bool SoundOutput::accepts(const QByteArray &applicationName, PcmFormat format, double speed) const
{
    return m_stream && applicationName == m_applicationName && format == m_format && speed == m_speed;
}

bool SoundOutput::write(const unsigned char *samples, std::size_t size)
{
    // The library returns 0 from a write that succeeded.
    return m_stream && m_library->write(m_stream, samples, size, nullptr) == 0;
}

void SoundOutput::drain()
{
    if (m_stream)
        m_library->drain(m_stream, nullptr);
}

void SoundOutput::discard()
{
    if (m_stream)
        m_library->flush(m_stream, nullptr);
}

void SoundOutput::close()
{
    if (m_stream)
        m_library->free(m_stream);
    m_stream = nullptr;
    // With the format cleared, accepts keeps failing until the next open succeeds.
    m_format = {};
}

} // namespace media
