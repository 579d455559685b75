#include "SoundOutput_p.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

namespace media {

namespace {
constexpr double kBufferSeconds = 0.1;
}

SoundOutput::~SoundOutput()
{
    close();
}

bool SoundOutput::open(const QByteArray &applicationName, PcmFormat format, double speed)
{
    close();
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = std::uint8_t(std::clamp(format.channels, 1, 2));
    spec.rate = std::uint32_t(std::clamp(std::lround(double(format.rate) * speed), 1L, long(PA_RATE_MAX)));
    const std::uint32_t frameBytes = spec.channels * 2u;
    pa_buffer_attr buffer;
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(spec.rate * kBufferSeconds) * frameBytes;
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    m_stream = pa_simple_new(nullptr, applicationName.constData(), PA_STREAM_PLAYBACK, nullptr,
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
    return m_stream && pa_simple_write(m_stream, samples, size, nullptr) == 0;
}

void SoundOutput::drain()
{
    if (m_stream)
        pa_simple_drain(m_stream, nullptr);
}

void SoundOutput::discard()
{
    if (m_stream)
        pa_simple_flush(m_stream, nullptr);
}

void SoundOutput::close()
{
    if (m_stream)
        pa_simple_free(m_stream);
    m_stream = nullptr;
    m_format = {};
}

} // namespace media
