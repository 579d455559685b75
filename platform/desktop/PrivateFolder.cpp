/*
 * Makes a mode-0700 folder with a fresh name and later removes it only through descriptors opened
 * when it was made, addressing it by name relative to the held base folder. make opens the base,
 * runs mkdtemp, opens the result without following a link and records its device and inode;
 * isIntact and remove compare these with what the name names now. empty walks the folder's
 * contents with unlinkat and openat, at most kDeepest levels down.
 */
#include "PrivateFolder.h"

#include "text/SystemErrors.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

// Folders inside folders the program made go no deeper than this; nothing of its own does.
constexpr int kDeepest = 16;

void closeHandle(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The names in a folder held open.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    // closedir closes the descriptor fdopendir took, so listing a duplicate keeps `folder` open;
    // the duplicate shares the read position, hence the rewind.
    const int listing = ::dup(folder); // the listing takes its own handle and closes it
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Removes everything inside a folder held open: links and files are unlinked as they are,
// folders are opened without following a link, emptied and removed.
void empty(int folder, int depth)
{
    for (const std::string &name : namesIn(folder)) {
        // Unlinking is tried first, so files and links go at once; only EISDIR leads to opening
        // the entry as a folder, and below kDeepest levels folders are left where they are.
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR || depth >= kDeepest)
            continue;
        // If the name was swapped for a link meanwhile, this open fails and the entry is skipped.
        const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        empty(inner, depth + 1);
        ::close(inner);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

std::unique_ptr<PrivateFolder> PrivateFolder::make(const QString &base, const QString &prefix, QString *error)
{
    const auto fail = [error](int cause) {
        if (error)
            *error = text::systemErrorText(cause);
        return nullptr;
    };
    std::unique_ptr<PrivateFolder> made(new PrivateFolder);
    // The base is held open so later calls find the folder's name in this very base folder even if
    // its path changes.
    made->m_base = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made->m_base < 0)
        return fail(errno);
    QByteArray path = QFile::encodeName(base + QLatin1Char('/') + prefix) + "XXXXXX";
    if (!::mkdtemp(path.data())) // mode 0700
        return fail(errno);
    made->m_path = QFile::decodeName(path);
    made->m_name = path.mid(path.lastIndexOf('/') + 1).toStdString();
    // Opened by name in the held base, without following a link, so the identity recorded is that
    // of the folder just made.
    made->m_folder = ::openat(made->m_base, made->m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (made->m_folder < 0 || ::fstat(made->m_folder, &status) != 0) {
        const int cause = errno;
        ::unlinkat(made->m_base, made->m_name.c_str(), AT_REMOVEDIR);
        return fail(cause);
    }
    made->m_device = status.st_dev;
    made->m_inode = status.st_ino;
    return made;
}

PrivateFolder::~PrivateFolder()
{
    closeHandle(m_folder);
    closeHandle(m_base);
}

bool PrivateFolder::isIntact() const
{
    struct stat now {};
    // A link put in the folder's place is looked at itself, not followed, and so never counts as
    // intact.
    return m_base >= 0 && ::fstatat(m_base, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(now.st_mode) && now.st_dev == m_device && now.st_ino == m_inode;
}

void PrivateFolder::remove()
{
    // The handles are closed at the end, so a second call returns here.
    if (m_folder < 0)
        return;
    empty(m_folder, 0);
    struct stat now {};
    if (::fstatat(m_base, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link in its place goes as a link; a different folder under the name stays.
        if (S_ISLNK(now.st_mode))
            ::unlinkat(m_base, m_name.c_str(), 0);
        else if (S_ISDIR(now.st_mode) && now.st_dev == m_device && now.st_ino == m_inode)
            ::unlinkat(m_base, m_name.c_str(), AT_REMOVEDIR);
    }
    closeHandle(m_folder);
    closeHandle(m_base);
}

} // namespace desktop
