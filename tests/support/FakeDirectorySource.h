#pragma once

// A file system held in memory for the list controls and the player window: folders with
// their subfolders and files, some of them unreadable. The lists read it on worker threads,
// so every change and every listing goes through one lock. A folder can be held: its
// listing waits until it is released, as a slow folder would.

#include "files/DirectorySource.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

class FakeDirectorySource : public files::DirectorySource
{
public:
    explicit FakeDirectorySource(QString currentFolder = QStringLiteral("/"))
        : m_current(std::move(currentFolder))
    {
    }

    QList<files::Volume> volumeList = {{QStringLiteral("/ 系统"), QStringLiteral("/")}};

    void addFolder(const QString &path, const QStringList &subfolders, const QStringList &files)
    {
        const std::lock_guard lock(m_mutex);
        m_subfolders[path] = subfolders;
        m_files[path] = files;
    }
    void setUnreadable(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_unreadable.insert(path);
    }
    void setCurrent(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_current = path;
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_subfolders.clear();
        m_files.clear();
        m_unreadable.clear();
    }

    // Listings of the folder wait until release(); held at most a minute, as a hang guard.
    void hold(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_held.insert(path);
    }
    void release(const QString &path)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held.remove(path);
        }
        m_released.notify_all();
    }
    void releaseAll()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held.clear();
        }
        m_released.notify_all();
    }
    // How many listings of the folder have started.
    int passes(const QString &path) const
    {
        const std::lock_guard lock(m_mutex);
        return m_passes.value(path);
    }

    QList<files::Volume> volumes() const override { return volumeList; }
    QString currentFolder() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_current;
    }
    files::FolderListing list(const QString &folder, const QString &filePattern) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_passes[folder];
        m_released.wait_for(lock, std::chrono::minutes(1), [&] { return !m_held.contains(folder); });
        if (m_unreadable.contains(folder))
            return files::FolderListing::unreadable(EACCES);
        if (!m_subfolders.contains(folder))
            return files::FolderListing::unreadable(ENOENT);
        files::NameListBuilder subfolders, files;
        for (const QString &name : m_subfolders.value(folder))
            subfolders.append(name);
        if (!filePattern.isEmpty()) {
            const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(filePattern),
                                           QRegularExpression::CaseInsensitiveOption);
            for (const QString &name : m_files.value(folder).filter(match))
                files.append(name);
        }
        return files::FolderListing{subfolders.finish(), files.finish(), 0};
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    mutable QMap<QString, int> m_passes;
    QString m_current;
    QMap<QString, QStringList> m_subfolders;
    QMap<QString, QStringList> m_files;
    QSet<QString> m_unreadable;
    QSet<QString> m_held;
};
