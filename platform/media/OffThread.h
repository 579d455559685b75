#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <thread>

namespace media {

// Runs `work` on a thread of its own and hands its result to `done` on the receiver's
// thread, unless the receiver is gone by then. Nothing ever waits for the thread: work that
// hangs (a file on a mount that stopped answering) holds up only itself, even as the program
// ends.
template <typename Result>
void runOffThread(std::function<Result()> work, QObject *receiver,
                  std::function<void(const Result &)> done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    // The watcher brings the result back to the receiver's thread and goes with the receiver.
    auto *watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0)
                             done(watcher->result());
                     });
    watcher->setFuture(promise->future());
    std::thread([promise, work = std::move(work)] {
        promise->start();
        promise->addResult(work());
        promise->finish();
    }).detach();
}

} // namespace media
