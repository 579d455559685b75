#include "DirectorySource.h"

#include "MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <limits>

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

unsigned char foldAscii(unsigned char c)
{
    return unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c;
}

// One pass over the folder with readdir: the entry's type comes from the directory itself,
// and only symbolic links (and file systems that do not say) cost a look-up of their
// target. Hidden entries (names starting with a dot) are left out. The names are copied
// into one buffer each for subfolders and files; no name is decoded here.
std::optional<FolderListing> listFolder(const QString &folder, const QByteArray &pattern)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    const int fd = ::dirfd(dir);
    const bool wantFiles = !pattern.isEmpty();
    const bool starSuffix = wantFiles && isStarSuffix(pattern.constData());

    FolderListing listing;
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
        const size_t length = std::strlen(name);
        if (type == DT_DIR)
            listing.subfolders.append(name, length);
        // The pattern is matched without regard to letter case: "*.mp3" also takes "A.MP3".
        else if (type == DT_REG && wantFiles && matches(pattern.constData(), starSuffix, name, length))
            listing.files.append(name, length);
    }
    ::closedir(dir);
    listing.subfolders.sort();
    listing.files.sort();
    return listing;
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

QString NameList::at(qsizetype row) const
{
    const Entry &entry = m_order[size_t(row)];
    return QString::fromLocal8Bit(QByteArrayView(m_bytes.data() + entry.offset, entry.length));
}

QStringList NameList::toStringList() const
{
    QStringList names;
    names.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        names.append(at(row));
    return names;
}

void NameList::append(const char *name, size_t length)
{
    // Offsets are 32 bits: a folder's names never come near 4 GiB.
    if (m_bytes.size() + length > std::numeric_limits<quint32>::max())
        return;
    quint64 key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < length ? foldAscii((unsigned char)name[i]) : 0);
    m_order.push_back({key, quint32(m_bytes.size()), quint32(length)});
    m_bytes.insert(m_bytes.end(), name, name + length);
}

void NameList::append(const QString &name)
{
    const QByteArray bytes = name.toLocal8Bit();
    append(bytes.constData(), size_t(bytes.size()));
}

// The order strcasecmp gives in a UTF-8 locale, then the raw bytes. The key settles most
// pairs with one comparison; names only compare further when their first eight bytes agree.
bool NameList::less(const Entry &a, const Entry &b, const char *bytes)
{
    if (a.key != b.key)
        return a.key < b.key;
    const auto *x = reinterpret_cast<const unsigned char *>(bytes + a.offset);
    const auto *y = reinterpret_cast<const unsigned char *>(bytes + b.offset);
    const quint32 common = std::min(a.length, b.length);
    for (quint32 i = 8; i < common; ++i) {
        const unsigned char fx = foldAscii(x[i]), fy = foldAscii(y[i]);
        if (fx != fy)
            return fx < fy;
    }
    if (a.length != b.length)
        return a.length < b.length;
    return std::memcmp(x, y, a.length) < 0;
}

void NameList::sort()
{
    const char *bytes = m_bytes.data();
    std::sort(m_order.begin(), m_order.end(),
              [bytes](const Entry &a, const Entry &b) { return less(a, b, bytes); });
}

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

std::optional<FolderListing> FileSystemSource::list(const QString &folder,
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
