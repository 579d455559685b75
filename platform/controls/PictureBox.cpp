/*
 * Keeps a picture and, only while the off-screen copy is on, renders it over the background colour
 * into an image the size of the drawing area. The picture, background, border and copy setters
 * each re-render, so colorAt reads their latest values; sizes and points convert between pixels
 * and twips by the scale mode.
 */
#include "PictureBox.h"

#include "runtime/Colors.h"

#include <QPainter>

#include <cmath>

namespace controls {

PictureBox::PictureBox(runtime::Form *window, runtime::TwipsRect rect) : QWidget(window)
{
    setGeometry(runtime::pixelRect(rect));
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    renderDrawingArea();
}

void PictureBox::setBackColor(std::int32_t color)
{
    m_backColor = color;
    renderDrawingArea();
}

void PictureBox::setSunkenBorder(bool on)
{
    // A 100 by 50 widget with the border has a 96 by 46 drawing area.
    m_border = on ? 2 : 0;
    renderDrawingArea();
}

void PictureBox::setOffscreenCopy(bool on)
{
    m_autoRedraw = on;
    renderDrawingArea();
}

QSize PictureBox::drawingArea() const
{
    return QSize(qMax(0, width() - 2 * m_border), qMax(0, height() - 2 * m_border));
}

void PictureBox::renderDrawingArea()
{
    if (!m_autoRedraw) {
        // With no copy, colorAt returns -1 at every point.
        m_offscreen = QImage();
        return;
    }
    m_offscreen = QImage(drawingArea(), QImage::Format_RGB32);
    m_offscreen.fill(runtime::toQColor(m_backColor));
    QPainter p(&m_offscreen);
    // Drawn from the drawing area's top-left corner; a larger picture is clipped at the image's
    // edges.
    p.drawImage(0, 0, m_picture);
}

float PictureBox::drawingWidth() const
{
    const float w = float(drawingArea().width());
    // Under twips the pixel count is multiplied by TwipsPerPixel; any other mode returns pixels.
    return m_scaleMode == runtime::ScaleMode::Twips ? w * runtime::TwipsPerPixel : w;
}

float PictureBox::drawingHeight() const
{
    const float h = float(drawingArea().height());
    return m_scaleMode == runtime::ScaleMode::Twips ? h * runtime::TwipsPerPixel : h;
}

std::int32_t PictureBox::colorAt(float x, float y) const
{
    const float scale = m_scaleMode == runtime::ScaleMode::Twips ? float(runtime::TwipsPerPixel) : 1.0f;
    // The point is divided by the scale and floored to a whole pixel column and row.
    const double px = std::floor(double(x) / scale);
    const double py = std::floor(double(y) / scale);
    if (m_offscreen.isNull() || px < 0 || py < 0 || px >= m_offscreen.width()
        || py >= m_offscreen.height())
        return -1;
    // Format_RGB32 holds one QRgb per pixel, so the scan line reads as an array of them.
    const QRgb rgb = reinterpret_cast<const QRgb *>(m_offscreen.constScanLine(int(py)))[int(px)];
    return runtime::fromQColor(QColor::fromRgb(rgb));
}

} // namespace controls
