#pragma once

#include <QByteArray>

#include <cstddef>

struct mpg123_handle_struct;

namespace media {

// The sound format a decoder hands on: signed 16-bit samples, channels interleaved.
struct PcmFormat {
    long rate = 0;
    int channels = 0;
    bool operator==(const PcmFormat &) const = default;
};

// Decodes one MP3 stream into 16-bit samples. It never touches a file: the stream's bytes
// are fed to it as they are read elsewhere, so decoding never waits on a disk. Whether the
// bytes hold sound shows at the reads. Not thread-bound, but used by one thread at a time.
class Mp3Decoder
{
public:
    enum class Status {
        Samples,  // some samples came
        NeedMore, // everything fed so far is decoded
        Error,    // the stream is not MP3, or is damaged past repair
    };

    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder &) = delete;
    Mp3Decoder &operator=(const Mp3Decoder &) = delete;

    // Starts a new stream (ending the one before); false when the decoder cannot run.
    bool open();
    // The stream's next bytes.
    bool feed(const QByteArray &bytes);
    // Scales every sample (1 is full volume).
    void setVolume(double factor);
    // Decodes up to `capacity` bytes of samples; `size` says how many came. The format may
    // change at any read that returns samples.
    Status read(unsigned char *buffer, std::size_t capacity, std::size_t &size);
    PcmFormat format() const { return m_format; }
    // Ends the stream and drops what was fed and not decoded.
    void close();

private:
    mpg123_handle_struct *m_handle = nullptr;
    bool m_isOpen = false;
    PcmFormat m_format;
};

} // namespace media
