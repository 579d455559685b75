#pragma once

// Files named by their bytes, for names that are not UTF-8 (which Qt's own file classes read
// as UTF-8 and cannot reach).

#include "QtCodePage936.h"

#include <QByteArray>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// Writes the file at the path's bytes (a test function's check).
inline void writeNamed(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}
