#pragma once

#include <QFont>
#include <QPalette>

class QApplication;

namespace runtime {

// The program's own look, the same on every desktop. The lists, panes and message boxes sit
// on fixed, light skins, so a desktop's dark colour scheme, its widget style or its choice of
// fonts must not reach them: the Fusion style, one light palette and one Chinese sans-serif
// interface font, whatever the desktop says.
void applyAppearance(QApplication &application);

// Black text on white in panes and lists, light grey window and button faces; every role of
// every colour group is set, so nothing of the desktop's palette shows through.
QPalette lightPalette();

// The default font of every control: a Chinese sans-serif face (the package depends on the
// first), so letters, digits and Chinese come from one face at one size.
QFont interfaceFont();

// The interface font's size in pixels; the skins are drawn in pixels too.
inline constexpr int InterfaceFontPixels = 13;

} // namespace runtime
