#pragma once

class QLineEdit;

namespace controls {

// Tells screen readers of the box's focus before the box reports its caret, which it does
// while it takes the focus: told of the caret of a box that has no focus yet, Orca says
// nothing of the box the first time Tab lands in it.
void sayFocusFirst(QLineEdit *box);

} // namespace controls
