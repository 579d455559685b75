#include "Appearance_p.h"

#include <QApplication>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QToolTip>

#include <iterator>

namespace runtime {

namespace {

struct RoleColor {
    QPalette::ColorRole role;
    QRgb active;   // also the inactive group's: a window without the focus looks the same
    QRgb disabled;
};

// Fusion's light colours.
constexpr RoleColor kColors[] = {
    {QPalette::WindowText, 0xFF000000, 0xFFBEBEBE},
    {QPalette::Button, 0xFFEFEFEF, 0xFFEFEFEF},
    {QPalette::Light, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::Midlight, 0xFFCACACA, 0xFFCACACA},
    {QPalette::Dark, 0xFF9F9F9F, 0xFFBEBEBE},
    {QPalette::Mid, 0xFFB8B8B8, 0xFFB8B8B8},
    {QPalette::Text, 0xFF000000, 0xFFBEBEBE},
    {QPalette::BrightText, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::ButtonText, 0xFF000000, 0xFFBEBEBE},
    {QPalette::Base, 0xFFFFFFFF, 0xFFEFEFEF},
    {QPalette::Window, 0xFFEFEFEF, 0xFFEFEFEF},
    {QPalette::Shadow, 0xFF767676, 0xFFB1B1B1},
    {QPalette::Highlight, 0xFF308CC6, 0xFF919191},
    {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::Link, 0xFF0000FF, 0xFF0000FF},
    {QPalette::LinkVisited, 0xFFFF00FF, 0xFFFF00FF},
    {QPalette::AlternateBase, 0xFFF7F7F7, 0xFFF7F7F7},
    {QPalette::NoRole, 0xFF000000, 0xFF000000},
    {QPalette::ToolTipBase, 0xFFFFFFDC, 0xFFFFFFDC},
    {QPalette::ToolTipText, 0xFF000000, 0xFF000000},
    {QPalette::PlaceholderText, 0x80000000, 0x80000000},
};
static_assert(std::size(kColors) == QPalette::NColorRoles, "a colour for every role");

// The package's face first, then faces other machines may have for Simplified Chinese.
const QStringList kFamilies = {
    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
    QStringLiteral("Source Han Sans SC"),  QStringLiteral("WenQuanYi Zen Hei"),
    QStringLiteral("Droid Sans Fallback"),
};

} // namespace

QPalette lightPalette()
{
    QPalette palette;
    for (const RoleColor &color : kColors) {
        palette.setColor(QPalette::Active, color.role, QColor::fromRgba(color.active));
        palette.setColor(QPalette::Inactive, color.role, QColor::fromRgba(color.active));
        palette.setColor(QPalette::Disabled, color.role, QColor::fromRgba(color.disabled));
    }
    return palette;
}

QFont interfaceFont()
{
    QFont font;
    font.setFamilies(kFamilies);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(InterfaceFontPixels);
    return font;
}

void applyAppearance(QApplication &application)
{
    // A desktop's own style may paint with colours of its own rather than the palette's.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    application.setPalette(lightPalette());
    QToolTip::setPalette(lightPalette());
    QApplication::setFont(interfaceFont());
    // No pixmap cache. The style would cache what it paints for a control under a key made
    // of the control's palette, and with a palette of the program's own each new window has
    // a palette copy of its own: every opening of the player added its controls' pictures,
    // 10 MB in all, and Qt 6.4 keeps each key's text for good even once its picture is gone.
    // Painting the few controls afresh costs nothing that shows.
    QPixmapCache::setCacheLimit(0);
}

} // namespace runtime
