#pragma once

#include "DirectorySource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace files {

// Lists folders for the lists of one window on the thread pool and hands each listing to the
// list that asked, on the GUI thread. A pass over a folder serves every request for that
// folder that comes while it runs or while its listing is being handed out: the file list
// that the folder list's change handler points at the folder just opened takes that pass's
// files instead of reading the folder again. The worker only reads the folder; it touches no
// list and nothing the lists share.
class FolderReader : public QObject
{
    Q_OBJECT
public:
    // A folder's listing, never null; it says so when the folder cannot be read.
    using Listing = std::shared_ptr<const FolderListing>;
    using Done = std::function<void(const Listing &)>;

    explicit FolderReader(std::shared_ptr<const DirectorySource> source,
                          QObject *parent = nullptr);
    ~FolderReader() override;

    const DirectorySource &source() const { return *m_source; }

    // The window's file list's pattern: the folder list's passes take its files too.
    QString filePattern() const { return m_filePattern; }
    void setFilePattern(const QString &pattern) { m_filePattern = pattern; }

    // Lists the folder's subfolders and its files that match `filePattern` (none when it is
    // empty), then calls `done` with the listing, unless `receiver` is gone by then. A
    // listing already at hand is given before read returns.
    void read(const QString &folder, const QString &filePattern, QObject *receiver, Done done);

    // Waits until every pass of every reader has finished (their results still arrive through
    // the event loop).
    static void waitForAllPasses();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };
    struct Pass {
        QString folder;
        QString filePattern;
        std::vector<Waiter> waiters;
        quint64 number = 0;
    };
    struct HandOut {
        QString folder;
        QString filePattern;
        Listing listing;
    };

    void start(Pass &pass);
    void finished(quint64 number, const Listing &listing);

    std::shared_ptr<const DirectorySource> m_source;
    QString m_filePattern;
    std::list<Pass> m_running;
    quint64 m_passes = 0;
    // Listings being handed out, the innermost last.
    std::vector<const HandOut *> m_handingOut;
};

// One list's requests to the reader, numbered: a listing is handed on only when the list has
// asked for no other folder since, so a folder the user has already left never shows.
class ListingRequests
{
public:
    ListingRequests(FolderReader &reader, QObject *list) : m_reader(reader), m_list(list) {}

    FolderReader &reader() const { return m_reader; }
    void read(const QString &folder, const QString &filePattern, FolderReader::Done done);

private:
    FolderReader &m_reader;
    QObject *m_list;
    quint64 m_last = 0;
};

} // namespace files
