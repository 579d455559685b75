#include "TrackTags_p.h"

#include "text/CodePage936.h"
#include "text/ShownText.h"
#include "FileTurns_p.h"
#include "Id3v2Tag_p.h"
#include "RegularFile_p.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

namespace media {

namespace {

// The most of a text frame that is decoded: plenty for a title, an artist or an album.
constexpr size_t kMaxTextBytes = 16 * 1024;

// ID3 text kept in no declared Unicode form: nominally Latin-1, in practice whatever the
// tagging program's system wrote, which for this program's users is code page 936.
QString legacyText(QByteArrayView bytes)
{
    if (std::optional<QString> text = text::decodeUtf8OrCodePage936(bytes))
        return *text;
    return QString::fromLatin1(bytes);
}

// The values of a text, which version 2.4 separates with NULs; padding and empty values
// dropped.
QStringList values(const QString &text)
{
    QStringList values;
    for (const QString &value : text.split(QChar(0))) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            values.append(trimmed);
    }
    return values;
}

// A version 2 text frame as stored: its ID3 encoding byte, then the text.
QStringList version2Values(const QByteArray &field)
{
    if (field.size() < 2)
        return {};
    const auto encoding = static_cast<unsigned char>(field[0]);
    const auto *stored = reinterpret_cast<const unsigned char *>(field.constData() + 1);
    // No more than any place shows (an even count: UTF-16 stays whole).
    const size_t size = std::min<size_t>(size_t(field.size() - 1), kMaxTextBytes);
    if (encoding == 0) // declared Latin-1
        return values(legacyText(QByteArrayView(stored, qsizetype(size))));
    mpg123_string utf8;
    mpg123_init_string(&utf8);
    QStringList result;
    if (mpg123_store_utf8(&utf8, mpg123_enc_from_id3(encoding), stored, size) && utf8.fill > 0)
        result = values(QString::fromUtf8(utf8.p, qsizetype(utf8.fill)));
    mpg123_free_string(&utf8);
    return result;
}

// A version 1 field: fixed width, padded with NULs or spaces.
QString version1Value(const char *field, qsizetype width)
{
    const QByteArrayView bytes(field, width);
    const qsizetype end = bytes.indexOf('\0');
    return legacyText(end < 0 ? bytes : bytes.first(end)).trimmed();
}

void readVersion2(int fd, TrackTags &tags)
{
    const Id3v2Texts texts = readId3v2Texts(fd);
    tags.title = version2Values(texts.title).value(0);
    tags.artists = version2Values(texts.artist);
    tags.album = version2Values(texts.album).value(0);
}

// Version 1 fills in what version 2 left empty.
void readVersion1(mpg123_handle *handle, TrackTags &tags)
{
    mpg123_id3v1 *v1 = nullptr;
    mpg123_id3v2 *v2 = nullptr;
    if (mpg123_id3(handle, &v1, &v2) != MPG123_OK)
        return;
    if (v1 && QByteArrayView(v1->tag, 3) == "TAG") {
        if (tags.title.isEmpty())
            tags.title = version1Value(v1->title, sizeof v1->title);
        if (tags.artists.isEmpty())
            tags.artists = values(version1Value(v1->artist, sizeof v1->artist));
        if (tags.album.isEmpty())
            tags.album = version1Value(v1->album, sizeof v1->album);
    }
}

// The decoder's reads: one that a signal cut short is tried again, unless the file was given
// up on as not answering or its reading is no longer wanted (see FileTurn).
ssize_t readUnlessGivenUp(int fd, void *buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
        if (FileTurn::stoppedOnThisThread()) {
            errno = EIO;
            return -1;
        }
    }
}

struct HandleDeleter {
    void operator()(mpg123_handle *handle) const { mpg123_delete(handle); }
};

// The tags as the file stores them.
TrackTags storedTags(int descriptor)
{
    TrackTags tags;
    const std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, nullptr));
    if (!handle)
        return tags;
    readVersion2(descriptor, tags);
    // The decoder skips the version 2 tag by seeking past it, never holding it: a tag may
    // state a quarter of a gigabyte.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    // The decoder reads the descriptor itself; its owner closes it.
    if (mpg123_replace_reader(handle.get(), readUnlessGivenUp, ::lseek) != MPG123_OK
        || mpg123_open_fd(handle.get(), descriptor) != MPG123_OK)
        return tags;
    // Opening a file it can seek in read the version 1 tag at its end; finding the first
    // frame seeks past the version 2 tag. The length comes from the stream's own header
    // (an Info or Xing frame) or, without one, from the file's size and the first frame.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    const off_t samples = mpg123_length(handle.get());
    if (samples >= 0 && mpg123_getformat(handle.get(), &rate, &channels, &encoding) == MPG123_OK && rate > 0)
        tags.lengthMicroseconds = qint64(samples) * 1000000 / rate;
    readVersion1(handle.get(), tags);
    mpg123_close(handle.get());
    return tags;
}

} // namespace

TrackTags readTrackTags(const QString &path)
{
    // A file that does not answer keeps one thread at most waiting on it (see FileTurn).
    const FileTurn turn(path);
    if (!turn.granted())
        return {};
    const RegularFile file(path);
    return file.isOpen() ? readOpenTrackTags(file.descriptor()) : TrackTags();
}


TrackTags readOpenTrackTags(int descriptor)
{
    TrackTags tags = storedTags(descriptor);
    tags.title = text::shownText(tags.title);
    tags.artists = text::shownTexts(tags.artists);
    tags.album = text::shownText(tags.album);
    return tags;
}

} // namespace media
