/*
 * Gives a skinned window its face, dragging and button look. createSkinnedWindow builds the window
 * and its controls and sends background presses to the press point. Form_MouseMove then moves the
 * window by that point. showPressed and showReleased repaint one hotspot from the hidden pressed
 * or normal skin holder.
 */
#include "SkinnedWindow.h"

#include "runtime/Conversions.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"

namespace skin {

runtime::Form *SkinnedWindow::createSkinnedWindow(const Skin &skin,
                                                  std::span<const controls::ControlRow> layout,
                                                  const controls::ListSources &lists)
{
    auto *form = new runtime::Form(skin.clientWidth, skin.clientHeight);
    form->setPicture(skin.normal);
    form->onMouseDown = [this](const runtime::MouseArgs &a) {
        Form_MouseDown(a.Button, a.Shift, a.X, a.Y);
    };
    form->onMouseMove = [this](const runtime::MouseArgs &a) {
        Form_MouseMove(a.Button, a.Shift, a.X, a.Y);
    };

    // The layout's controls are built first, so the two holders exist when they are held by name.
    controls::buildControls(form, layout, lists);
    hold(Picture1, form, QStringLiteral("Picture1"));
    hold(Picture2, form, QStringLiteral("Picture2"));
    Picture1->setPicture(skin.normal);
    Picture2->setPicture(skin.pressed);
    return form;
}

void SkinnedWindow::Form_MouseDown(int, int, float X, float Y)
{
    m_pressPoint.X = runtime::toInt32(X);
    m_pressPoint.Y = runtime::toInt32(Y);
}

void SkinnedWindow::Form_MouseMove(int Button, int, float X, float Y)
{
    if (Button != runtime::LeftButton)
        return;
    runtime::Form &form = window();
    // Pressing at X = 300 twips and then moving to X = 450 raises Left by 150, so the pressed
    // point stays under the pointer. The sum is done in double and only then narrowed to float.
    form.setLeft(float(double(form.left()) + double(X) - m_pressPoint.X));
    form.setTop(float(double(form.top()) + double(Y) - m_pressPoint.Y));
}

void SkinnedWindow::showPressed(const controls::Label &hotspot) { paintFrom(*Picture2, hotspot); }
void SkinnedWindow::showReleased(const controls::Label &hotspot) { paintFrom(*Picture1, hotspot); }

void SkinnedWindow::paintFrom(const controls::PictureBox &holder, const controls::Label &hotspot)
{
    const runtime::TwipsRect r = hotspot.twipsRect();
    const float left = float(r.left);
    const float top = float(r.top);
    const float width = float(r.width);
    const float height = float(r.height);
    // Source and destination are the same rectangle, so each skin must be laid out exactly as the
    // window is. Picture2 holds the pressed skin and Picture1 the normal one.
    window().drawPicture(holder.picture(), left, top, width, height, left, top, width, height);
}

} // namespace skin
