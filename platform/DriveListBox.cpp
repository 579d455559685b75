/*
 * Lists the source's volumes in a combo box, each item holding its root path, and keeps the shown
 * index in m_index so that only a real change of drive runs onChange; showDriveOf moves the box
 * silently, and DriveFolder maps the index back to a folder.
 */
#include "DriveListBox.h"

#include "Application.h"

namespace platform {

DriveListBox::DriveListBox(Form *window, TwipsRect rect, const DirectorySource &source)
    : QComboBox(window), m_source(source), m_volumes(source.volumes())
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
    setFocusPolicy(Qt::StrongFocus);
    for (const Volume &volume : m_volumes)
        addItem(volume.name, volume.rootPath);
    showDriveOf(source.currentFolder());
    // Mouse and keyboard choices alike; a choice of the drive already shown changes nothing.
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::chosen);
}

QString DriveListBox::DriveFolder() const
{
    if (m_index < 0)
        return QStringLiteral("/");
    const QString current = m_source.currentFolder();
    // The current folder wins over the volume's root when it lies on this volume.
    if (volumeOf(m_volumes, current) == m_index)
        return current;
    return m_volumes[m_index].rootPath;
}

void DriveListBox::showDriveOf(const QString &folder)
{
    m_index = volumeOf(m_volumes, folder);
    const QSignalBlocker quiet(this);
    setCurrentIndex(m_index);
}

void DriveListBox::chosen(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    if (onChange)
        runHandler(onChange);
}

} // namespace platform
