#include "FileTurns_p.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include <pthread.h>

namespace media {

namespace {

// The signal that interrupts a blocking call. SIGURG is ignored by default, so one that comes
// from elsewhere, or before the handler is in place, does nothing.
constexpr int kInterruptSignal = SIGURG;

void installInterruptHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = [](int) {}; // only there to make the call come back
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;            // no SA_RESTART: the call returns EINTR
        sigaction(kInterruptSignal, &action, nullptr);
    });
}

struct Holder {
    pthread_t thread;
    std::chrono::steady_clock::time_point since;
    bool givenUp = false;
};

struct Turns {
    std::mutex mutex;
    std::condition_variable released;
    QHash<QString, Holder> holders;

    static Turns &instance()
    {
        // Never destroyed: a holder may still be waiting in the kernel as the program ends.
        static Turns *turns = new Turns;
        return *turns;
    }

    // Under the lock.
    void giveUp(Holder &holder)
    {
        holder.givenUp = true;
        pthread_kill(holder.thread, kInterruptSignal);
    }
};

} // namespace

FileTurn::FileTurn(const QString &path, std::function<bool()> cancelled) : m_path(path)
{
    installInterruptHandler();
    Turns &turns = Turns::instance();
    std::unique_lock lock(turns.mutex);
    for (;;) {
        const auto found = turns.holders.find(path);
        if (found == turns.holders.end()) {
            turns.holders.insert(path, {pthread_self(), std::chrono::steady_clock::now()});
            m_granted = true;
            return;
        }
        if (!found->givenUp
            && std::chrono::steady_clock::now() - found->since >= std::chrono::milliseconds(NoAnswerMs))
            turns.giveUp(*found);
        if (found->givenUp) {
            // Once more, in case the first signal came just before the call began.
            pthread_kill(found->thread, kInterruptSignal);
            m_turnedAway = true;
            return;
        }
        if (cancelled && cancelled())
            return;
        turns.released.wait_for(lock, std::chrono::milliseconds(100));
    }
}

FileTurn::~FileTurn()
{
    if (!m_granted)
        return;
    Turns &turns = Turns::instance();
    {
        const std::lock_guard lock(turns.mutex);
        turns.holders.remove(m_path);
    }
    turns.released.notify_all();
}

bool FileTurn::notAnswering() const
{
    Turns &turns = Turns::instance();
    const std::lock_guard lock(turns.mutex);
    if (!m_granted)
        return m_turnedAway;
    const auto found = turns.holders.constFind(m_path);
    return found != turns.holders.constEnd() && found->givenUp;
}

void FileTurn::giveUp(const QString &path)
{
    Turns &turns = Turns::instance();
    const std::lock_guard lock(turns.mutex);
    const auto found = turns.holders.find(path);
    if (found != turns.holders.end())
        turns.giveUp(*found);
}

bool FileTurn::givenUpOnThisThread()
{
    Turns &turns = Turns::instance();
    const std::lock_guard lock(turns.mutex);
    const pthread_t self = pthread_self();
    return std::any_of(turns.holders.cbegin(), turns.holders.cend(),
                       [self](const Holder &holder) { return holder.givenUp && pthread_equal(holder.thread, self); });
}

void FileTurn::interrupt(unsigned long thread)
{
    installInterruptHandler();
    pthread_kill(pthread_t(thread), kInterruptSignal);
}

} // namespace media
