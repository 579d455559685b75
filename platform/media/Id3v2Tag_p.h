#pragma once

#include <QByteArray>

namespace media {

// Where the ID3v2 tags at the start of an open file end (their headers, frames, padding and
// footers; some writers put a second tag straight after the first), from each tag's ten-byte
// header alone; 0 when the file starts with no such tag. The end is what the headers state:
// it may lie past the end of the file.
qint64 id3v2TagsEnd(int fd);

// The text frames of an ID3v2 tag that the program shows, each as stored: its ID3 encoding
// byte, then the text. Empty when the tag has no such frame.
struct Id3v2Texts {
    QByteArray title;
    QByteArray artist;
    QByteArray album;
};

// Reads the title, artist and album frames of the tag at the start of an open file, reading
// frame headers and those frames only: padding and every other frame (a picture, say) are
// skipped by their stated sizes, and a text frame over a sane size is skipped too. What the
// reading holds stays under a megabyte whatever the tag states; a size that points past the
// tag or the file ends the reading there.
Id3v2Texts readId3v2Texts(int fd);

} // namespace media
