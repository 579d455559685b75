#include "frmIntro.h"

#include "assets/AssetCatalog.h"
#include "controls/Layout.h"
#include "controls/PictureBox.h"
#include "runtime/Conversions.h"
#include "runtime/EventPump.h"
#include "runtime/Pictures.h"
#include "runtime/RuntimeError.h"
#include "runtime/Timer.h"

namespace intro {

namespace {

// The window's client area, in twips.
constexpr int kClientWidth = 2265;  // 151 px
constexpr int kClientHeight = 1545; // 103 px

// The window's one control: the never shown holder of the intro picture, 152 x 105 px, 148 x
// 101 inside its border.
constexpr controls::ControlRow kLayout[] = {
    // name        kind                                 rect (twips)          shown  tab stack read text
    {u"Picture1",  controls::ControlKind::PictureHolder, {0, 0, 2280, 1575},  false,  0,  0,  -1, {}},
};

constexpr int kTimerIntervalMs = 10;
constexpr std::int32_t kBlack = 0;

// What screen readers say of the window: the title card's title, and all it paints.
const QString kAccessibleName = QStringLiteral("墨剑沧澜录");
const QString kPaintedText = QStringLiteral("片头：墨剑沧澜录　江湖指南");

// The focal point every ray starts from, far below and right of the window, in pixels.
constexpr std::int16_t kFocusX = 565;
constexpr std::int16_t kFocusY = 301;

// 16-bit sums with the runtime's overflow check.
std::int16_t add16(std::int16_t a, std::int16_t b)
{
    const int sum = int(a) + int(b);
    if (sum < INT16_MIN || sum > INT16_MAX)
        throw runtime::overflowError();
    return std::int16_t(sum);
}

} // namespace

frmIntro::frmIntro(registry::WindowRegistry &registry) : m_registry(registry) {}

std::span<const controls::ControlRow> frmIntro::layout() { return kLayout; }

runtime::Form *frmIntro::load()
{
    auto *form = new runtime::Form(kClientWidth, kClientHeight);
    form->setCaption(QStringLiteral("Form1"));
    form->setAccessibleName(kAccessibleName);
    form->setAccessibleDescription(kPaintedText);
    form->setIcon(runtime::decodeIcon(assets::bytes(assets::Asset::IntroIcon)));
    form->setBackColor(kBlack);
    form->setStartPosition(runtime::StartPosition::CenterScreen);
    // No onCloseRequest: the intro's only way out is the end of its reveal, so a close request
    // (which would arrive inside the reveal's event pump) is ignored.

    controls::buildControls(form, kLayout);
    hold(Picture1, form, QStringLiteral("Picture1"));
    Picture1->setBackColor(kBlack);
    Picture1->setSunkenBorder(true);
    Picture1->setPicture(runtime::decodePicture(assets::bytes(assets::Asset::IntroPicture)));

    hold(Timer1, new runtime::Timer(form, kTimerIntervalMs));
    Timer1->onTimer = [this] { Timer1_Timer(); };
    return form;
}

void frmIntro::Timer1_Timer()
{
    // The reveal pumps events once per column; a tick delivered meanwhile must not start a
    // second reveal over the state of the first.
    if (m_revealRunning)
        return;
    m_revealRunning = true;
    Timer1->setEnabled(false);

    controls::PictureBox &source = *Picture1;
    const QString eraseColor = runtime::colorToText(window().backColor());
    RevealPicture(source, kFocusX, kFocusY, 0, 0, eraseColor);
    m_revealRunning = false;

    unload();
    m_registry.show(registry::WindowClass::Form1);
}

// The reveal:
//  1. switch the window and the source to pixels, with an off-screen copy of the source;
//  2. for every column 0..W (W inclusive, one beyond the drawing area): pump events once,
//     draw a ray from the focal point to each row 0..height of the column in that pixel's
//     colour, then an erase ray over the column's last ray in the background colour;
//  3. closing pass: erase the rays of the last column, row by row, without pumping.
void frmIntro::RevealPicture(controls::PictureBox &Source, std::int16_t FocusX,
                             std::int16_t FocusY, std::int16_t DestLeft, std::int16_t DestTop,
                             const QString &EraseColor)
{
    runtime::Form &surface = window();
    surface.setScaleMode(runtime::ScaleMode::Pixels);
    Source.setScaleMode(runtime::ScaleMode::Pixels);
    Source.setOffscreenCopy(true);

    const std::int16_t W = runtime::toInt16(Source.drawingWidth());
    for (SweepIndex = 0; SweepIndex <= W;) {
        runtime::pumpEvents();
        const double height = Source.drawingHeight();
        const std::int16_t column = add16(DestLeft, SweepIndex);
        for (SweepRow = 0; SweepRow <= height; SweepRow += 1) {
            const std::int32_t color = Source.colorAt(SweepIndex, float(SweepRow));
            PixelColorText = runtime::colorToText(color);
            surface.drawLine(FocusX, FocusY, column, float(SweepRow + DestTop),
                         runtime::textToColor(PixelColorText));
        }
        surface.drawLine(FocusX, FocusY, column, float(DestTop + double(Source.drawingHeight())),
                     runtime::textToColor(EraseColor));
        SweepIndex = add16(SweepIndex, 1);
    }

    const std::int16_t H = runtime::toInt16(Source.drawingHeight());
    for (SweepIndex = 0; SweepIndex <= H;) {
        surface.drawLine(FocusX, FocusY, float(DestLeft + double(Source.drawingWidth())),
                     add16(DestTop, SweepIndex), runtime::textToColor(EraseColor));
        SweepIndex = add16(SweepIndex, 1);
    }
}

} // namespace intro
