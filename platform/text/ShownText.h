#pragma once

#include <QString>
#include <QStringList>

namespace text {

// Text that comes from outside the program (a file's tags) as it is shown in a tooltip, a
// title or the desktop's media controls: one line, and no longer than such a place can
// sensibly show, so that no file can make the window or the bus carry megabytes.
constexpr qsizetype kShownTextCharacters = 200;
constexpr qsizetype kShownTextItems = 16;

// Line breaks and other control characters become spaces; text longer than `maxCharacters`
// is cut (never inside a surrogate pair) and ends in "…".
QString shownText(const QString &text, qsizetype maxCharacters = kShownTextCharacters);
// The first `maxItems` texts, each as shownText makes it.
QStringList shownTexts(const QStringList &texts, qsizetype maxItems = kShownTextItems);

} // namespace text
