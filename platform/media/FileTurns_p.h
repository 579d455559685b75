#pragma once

#include <QString>

#include <functional>

namespace media {

// Takes turns at the blocking calls (stat, open, read) on one file, so that a file that stops
// answering (a network mount that hangs) keeps at most one thread waiting in the kernel, however
// often it is tried. A thread holds the file's turn for its calls; others wait for it.
//
// A turn held for longer than NoAnswerMs means the file does not answer: it is given up on.
// Its holder is interrupted (a signal whose handler does not restart calls, so a read that
// waits interruptibly, as a FUSE or /proc read does, comes back with EINTR), and for the next
// NoAnswerMs, or as long as that holder stays stuck, everyone else is turned away at once
// instead of waiting behind it. Files are told apart by the path as given.
class FileTurn
{
public:
    // How long a single call may take before the file counts as not answering: longer than a
    // sleeping disk takes to spin up (a few seconds), short enough for a user waiting for sound.
    static constexpr int NoAnswerMs = 6000;

    // Waits for the file's turn. It is not granted when the file does not answer (see
    // notAnswering()) or when `cancelled`, asked every tenth of a second, says so.
    explicit FileTurn(const QString &path, std::function<bool()> cancelled = {});
    ~FileTurn();
    FileTurn(const FileTurn &) = delete;
    FileTurn &operator=(const FileTurn &) = delete;

    bool granted() const { return m_granted; }
    // The file was given up on, before or during this turn: a call that came back with EINTR
    // should not be tried again.
    bool notAnswering() const;

    // Gives up on the file: its holder, if any, is interrupted, and until it comes back no
    // one else gets the file's turn.
    static void giveUp(const QString &path);
    // Whether the calls of a turn this thread holds should stop: the file was given up on, or
    // the holder's work is no longer wanted (`cancelled`). A call that came back with EINTR
    // is then not tried again.
    static bool stoppedOnThisThread();
    // Interrupts the thread's blocking call (see above), as when its work is no longer
    // wanted. The thread must be alive and stay so during the call.
    static void interrupt(unsigned long thread);

private:
    QString m_path;
    std::function<bool()> m_cancelled;
    bool m_granted = false;
    bool m_turnedAway = false;
};

} // namespace media
