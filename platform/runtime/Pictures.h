#pragma once

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QImage>

namespace runtime {

// Decodes a built-in picture (JPEG or GIF) at its natural size, in a format ready for
// drawing. A picture that does not decode cleanly (a reader error or warning, an image its
// file lists but that cannot be read, a GIF cut short or with damaged codes) raises a
// RuntimeError naming the damage; so do decodeIcon and pointerFromIcon. Decoding belongs on
// the windows' thread.
QImage decodePicture(const QByteArray &bytes);

// An icon file as a window icon; the same bytes give the same icon.
QIcon decodeIcon(const QByteArray &bytes);

// An icon file as a mouse pointer at the system pointer size (32 x 32), hot spot at the
// centre of the image: icon files store no hot spot of their own.
QCursor pointerFromIcon(const QByteArray &bytes);

} // namespace runtime
