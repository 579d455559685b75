#include "DirectorySource.h"

#include "text/FileNames.h"
#include "text/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

bool caseInsensitiveLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// A pattern of the form "*.mp3": a star and then plain ASCII characters.
bool isStarSuffix(const char *pattern)
{
    if (pattern[0] != '*' || pattern[1] == '\0')
        return false;
    for (const char *c = pattern + 1; *c; ++c)
        if (*c == '*' || *c == '?' || *c == '[' || *c == '\\' || static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

// Whether the name matches the pattern, letter case ignored. "*.mp3" is answered by comparing
// the name's end: fnmatch folds the case of a name with non-ASCII characters by converting
// all of it to wide characters, which took a quarter of listing 100,000 such names.
bool matches(const char *pattern, bool starSuffix, const char *name, size_t length)
{
    if (!starSuffix)
        return ::fnmatch(pattern, name, FNM_CASEFOLD) == 0;
    const size_t suffix = std::strlen(pattern + 1);
    return length >= suffix && ::strcasecmp(name + length - suffix, pattern + 1) == 0;
}

// One pass over the folder, read with getdents64 straight into a buffer: readdir takes a lock
// and makes a call for every entry, a few milliseconds in 200,000. The entry's type comes from
// the directory itself, and only symbolic links (and file systems that do not say) cost a
// look-up of their target. Hidden entries (names starting with a dot) are left out. No name
// is decoded here, and a large folder's names are sorted while it is still being read.
FolderListing listFolder(const QString &folder, const QByteArray &pattern)
{
    const int fd = ::open(text::encodeFilePath(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FolderListing::unreadable(errno);
    const bool wantFiles = !pattern.isEmpty();
    const bool starSuffix = wantFiles && isStarSuffix(pattern.constData());

    NameListBuilder subfolders, files;
    constexpr size_t kBufferSize = 64 * 1024;
    const auto buffer = std::make_unique<char[]>(kBufferSize);
    // An error part-way ends the pass with what was read, as readdir would.
    for (ssize_t filled; (filled = ::getdents64(fd, buffer.get(), kBufferSize)) > 0;) {
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer.get() + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.')
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat target;
                if (::fstatat(fd, name, &target, 0) != 0)
                    continue;
                type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            const size_t length = std::strlen(name);
            if (type == DT_DIR)
                subfolders.append(name, length);
            // The pattern is matched without regard to letter case: "*.mp3" also takes "A.MP3".
            else if (type == DT_REG && wantFiles
                     && matches(pattern.constData(), starSuffix, name, length))
                files.append(name, length);
        }
    }
    ::close(fd);
    return FolderListing{subfolders.finish(), files.finish(), 0};
}

bool isPseudoFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> pseudo = {
        "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "overlay", "squashfs", "cgroup",
        "cgroup2", "autofs", "securityfs", "debugfs", "tracefs", "pstore", "bpf", "mqueue",
        "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "efivarfs", "ramfs", "nsfs",
        "fuse.portal", "fuse.gvfsd-fuse", "rpc_pipefs",
    };
    return pseudo.contains(type);
}

bool isUnder(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QList<Volume> FileSystemSource::volumes() const
{
    QList<MountPoint> mounts;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes())
        mounts.append({storage.rootPath(), storage.fileSystemType(), storage.name(),
                       storage.isValid() && storage.isReady()});
    return browsableVolumes(mounts, QDir::homePath());
}

// Qt decodes the folder's bytes as UTF-8 and loses those that are not; the program's own
// reading keeps them.
QString FileSystemSource::currentFolder() const
{
    const std::unique_ptr<char, decltype(&std::free)> bytes(::getcwd(nullptr, 0), &std::free);
    return bytes ? text::decodeFileName(bytes.get()) : QDir::currentPath();
}

FolderListing FileSystemSource::list(const QString &folder,
                                                   const QString &filePattern) const
{
    return listFolder(folder, filePattern.toLocal8Bit());
}

QList<Volume> browsableVolumes(const QList<MountPoint> &mounts, const QString &homePath)
{
    QList<Volume> volumes;
    volumes.append({QStringLiteral("/ 系统"), QStringLiteral("/")});
    const QString home = QDir::cleanPath(homePath);
    if (!home.isEmpty() && home != QLatin1String("/"))
        volumes.append({QStringLiteral("主文件夹"), home});

    QList<Volume> media;
    for (const MountPoint &mount : mounts) {
        const QString root = QDir::cleanPath(mount.rootPath);
        const bool removablePlace = root.startsWith(QLatin1String("/media/"))
                                    || root.startsWith(QLatin1String("/run/media/"))
                                    || root.startsWith(QLatin1String("/mnt/"));
        if (!removablePlace || !mount.isReady || isPseudoFileSystem(mount.fileSystemType))
            continue;
        const QString name = mount.label.isEmpty() ? QFileInfo(root).fileName() : mount.label;
        media.append({name, root});
    }
    std::sort(media.begin(), media.end(),
              [](const Volume &a, const Volume &b) { return caseInsensitiveLess(a.name, b.name); });
    volumes.append(media);
    return volumes;
}

int volumeOf(const QList<Volume> &volumes, const QString &folder)
{
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        if (isUnder(folder, volumes[i].rootPath)
            && (best < 0 || volumes[i].rootPath.size() > volumes[best].rootPath.size()))
            best = i;
    }
    return best;
}

QString cleanFolderPath(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

QString resolveFolder(const QString &base, const QString &folder)
{
    return cleanFolderPath(folder.startsWith(QLatin1Char('/')) ? folder : joinPath(base, folder));
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace files
