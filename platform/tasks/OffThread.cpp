/*
 * Hands a job to the given pool, else to a detached thread.
 */
#include "OffThread.h"

#include <QThreadPool>

#include <thread>

namespace tasks {

void start(std::function<void()> job, QThreadPool *pool)
{
    if (pool)
        pool->start(std::move(job));
    else
        std::thread(std::move(job)).detach();
}

} // namespace tasks
