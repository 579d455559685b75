#include "Mp3Decoder.h"

#include <QFile>

#include <mpg123.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace media {

Mp3Decoder::Mp3Decoder()
{
    m_handle = mpg123_new(nullptr, nullptr);
    if (!m_handle)
        return;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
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

int Mp3Decoder::open(const QString &path)
{
    close();
    if (!m_handle)
        return ENOMEM;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return errno;
    if (mpg123_open_fd(m_handle, m_fd) != MPG123_OK) {
        close();
        return EIO;
    }
    return 0;
}

void Mp3Decoder::setVolume(double factor)
{
    if (m_handle)
        mpg123_volume(m_handle, factor);
}

Mp3Decoder::Status Mp3Decoder::read(unsigned char *buffer, std::size_t capacity, std::size_t &size)
{
    size = 0;
    if (m_fd < 0)
        return Status::Error;
    // A freshly opened file says its format here; the handle announces a new format at a
    // read only when it differs from the last file's.
    if (m_format.rate <= 0) {
        int channels = 0, encoding = 0;
        const int result = mpg123_getformat(m_handle, &m_format.rate, &channels, &encoding);
        m_format.channels = channels;
        if (result == MPG123_DONE)
            return Status::End;
        if (result != MPG123_OK || m_format.rate <= 0 || channels <= 0)
            return Status::Error;
    }
    // A read that neither ends nor gives samples is retried a bounded number of times.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int result = mpg123_read(m_handle, buffer, capacity, &size);
        if (result == MPG123_NEW_FORMAT) {
            int channels = 0, encoding = 0;
            mpg123_getformat(m_handle, &m_format.rate, &channels, &encoding);
            m_format.channels = channels;
        }
        if (size > 0)
            return Status::Samples;
        if (result == MPG123_DONE)
            return Status::End;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return Status::Error;
    }
    return Status::Error;
}

bool Mp3Decoder::rewind()
{
    return m_fd >= 0 && mpg123_seek(m_handle, 0, SEEK_SET) >= 0;
}

void Mp3Decoder::close()
{
    if (m_handle)
        mpg123_close(m_handle);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_format = {};
}

} // namespace media
