#pragma once

class QLineEdit;

namespace controls {

// Lets screen readers hear of the box's focus before anything else of it. Given the focus
// from the keyboard, a box selects its text while it takes the focus, and so reports its
// caret before Qt reports the focus: Orca then takes the box as focused without a word, the
// first time Tab (or a shortcut) lands in it.
void sayFocusFirst(QLineEdit *box);

} // namespace controls
