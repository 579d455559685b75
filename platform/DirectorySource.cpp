#include "DirectorySource.h"

#include "MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool caseInsensitiveLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

enum class EntryKind { Folder, File };

// A pattern of the form "*.mp3": a star and then plain ASCII characters.
bool isStarSuffix(const char *pattern)
{
    if (pattern[0] != '*' || pattern[1] == '\0')
        return false;
    for (const char *c = pattern + 1; *c; ++c)
        if (*c == '*' || *c == '?' || *c == '[' || *c == '\\' || (unsigned char)*c >= 0x80)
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

// One pass over the folder with readdir: the entry's type comes from the directory itself,
// and only symbolic links (and file systems that do not say) cost a look-up of their
// target. Hidden entries (names starting with a dot) are left out. For 100,000 MP3 files
// among as many others (ext4) this takes about 125 ms against 48 ms for a bare readdir pass:
// the rest is sorting and making 100,000 QStrings; QDirIterator with a name filter and a sort
// on QStrings took about 200 to 300 ms for 100,000 files alone.
std::optional<QStringList> listNames(const QString &folder, EntryKind kind, const char *pattern)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    const int fd = ::dirfd(dir);
    const unsigned char wanted = kind == EntryKind::Folder ? DT_DIR : DT_REG;
    const bool starSuffix = pattern && isStarSuffix(pattern);

    std::vector<std::string> entries;
    while (const dirent *entry = ::readdir(dir)) {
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
        if (type != wanted)
            continue;
        // The pattern is matched without regard to letter case: "*.mp3" also takes "A.MP3".
        const size_t length = std::strlen(name);
        if (pattern && !matches(pattern, starSuffix, name, length))
            continue;
        entries.emplace_back(name, length);
    }
    ::closedir(dir);

    // Sorted on the raw names (ASCII letters without regard to case), which keeps sorting
    // 100,000 names from allocating a key for each.
    std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const std::string &entry : entries)
        names.append(QFile::decodeName(entry.c_str()));
    return names;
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

QString FileSystemSource::currentFolder() const
{
    return QDir::currentPath();
}

std::optional<QStringList> FileSystemSource::subfolders(const QString &folder) const
{
    return listNames(folder, EntryKind::Folder, nullptr);
}

std::optional<QStringList> FileSystemSource::files(const QString &folder,
                                                   const QString &pattern) const
{
    return listNames(folder, EntryKind::File, pattern.toLocal8Bit().constData());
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

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void reportUnreadableFolder(const QWidget *control, const QString &folder)
{
    const QString title = control && control->window() ? control->window()->windowTitle()
                                                      : QString();
    MsgBox(QStringLiteral("无法读取文件夹“%1”。\n它可能已被移除，或者您没有访问它的权限。列表仍停在上一个能读取的文件夹。")
               .arg(QDir::toNativeSeparators(folder)),
           MsgBoxWarning, title);
}

} // namespace platform
