#pragma once

#include <QString>
#include <QStringList>

namespace media {

// What an MP3 file says about itself: the title, artists and album of its ID3 tags (version
// 2 at the start, version 1 at the end, version 2 first), and how long it plays.
struct TrackTags {
    QString title;         // empty when the file has none
    QStringList artists;   // likewise
    QString album;         // likewise
    qint64 lengthMicroseconds = -1; // -1 when it cannot be told

    bool operator==(const TrackTags &) const = default;
};

// Reads the tags of the file the path means (see FileNames.h), looking only at its start
// (the version 2 tag's frame headers and the frames it shows, never a picture or padding;
// then the first sound frames) and its last bytes: what it holds stays under a few megabytes
// whatever the tag states. Only a regular file is read (see RegularFile); one that is not,
// that cannot be read or that is not MP3 has empty tags. Text that a tag keeps in no
// declared Unicode form reads as UTF-8 where it is that, otherwise as code page 936, as the
// program's names do. The texts come as the program shows them (see text::shownText): one
// line each, cut to a length a tooltip or a panel can show. It waits as long as the file
// system does: call it off the window's thread.
TrackTags readTrackTags(const QString &path);

} // namespace media
