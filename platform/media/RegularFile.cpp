#include "RegularFile_p.h"

#include "text/FileNames.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

RegularFile::Failure openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return RegularFile::Failure::Missing;
    case EACCES:
    case EPERM: return RegularFile::Failure::NoPermission;
    case EISDIR: return RegularFile::Failure::IsFolder;
    case ENXIO: return RegularFile::Failure::NotRegularFile; // a socket, or a device without a driver
    }
    return RegularFile::Failure::NotOpened;
}

// The bytes of the file the path means, made absolute against the current folder.
QByteArray absoluteFileBytes(const QString &path)
{
    const QByteArray bytes = text::encodeFilePath(path);
    if (bytes.startsWith('/'))
        return bytes;
    QByteArray folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return bytes;
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return folder + (folder.endsWith('/') ? "" : "/") + bytes;
}

} // namespace

RegularFile::RegularFile(const QString &path) : m_native(absoluteFileBytes(path))
{
    open();
}

void RegularFile::open()
{
    const QByteArray &native = m_native;
    // Looked at before it is opened: opening a device can do something by itself (a modem
    // hangs up, a tape rewinds), and opening a socket only fails.
    struct stat status;
    if (::stat(native.constData(), &status) != 0)
        return fail(openFailure(errno), errno);
    if (S_ISDIR(status.st_mode))
        return fail(Failure::IsFolder, EISDIR);
    if (!S_ISREG(status.st_mode))
        return fail(Failure::NotRegularFile, int(status.st_mode & S_IFMT));
    // Without blocking, and looked at again once open: what was looked at may have been
    // replaced by a pipe or a device in between, and opening a pipe waits for a writer.
    m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        return fail(openFailure(errno), errno);
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode))
        return fail(Failure::NotRegularFile, int(status.st_mode & S_IFMT));
    // A regular file's reads wait for the disk, not for a writer.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RegularFile::fail(Failure failure, int cause)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failure = failure;
    m_cause = cause;
}

} // namespace media
