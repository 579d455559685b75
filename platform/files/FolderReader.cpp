#include "FolderReader.h"

#include "tasks/OffThread.h"

#include <QThreadPool>

#include <algorithm>

namespace files {

namespace {

// A pass serves a request for its folder that wants no files or the files it takes.
bool serves(const QString &folder, const QString &filePattern, const QString &wantedFolder,
            const QString &wantedPattern)
{
    return folder == wantedFolder && (wantedPattern.isEmpty() || wantedPattern == filePattern);
}

// Listings run on a pool of their own that is never waited for: the application waits for
// its global pool as it ends, and a folder on a mount that does not answer must not keep the
// program from ending. A few threads, so one such folder does not hold up the others.
QThreadPool &listingPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(4);
        return created;
    }();
    return *pool;
}

} // namespace

FolderReader::FolderReader(std::shared_ptr<const DirectorySource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
}

// The watchers go with the reader; a pass still running finishes unheard, keeping the source
// alive until then.
FolderReader::~FolderReader() = default;

void FolderReader::read(const QString &folder, const QString &filePattern, QObject *receiver,
                        Done done)
{
    for (auto it = m_handingOut.rbegin(); it != m_handingOut.rend(); ++it) {
        if (serves((*it)->folder, (*it)->filePattern, folder, filePattern)) {
            done((*it)->listing);
            return;
        }
    }
    for (Pass &pass : m_running) {
        if (serves(pass.folder, pass.filePattern, folder, filePattern)) {
            pass.waiters.push_back({receiver, std::move(done)});
            return;
        }
    }
    Pass &pass = m_running.emplace_back();
    pass.folder = folder;
    pass.filePattern = filePattern;
    pass.waiters.push_back({receiver, std::move(done)});
    start(pass);
}

void FolderReader::waitForAllPasses()
{
    listingPool().waitForDone();
}

void FolderReader::start(Pass &pass)
{
    // The pool's task holds only copies and the source; the result comes back to this thread,
    // unless the reader has gone first.
    pass.number = ++m_passes;
    tasks::runOffThread<Listing>(
            [source = m_source, folder = pass.folder, pattern = pass.filePattern] {
                return std::make_shared<const FolderListing>(source->list(folder, pattern));
            },
            this, [this, number = pass.number](const Listing &listing) { finished(number, listing); },
            &listingPool());
}

void FolderReader::finished(quint64 number, const Listing &listing)
{
    const auto it = std::find_if(m_running.begin(), m_running.end(),
                                 [number](const Pass &pass) { return pass.number == number; });
    if (it == m_running.end())
        return;
    const Pass pass = std::move(*it);
    m_running.erase(it);

    const HandOut handOut{pass.folder, pass.filePattern, listing};
    m_handingOut.push_back(&handOut);
    // A handler may close the window, and the reader with it.
    const QPointer<FolderReader> alive(this);
    for (const Waiter &waiter : pass.waiters) {
        if (waiter.receiver)
            waiter.done(handOut.listing);
        if (!alive)
            return;
    }
    m_handingOut.pop_back();
}

void ListingRequests::read(const QString &folder, const QString &filePattern,
                           FolderReader::Done done)
{
    // Called only while the list, and with it this member, is there.
    const quint64 request = ++m_last;
    m_reader.read(folder, filePattern, m_list,
                  [this, request, done = std::move(done)](const FolderReader::Listing &listing) {
                      if (request == m_last)
                          done(listing);
                  });
}

} // namespace files
