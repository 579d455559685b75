#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace text {

// File and folder names as the file system holds them (bytes) and as the user reads them.
// The program keeps every path as text; these two turn names into text and text back into
// the very bytes on disk:
//
// - Bytes that are valid UTF-8 read as UTF-8.
// - Other bytes that are valid GB18030 (names made on systems that write code page 936:
//   archives, CDs, FAT and NTFS media mounted without UTF-8) read as GB18030.
// - Anything else reads as UTF-8 where it can, each byte that cannot be read kept as the
//   lone surrogate U+DC00 + byte. No text the user can type looks like that, and it takes
//   the byte back to the disk unchanged.
//
// The text of a GB18030 name cannot tell by itself which bytes it came from, so turning text
// back into bytes looks at the disk: a name whose UTF-8 form is not there but whose GB18030
// form is, is the GB18030 one. So a path the program showed, and the same path typed back by
// hand, both open the file that was shown.

// The text of one name (or of a whole path: '/' is the same byte in every form).
QString decodeFileName(QByteArrayView bytes);
// The text of a path, one name at a time, as the folder and file lists show each name.
QString decodeFilePath(QByteArrayView bytes);

// The bytes of the file or folder the path means, found one name at a time from the root
// (or from the current folder, for a relative path). It looks at the disk, so it may wait
// as long as the file system does: call it off the window's thread. A path that names
// nothing yields its UTF-8 form.
QByteArray encodeFilePath(const QString &path);

} // namespace text
