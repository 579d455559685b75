#include "OleContainer.h"

#include "runtime/Application.h"
#include "HandOverFolder.h"
#include "runtime/MessageBoxes.h"
#include "compoundfile/PackagedFile.h"
#include "runtime/RuntimeError.h"
#include "text/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

const QString MessageTitle = QStringLiteral("主题音乐");

// The label names the file; anything that is not a plain file name falls back to a fixed one.
QString fileNameFor(const compoundfile::PackagedFile &file)
{
    const QString label = file.labelText();
    if (label.isEmpty() || label == QLatin1String(".") || label == QLatin1String("..")
        || label.contains(QLatin1Char('/')) || label.contains(QChar(0)))
        return QStringLiteral("package.mp3");
    return label;
}

// Creates the file only if nothing (not even a link) is there yet, readable by the user only.
QString writeNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return text::systemErrorText(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = text::systemErrorText(errno);
            ::close(fd);
            ::unlink(native.constData());
            return why;
        }
        done += n;
    }
    if (::close(fd) != 0)
        return text::systemErrorText(errno);
    return {};
}

} // namespace

OleContainer::OleContainer(QObject *parent)
    : QObject(parent)
    , m_opener(std::make_unique<SystemDesktopOpener>())
    , m_messages([this](const QString &prompt, int style, const QString &title) {
        // The box belongs to the window that holds the container.
        runtime::showMessage(prompt, style, title, qobject_cast<QWidget *>(this->parent()));
    })
{
    if (runtime::Application::current()) {
        m_folder = &HandOverFolder::ofApplication();
    } else {
        m_ownFolder = std::make_unique<HandOverFolder>();
        m_folder = m_ownFolder.get();
    }
}

OleContainer::~OleContainer() = default;

void OleContainer::setObject(const QByteArray &storedObject)
{
    m_object = storedObject;
    m_extractedPath.clear();
}

void OleContainer::setHandOverFolder(HandOverFolder *folder)
{
    m_ownFolder.reset();
    m_folder = folder;
    m_extractedPath.clear();
}

void OleContainer::setDesktopOpener(std::unique_ptr<DesktopOpener> opener) { m_opener = std::move(opener); }

void OleContainer::setMessageSink(MessageSink sink) { m_messages = std::move(sink); }

void OleContainer::DoVerb()
{
    if (!isExtractedFileIntact())
        extract();
    if (m_extractedPath.isEmpty())
        return;
    // Watched before the desktop's program can open it.
    m_folder->handedOver(m_extractedPath);
    QPointer<OleContainer> self(this);
    m_opener->open(m_extractedPath, [self, path = m_extractedPath](DesktopOpener::Failure failure, const QString &detail) {
        // A late answer (xdg-open waits for the program it started) comes after that program
        // had the file: the hand-over worked, whatever the program did then.
        if (!self || self->m_folder->isSettled(path))
            return;
        self->m_folder->handOverFailed(path);
        if (failure == DesktopOpener::Failure::NoProgram)
            self->report(QStringLiteral("系统中没有可以播放 MP3 文件的程序，无法播放主题音乐。请先安装一个音乐播放程序，再点一次“主题音乐欣赏”。"),
                         runtime::MessageInformation);
        else
            self->report(QStringLiteral("无法把主题音乐交给系统的 MP3 播放程序（%1）。").arg(detail), runtime::MessageStop);
    });
}

bool OleContainer::isExtractedFileIntact() const
{
    if (m_extractedPath.isEmpty())
        return false;
    // The very file written, not something put in its place (lstat: a link is not followed).
    struct stat now {};
    return ::lstat(QFile::encodeName(m_extractedPath).constData(), &now) == 0 && S_ISREG(now.st_mode)
        && quint64(now.st_dev) == m_extractedDevice && quint64(now.st_ino) == m_extractedInode;
}

void OleContainer::extract()
{
    m_extractedPath.clear();
    compoundfile::PackagedFile file;
    try {
        file = compoundfile::openPackagedFile(m_object);
    } catch (const compoundfile::FormatError &e) {
        throw runtime::RuntimeError(QStringLiteral("程序包对象已损坏：%1").arg(e.message()));
    }
    QString why;
    const QString folder = m_folder->newFolder(&why);
    if (folder.isEmpty()) {
        report(QStringLiteral("无法建立存放主题音乐的临时文件夹（%1）。").arg(why), runtime::MessageStop);
        return;
    }
    const QString path = QDir(folder).filePath(fileNameFor(file));
    const QString error = writeNewFile(path, file.contents);
    if (!error.isEmpty()) {
        report(QStringLiteral("无法写出主题音乐的临时文件（%1）。").arg(error), runtime::MessageStop);
        return;
    }
    struct stat written {};
    if (::lstat(QFile::encodeName(path).constData(), &written) != 0) {
        report(QStringLiteral("无法写出主题音乐的临时文件（%1）。").arg(text::systemErrorText(errno)), runtime::MessageStop);
        return;
    }
    m_extractedDevice = quint64(written.st_dev);
    m_extractedInode = quint64(written.st_ino);
    m_extractedPath = path;
}

void OleContainer::report(const QString &prompt, int style)
{
    // Shown from the event loop, so the caller's handler has returned first.
    QPointer<OleContainer> self(this);
    QTimer::singleShot(0, this, [self, prompt, style] {
        if (self)
            self->m_messages(prompt, style, MessageTitle);
    });
}

} // namespace desktop
