#include "FileTurns_p.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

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
    // When each file was last given up on; for a while after that it counts as not answering
    // even once its stuck call has come back (interrupted, not answered).
    QHash<QString, std::chrono::steady_clock::time_point> givenUpAt;

    static Turns &instance()
    {
        // Never destroyed: a holder may still be waiting in the kernel as the program ends.
        static Turns *turns = new Turns;
        return *turns;
    }

    // Under the lock.
    void giveUp(const QString &path)
    {
        givenUpAt.insert(path, std::chrono::steady_clock::now());
        const auto found = holders.find(path);
        if (found == holders.end())
            return;
        found->givenUp = true;
        pthread_kill(found->thread, kInterruptSignal);
        keepInterrupting(path, found->thread);
    }

    // A signal that comes just before the holder enters its call is lost, and the call then
    // waits for good: the holder is signalled again for a while, until it lets go of its turn.
    void keepInterrupting(const QString &path, pthread_t thread)
    {
        std::thread([this, path, thread] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FileTurn::NoAnswerMs);
            std::unique_lock lock(mutex);
            while (!released.wait_for(lock, std::chrono::milliseconds(100), [&] {
                       const auto found = holders.constFind(path);
                       return found == holders.constEnd() || !found->givenUp || !pthread_equal(found->thread, thread);
                   })
                   && std::chrono::steady_clock::now() < until)
                pthread_kill(thread, kInterruptSignal); // still holding: alive, and still waiting
        }).detach();
    }

    // Under the lock: whether the file was given up on lately. Its holder, if any, is
    // interrupted once more, in case the first signal came just before its call began.
    bool givenUpLately(const QString &path)
    {
        const auto since = givenUpAt.constFind(path);
        if (since == givenUpAt.constEnd())
            return false;
        if (std::chrono::steady_clock::now() - *since >= std::chrono::milliseconds(FileTurn::NoAnswerMs)) {
            givenUpAt.remove(path);
            return false;
        }
        if (const auto found = holders.constFind(path); found != holders.constEnd())
            pthread_kill(found->thread, kInterruptSignal);
        return true;
    }
};

// The turn this thread holds, for the calls made under it that cannot be handed the turn.
thread_local const FileTurn *t_heldTurn = nullptr;

} // namespace

FileTurn::FileTurn(const QString &path, std::function<bool()> cancelled)
    : m_path(path), m_cancelled(std::move(cancelled))
{
    installInterruptHandler();
    Turns &turns = Turns::instance();
    std::unique_lock lock(turns.mutex);
    for (;;) {
        if (const auto held = turns.holders.constFind(path); held != turns.holders.constEnd() && !held->givenUp
            && std::chrono::steady_clock::now() - held->since >= std::chrono::milliseconds(NoAnswerMs))
            turns.giveUp(path);
        const auto found = turns.holders.constFind(path);
        const bool stuck = found != turns.holders.constEnd() && found->givenUp;
        if (turns.givenUpLately(path) || stuck) {
            m_turnedAway = true;
            return;
        }
        if (found == turns.holders.constEnd()) {
            turns.holders.insert(path, {pthread_self(), std::chrono::steady_clock::now()});
            m_granted = true;
            t_heldTurn = this;
            return;
        }
        if (m_cancelled && m_cancelled())
            return;
        turns.released.wait_for(lock, std::chrono::milliseconds(100));
    }
}

FileTurn::~FileTurn()
{
    if (!m_granted)
        return;
    t_heldTurn = nullptr;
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
    turns.giveUp(path);
}

bool FileTurn::stoppedOnThisThread()
{
    const FileTurn *held = t_heldTurn;
    if (held && held->m_cancelled && held->m_cancelled())
        return true;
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
