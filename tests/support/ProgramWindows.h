#pragma once

// What the end-to-end tests know of the real program's windows on the screen: their sizes in
// pixels, the titles the window manager sees, and the guide's player button.

#include <QPoint>
#include <QSize>
#include <QString>

namespace programwindows {

constexpr QSize kIntroSize(151, 103);
constexpr QSize kGuideSize(570, 378);
constexpr QSize kPlayerSize(501, 398);
constexpr QPoint kPlayerHotspotInGuide(124, 308);
inline const QString kGuideTitle = QStringLiteral("^Form1$"); // the intro has the same title
inline const QString kPlayerTitle = QStringLiteral("^MP3 音乐播放器$");

} // namespace programwindows
