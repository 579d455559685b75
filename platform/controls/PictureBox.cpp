#include "PictureBox.h"

#include "runtime/Colors.h"

#include <QPainter>

#include <cmath>

namespace platform {

PictureBox::PictureBox(Form *window, TwipsRect rect) : QWidget(window)
{
    setGeometry(pixels(rect.Left), pixels(rect.Top), pixels(rect.Width), pixels(rect.Height));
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

void PictureBox::setBorder3D(bool on)
{
    m_border = on ? 2 : 0;
    renderDrawingArea();
}

void PictureBox::setAutoRedraw(bool on)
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
        m_offscreen = QImage();
        return;
    }
    m_offscreen = QImage(drawingArea(), QImage::Format_RGB32);
    m_offscreen.fill(toQColor(m_backColor));
    QPainter p(&m_offscreen);
    p.drawImage(0, 0, m_picture);
}

float PictureBox::ScaleWidth() const
{
    const float w = float(drawingArea().width());
    return m_scaleMode == ScaleMode::Twips ? w * TwipsPerPixel : w;
}

float PictureBox::ScaleHeight() const
{
    const float h = float(drawingArea().height());
    return m_scaleMode == ScaleMode::Twips ? h * TwipsPerPixel : h;
}

std::int32_t PictureBox::Point(float x, float y) const
{
    ++m_pointReads;
    const float scale = m_scaleMode == ScaleMode::Twips ? float(TwipsPerPixel) : 1.0f;
    const double px = std::floor(double(x) / scale);
    const double py = std::floor(double(y) / scale);
    if (m_offscreen.isNull() || px < 0 || py < 0 || px >= m_offscreen.width()
        || py >= m_offscreen.height())
        return -1;
    const QRgb rgb = reinterpret_cast<const QRgb *>(m_offscreen.constScanLine(int(py)))[int(px)];
    return fromQColor(QColor::fromRgb(rgb));
}

} // namespace platform
