#include "DriveListBox.h"

#include "runtime/AccessibleFactory.h"
#include "runtime/HandlerGate.h"
#include "FocusFrame_p.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace controls {

namespace {

// Qt's own drop-down on Linux gives the chosen item as the name and keeps the items of the
// closed list in the tree, as if they were on the screen.
class DriveListAccessible : public QAccessibleWidget
{
public:
    explicit DriveListAccessible(DriveListBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // The desktop's accessibility interface has no place for the shown value but the
        // name, which names the list, so the chosen drive goes to the description.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return isOpen() ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && isOpen() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return isOpen() && child && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = isOpen();
        state.collapsed = !isOpen();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    // Opens or closes the list; neither waits for the user.
    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return QAccessibleWidget::doAction(actionName);
        if (isOpen())
            box()->hidePopup();
        else
            box()->showPopup();
    }

private:
    DriveListBox *box() const { return static_cast<DriveListBox *>(widget()); }
    bool isOpen() const { return box()->view()->isVisible(); }
};

} // namespace

DriveListBox::DriveListBox(runtime::Form *window, runtime::TwipsRect rect,
                           const files::DirectorySource &source)
    : QComboBox(window), m_source(source), m_volumes(source.volumes())
{
    runtime::useAccessible<DriveListBox, DriveListAccessible>();
    setGeometry(runtime::pixelRect(rect));
    setFocusPolicy(Qt::StrongFocus);
    new FocusFrame(this);
    for (const files::Volume &volume : m_volumes)
        addItem(volume.name, volume.rootPath);
    showDriveOf(source.currentFolder());
    // Mouse and keyboard choices alike; a choice of the drive already shown changes nothing.
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::chosen);
    watchMounts();
}

// The kernel marks the process's mount table as changed with an exceptional condition on it
// (POLLPRI), so a notifier on it wakes only when something is mounted or unmounted. Where it
// cannot be opened, the table that lists every mount is watched as a file instead.
void DriveListBox::watchMounts()
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        auto *watcher = new QFileSystemWatcher({QStringLiteral("/etc/mtab")}, this);
        connect(watcher, &QFileSystemWatcher::fileChanged, this, &DriveListBox::refreshVolumes);
        return;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    // Each poll that reports a change also takes it as seen.
    connect(notifier, &QSocketNotifier::activated, this, &DriveListBox::refreshVolumes);
}

void DriveListBox::refreshVolumes()
{
    const QList<files::Volume> volumes = m_source.volumes();
    if (volumes.size() == m_volumes.size()
        && std::equal(volumes.cbegin(), volumes.cend(), m_volumes.cbegin(), [](const auto &a, const auto &b) {
               return a.name == b.name && a.rootPath == b.rootPath;
           }))
        return;
    const QString chosenRoot = m_index >= 0 ? m_volumes[m_index].rootPath : QString();
    int kept = -1;
    for (int i = 0; i < volumes.size(); ++i)
        if (volumes[i].rootPath == chosenRoot)
            kept = i;
    m_volumes = volumes;
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const files::Volume &volume : m_volumes)
            addItem(volume.name, volume.rootPath);
        setCurrentIndex(kept);
    }
    if (kept >= 0) {
        m_index = kept;
        return;
    }
    // The chosen medium went (pulled out): the list goes to the drive of the current folder.
    showDriveOf(m_source.currentFolder());
    if (onChange)
        runtime::runHandler(this, onChange);
}

QString DriveListBox::driveFolder() const
{
    if (m_index < 0)
        return QStringLiteral("/");
    const QString current = m_source.currentFolder();
    if (files::volumeOf(m_volumes, current) == m_index)
        return current;
    return m_volumes[m_index].rootPath;
}

void DriveListBox::showDriveOf(const QString &folder)
{
    m_index = files::volumeOf(m_volumes, folder);
    const QSignalBlocker quiet(this);
    setCurrentIndex(m_index);
    announceDrive();
}

void DriveListBox::announceDrive()
{
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void DriveListBox::chosen(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    announceDrive();
    if (onChange)
        runtime::runHandler(this, onChange);
}

} // namespace controls
