#pragma once

#include <QString>

#include <cstddef>

struct mpg123_handle_struct;

namespace media {

// The sound format a decoder hands on: signed 16-bit samples, channels interleaved.
struct PcmFormat {
    long rate = 0;
    int channels = 0;
    bool operator==(const PcmFormat &) const = default;
};

// Decodes one MP3 file into 16-bit samples. Opening only opens: whether the file holds
// sound shows at the first read. Not thread-bound, but used by one thread at a time.
class Mp3Decoder
{
public:
    enum class Status { Samples, End, Error };

    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder &) = delete;
    Mp3Decoder &operator=(const Mp3Decoder &) = delete;

    // Opens the file by its name alone (no shell, no program sees it); on failure the
    // result is the error number of opening it.
    int open(const QString &path);
    // Scales every sample (1 is full volume).
    void setVolume(double factor);
    // Reads up to `capacity` bytes of samples; `size` says how many came. The format may
    // change at any read that returns samples.
    Status read(unsigned char *buffer, std::size_t capacity, std::size_t &size);
    PcmFormat format() const { return m_format; }
    // Back to the first sample, to play the file again.
    bool rewind();
    // Lets go of the file (a new open does so too).
    void close();

private:
    mpg123_handle_struct *m_handle = nullptr;
    int m_fd = -1;
    PcmFormat m_format;
};

} // namespace media
