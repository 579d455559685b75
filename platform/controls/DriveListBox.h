#pragma once

#include "files/DirectorySource.h"
#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QComboBox>

class QSocketNotifier;

#include <functional>

namespace controls {

// A drop-down list of the places the user can browse (the root, the home folder, mounted
// media). It starts at the drive that holds the process's current folder, and follows media
// being mounted and unmounted (a USB stick put in or pulled).
//
// Screen readers see a drop-down named by its accessible name, with the chosen drive as its
// description; its items are in the tree only while the list is open.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    DriveListBox(runtime::Form *window, runtime::TwipsRect rect,
                 const files::DirectorySource &source);

    // The chosen drive, as the list names it.
    QString drive() const { return currentText(); }
    // The folder the chosen drive stands for: the process's current folder when it lies on
    // that drive, otherwise the drive's root.
    QString driveFolder() const;
    // Shows the drive that holds the folder, without a change event.
    void showDriveOf(const QString &folder);

    // The user chose another drive.
    std::function<void()> onChange;

private:
    void chosen(int index);
    void watchMounts();
    // Takes the volumes afresh, keeping the chosen one where it is still there.
    void refreshVolumes();
    // Screen readers learn of the chosen drive from the description.
    void announceDrive();

    const files::DirectorySource &m_source;
    QList<files::Volume> m_volumes;
    int m_index = -1;
};

} // namespace controls
