#include "Mp3Decoder_p.h"

#include <mpg123.h>

namespace media {

Mp3Decoder::Mp3Decoder()
{
    m_handle = mpg123_new(nullptr, nullptr);
    if (!m_handle)
        return;
    // Tags are read elsewhere: a tag the stream holds is passed over, never parsed.
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    // Every rate the decoder knows, always as 16-bit samples: that is what the sound server
    // is handed.
    const long *rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    mpg123_format_none(m_handle);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

Mp3Decoder::~Mp3Decoder()
{
    close();
    mpg123_delete(m_handle);
}

bool Mp3Decoder::open()
{
    close();
    m_isOpen = m_handle && mpg123_open_feed(m_handle) == MPG123_OK;
    return m_isOpen;
}

bool Mp3Decoder::feed(const QByteArray &bytes)
{
    return m_isOpen
        && mpg123_feed(m_handle, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       std::size_t(bytes.size())) == MPG123_OK;
}

void Mp3Decoder::setVolume(double factor)
{
    if (m_handle)
        mpg123_volume(m_handle, factor);
}

Mp3Decoder::Status Mp3Decoder::read(unsigned char *buffer, std::size_t capacity, std::size_t &size)
{
    size = 0;
    if (!m_isOpen)
        return Status::Error;
    // A read that neither needs more nor gives samples (a new format, a skipped frame) is
    // retried a bounded number of times.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int result = mpg123_read(m_handle, buffer, capacity, &size);
        // The handle announces a format only when it differs from the last stream's.
        if (result == MPG123_NEW_FORMAT || (size > 0 && m_format.rate <= 0)) {
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &m_format.rate, &channels, &encoding);
            m_format.channels = channels;
        }
        if (size > 0)
            return m_format.rate > 0 && m_format.channels > 0 ? Status::Samples : Status::Error;
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            return Status::NeedMore;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return Status::Error;
    }
    return Status::Error;
}

void Mp3Decoder::close()
{
    if (m_handle && m_isOpen)
        mpg123_close(m_handle);
    m_isOpen = false;
    m_format = {};
}

} // namespace media
