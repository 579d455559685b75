#include "DirectorySource.h"

#include "MsgBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

bool caseInsensitiveLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// A folder can be listed when it exists and we may both read it and enter it.
bool isListable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QStringList listNames(const QString &folder, const QStringList &nameFilters, QDir::Filters filters)
{
    // The iterator takes each entry's type from the directory itself where the file system
    // says it, so a large folder costs one pass and no per-file look-up.
    QStringList names;
    QDirIterator it(folder, nameFilters, filters | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    std::sort(names.begin(), names.end(), caseInsensitiveLess);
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
    if (!isListable(folder))
        return std::nullopt;
    return listNames(folder, {}, QDir::Dirs);
}

std::optional<QStringList> FileSystemSource::files(const QString &folder,
                                                   const QString &pattern) const
{
    if (!isListable(folder))
        return std::nullopt;
    // Name filters ignore letter case unless told otherwise, so "*.mp3" also lists "A.MP3".
    return listNames(folder, {pattern}, QDir::Files);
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
