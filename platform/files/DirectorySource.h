#pragma once

#include "NameList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>


namespace files {

// A place the drive list offers: a mounted volume, or the home folder, under a name that a
// person recognises ("/ 系统", "主文件夹", a medium's label).
struct Volume {
    QString name;
    QString rootPath; // absolute; ends with "/" only when it is the root itself
};

// What one pass over a folder found.
struct FolderListing {
    NameList subfolders;
    NameList files; // those matching the pattern the pass was given
    int error = 0;  // why the folder could not be read (an errno value); 0 when it was read

    bool isReadable() const { return error == 0; }
    static FolderListing unreadable(int error) { FolderListing listing; listing.error = error; return listing; }
};

// What the drive, folder and file lists read from the file system.
class DirectorySource
{
public:
    virtual ~DirectorySource() = default;

    virtual QList<Volume> volumes() const = 0;
    // The process's current folder.
    virtual QString currentFolder() const = 0;
    // One pass over the folder: its visible subfolders and the visible files whose names
    // match the pattern, letter case ignored (an empty pattern takes no files). A folder that
    // cannot be read gives a listing with the error; an empty listing is a readable, empty
    // folder. Runs on worker threads, several at once.
    virtual FolderListing list(const QString &folder, const QString &filePattern) const = 0;
};

// The real file system, read a folder at a time with getdents64.
class FileSystemSource : public DirectorySource
{
public:
    QList<Volume> volumes() const override;
    QString currentFolder() const override;
    FolderListing list(const QString &folder, const QString &filePattern) const override;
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

// The folder as a clean absolute path: "." and ".." resolved, and above the root is the root
// ("/.." is "/", where QDir::cleanPath keeps "/..").
QString cleanFolderPath(const QString &path);

// A folder given absolute or relative to the base folder, as a clean absolute path. Joined as
// text: a name starting with ':' is a name here, not one of Qt's resource paths.
QString resolveFolder(const QString &base, const QString &folder);

// The folder and a name inside it joined with one "/" between them ("/" + "a" is "/a").
QString joinPath(const QString &folder, const QString &name);

} // namespace files
