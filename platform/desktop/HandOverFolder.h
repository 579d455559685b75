#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace desktop {

class PrivateFolder;

// The private folder (mode 0700) for files handed to other programs, such as the theme music
// given to the desktop's MP3 program. It is made on first use, under TMPDIR when that names a
// folder and under /tmp otherwise, and made again when it has vanished (a temp cleaner). It
// goes when this object goes, also when the program ends through the fatal report, a signal or
// an exit of the toolkit's own (see PrivateFolder for what its removal touches).
//
// A program that is handed a file may open it only seconds later, when whoever handed it over
// has long closed its window. Each file handed over is watched (inotify) for being opened; it
// has had its fair chance once it was opened and then left alone for a few seconds (so that a
// type sniffer's quick look does not count as the program's own opening), or once that took
// too long. The program waits for that before it ends.
class HandOverFolder : public QObject
{
    Q_OBJECT
public:
    // How long a file must be left alone after being opened, and how long a program gets at
    // most to open it.
    static constexpr qint64 QuietMs = 3000;
    static constexpr qint64 FairChanceMs = 20000;
    // Milliseconds since some fixed point: the time the waits above are measured in.
    using Clock = std::function<qint64()>;

    explicit HandOverFolder(QObject *parent = nullptr);
    ~HandOverFolder() override;

    // The program's own folder, one for the whole run: a child of the application object,
    // made when first asked for.
    static HandOverFolder &ofApplication();
    // Runs `then` once every file the program's folder handed over has had its fair chance,
    // at once when it handed over none. The program ends through this: its windows are gone
    // by then, so the wait is not seen.
    static void whenApplicationSettled(std::function<void()> then);

    // A fresh, empty folder inside this one for one copy (so copies of the same name never
    // meet), making this folder first if needed; empty, with the reason in *error, when it
    // cannot be made.
    QString newFolder(QString *error);
    // The file (in this folder) is about to be handed to a program: watch for its opening.
    void handedOver(const QString &file);
    // The hand-over of the file failed: no program will open it, so there is nothing to wait for.
    void handOverFailed(const QString &file);
    // Whether the file, or every file handed over, has had its fair chance.
    bool isSettled(const QString &file) const;
    bool isSettled() const;
    // Runs `then` once every file handed over has had its fair chance (at once when so).
    void whenSettled(std::function<void()> then);
    // Measures the waits by `clock` instead of the monotonic clock (set before any hand-over).
    void setClock(Clock clock);

private:
    struct Copy {
        int watch = -1;
        qint64 handedOverAt = 0;
        qint64 lastTouched = 0;
        bool opened = false;
    };

    void makeFolder(QString *error);
    QString path(QString *error);
    void readWatchEvents();
    void reconsider();
    bool isSettled(const Copy &copy) const;
    qint64 settlesAt(const Copy &copy) const;

    std::shared_ptr<PrivateFolder> m_folder; // shared with the application's clean-up
    int m_cleanup = 0;
    int m_inotify = -1;
    QSocketNotifier *m_watchEvents = nullptr;
    QTimer *m_deadline = nullptr;
    Clock m_clock;
    QHash<QString, Copy> m_copies;
    QList<std::function<void()>> m_waiting;
};

} // namespace desktop
