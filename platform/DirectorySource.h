#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace platform {

// A place the drive list offers: a mounted volume, or the home folder, under a name that a
// person recognises ("/ 系统", "主文件夹", a medium's label).
struct Volume {
    QString name;
    QString rootPath; // absolute; ends with "/" only when it is the root itself
};

// What the drive, folder and file lists read from the file system. A listing is empty
// (std::nullopt) when the folder cannot be read; an empty list is a readable, empty folder.
class DirectorySource
{
public:
    virtual ~DirectorySource() = default;

    virtual QList<Volume> volumes() const = 0;
    // The process's current folder.
    virtual QString currentFolder() const = 0;
    // Names of the folder's visible subfolders, sorted without regard to letter case.
    virtual std::optional<QStringList> subfolders(const QString &folder) const = 0;
    // Names of the folder's visible files that match the pattern, letter case ignored,
    // sorted the same way.
    virtual std::optional<QStringList> files(const QString &folder,
                                             const QString &pattern) const = 0;
};

// The real file system, read through QDir.
class FileSystemSource : public DirectorySource
{
public:
    QList<Volume> volumes() const override;
    QString currentFolder() const override;
    std::optional<QStringList> subfolders(const QString &folder) const override;
    std::optional<QStringList> files(const QString &folder, const QString &pattern) const override;
};

// One entry of the mount table, as the volume filter sees it.
struct MountPoint {
    QString rootPath;
    QByteArray fileSystemType;
    QString label;
    bool isReady = true;
};

// The volumes a person would browse, in this order: the root ("/ 系统"), the home folder
// ("主文件夹") and the ready removable media mounted under /media, /run/media or /mnt, named
// by their label (or their mount folder's name when they have none). Pseudo and system
// mounts (proc, sysfs, tmpfs, overlay, ...) are left out.
QList<Volume> browsableVolumes(const QList<MountPoint> &mounts, const QString &homePath);

// The volume that holds the folder: the one with the longest root that contains it; -1 when
// none does.
int volumeOf(const QList<Volume> &volumes, const QString &folder);

// The folder and a name inside it joined with one "/" between them ("/" + "a" is "/a").
QString joinPath(const QString &folder, const QString &name);

// Tells the user that a folder could not be read (modal message in the window's name).
void reportUnreadableFolder(const QWidget *control, const QString &folder);

} // namespace platform
