#pragma once

#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace controls {

// A picture holder. The windows use it hidden, as the keeper of a picture: the skinned
// windows copy rectangles of its picture, the intro window reads pixels of its drawing area
// (the picture over the background colour, inside the border) from an off-screen copy.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    PictureBox(runtime::Form *window, runtime::TwipsRect rect);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    void setBackColor(std::int32_t color);
    // The sunken three-dimensional border: two pixels on each side.
    void setSunkenBorder(bool on);

    void setScaleMode(runtime::ScaleMode mode) { m_scaleMode = mode; }
    // Keeps an off-screen copy of the drawing area, from which Point reads.
    void setOffscreenCopy(bool on);

    // Size of the drawing area in the current scale unit.
    float drawingWidth() const;
    float drawingHeight() const;
    // Colour 0x00BBGGRR of a point of the drawing area; -1 outside it.
    std::int32_t colorAt(float x, float y) const;

private:
    void renderDrawingArea();
    QSize drawingArea() const;

    QImage m_picture;
    QImage m_offscreen;
    std::int32_t m_backColor = 0;
    int m_border = 0;
    bool m_autoRedraw = false;
    runtime::ScaleMode m_scaleMode = runtime::ScaleMode::Twips;
};

} // namespace controls
