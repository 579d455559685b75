#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>

class QThreadPool;

namespace tasks {

// Starts `job` on a thread of its own, or on the pool's when one is given. Nothing ever waits
// for a thread of its own: work that hangs (a file on a mount that stopped answering) holds up
// only itself, even as the program ends.
void start(std::function<void()> job, QThreadPool *pool = nullptr);

// The program's one way of doing work off the window's thread: runs `work` there (see start)
// and hands its result to `done` on the receiver's thread, unless the receiver is gone by then.
template <typename Result>
void runOffThread(std::function<Result()> work, QObject *receiver,
                  std::function<void(const Result &)> done, QThreadPool *pool = nullptr)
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
    start(
            [promise, work = std::move(work)] {
                promise->start();
                promise->addResult(work());
                promise->finish();
            },
            pool);
}

} // namespace tasks
