#pragma once

#include "PlayFailure.h"

#include <QByteArray>
#include <QString>

namespace media {

// A regular file (after following links) opened for reading, without ever waiting on a
// writer or a device: what the path names is looked at before it is opened, opened without
// blocking, and looked at again once open, since it may have been replaced by a pipe or a
// device in between. Anything that is not a regular file is refused. Opening may still wait
// as long as the file system does: do it off the window's thread.
class RegularFile
{
public:
    // Of the file's own: Missing to NotOpened when it is opened; ReadError and NotAnswering
    // are left to the reader to say.
    using Failure = PlayFailure;

    // Opens the file the path means (see FileNames.h). The path is turned into the bytes on
    // disk here, once: whatever else is said about the file is said of those bytes.
    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // The bytes of the file's absolute path on disk, whether it opened or not.
    const QByteArray &nativePath() const { return m_native; }
    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor (blocking reads), -1 when the file was not opened.
    int descriptor() const { return m_fd; }
    Failure failure() const { return m_failure; }
    // For NotRegularFile the file's type (the S_IFMT bits of its mode), for the other
    // failures the error number.
    int cause() const { return m_cause; }

private:
    void open();
    void fail(Failure failure, int cause);

    QByteArray m_native;
    int m_fd = -1;
    Failure m_failure = Failure::None;
    int m_cause = 0;
};

} // namespace media
