#pragma once

#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

namespace files {
class FolderReader;
} // namespace files

namespace controls {

// What a row of a window's layout makes.
enum class ControlKind {
    Hotspot,       // a Label without a caption: the live part of a painted button
    KeyHotspot,    // a Hotspot that the keyboard reaches too (Label::setKeyboardReachable)
    Caption,       // a Label that shows its text
    TextPane,      // a MultiLineTextBox
    TextBox,       // a one-line TextBox
    CommandButton, // a CommandButton that shows its text
    PictureHolder, // a PictureBox
    DriveList,     // a DriveListBox
    DirList,       // a DirListBox
    FileList,      // a FileListBox
};

// One control of a window's layout. A window's controls are its rows; one loop builds them
// (buildControls), so the table is all there is to know of where a control sits and in
// which order it is stacked, reached with the Tab key and read by screen readers.
struct ControlRow {
    // The control's name, as the window's class names its member: "Text1", and for a
    // control array the member and the index, "Label1(3)".
    QStringView name;
    ControlKind kind;
    runtime::TwipsRect rect;
    bool shown;
    // The Tab key's order among the controls that can take the focus.
    int tabIndex;
    // Back to front: 0 is the back-most control, on which any other one lies.
    int stacking;
    // The order screen readers read the window in; -1: after those that have one, in
    // stacking order.
    int readingIndex;
    // The name screen readers give the control; a caption or command button shows it too.
    QStringView text;
};

// What the list rows read: the window's folder reader (and the directory source behind it),
// and the pattern of the files the file list shows.
struct ListSources {
    files::FolderReader *reader = nullptr;
    QString filePattern;
};

// Builds the window's controls from its layout, in the order of the rows: each a child of
// the window with the row's name as its object name, its rectangle, its text and its
// visibility; then stacks them, chains them for the Tab key and orders them for screen
// readers as the rows say. The controls come back in the order of the rows.
QList<QWidget *> buildControls(runtime::Form *window, std::span<const ControlRow> layout,
                               const ListSources &lists = {});

// The index of a control array's member ("Label1(3)": 3); -1 for a name without one.
int arrayIndex(QStringView name);

} // namespace controls
