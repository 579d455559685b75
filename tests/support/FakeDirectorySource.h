#pragma once

// A file system held in memory for the list controls and the player window: folders with
// their subfolders and files, some of them unreadable.

#include "DirectorySource.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

class FakeDirectorySource : public platform::DirectorySource
{
public:
    QList<platform::Volume> volumeList = {{QStringLiteral("/ 系统"), QStringLiteral("/")}};
    QString current = QStringLiteral("/");
    QMap<QString, QStringList> subfolderMap;
    QMap<QString, QStringList> fileMap;
    QSet<QString> unreadable;

    void addFolder(const QString &path, const QStringList &subfolders, const QStringList &files)
    {
        subfolderMap[path] = subfolders;
        fileMap[path] = files;
    }

    QList<platform::Volume> volumes() const override { return volumeList; }
    QString currentFolder() const override { return current; }
    std::optional<QStringList> subfolders(const QString &folder) const override
    {
        if (unreadable.contains(folder) || !subfolderMap.contains(folder))
            return std::nullopt;
        return subfolderMap.value(folder);
    }
    std::optional<QStringList> files(const QString &folder, const QString &pattern) const override
    {
        if (unreadable.contains(folder) || !fileMap.contains(folder))
            return std::nullopt;
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
        return fileMap.value(folder).filter(match);
    }
};
