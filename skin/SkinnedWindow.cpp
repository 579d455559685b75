#include "SkinnedWindow.h"

#include "runtime/Conversions.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"

namespace skin {

platform::Form *SkinnedWindow::createSkinnedWindow(const Skin &skin)
{
    auto *form = new platform::Form(skin.clientWidth, skin.clientHeight);
    form->setPicture(skin.normal);
    form->onMouseDown = [this](const platform::MouseArgs &a) {
        Form_MouseDown(a.Button, a.Shift, a.X, a.Y);
    };
    form->onMouseMove = [this](const platform::MouseArgs &a) {
        Form_MouseMove(a.Button, a.Shift, a.X, a.Y);
    };

    Picture1 = new platform::PictureBox(form, skin.picture1);
    Picture1->setPicture(skin.normal);
    Picture1->hide();
    Picture2 = new platform::PictureBox(form, skin.picture2);
    Picture2->setPicture(skin.pressed);
    Picture2->hide();
    return form;
}

void SkinnedWindow::Form_MouseDown(int, int, float X, float Y)
{
    m_pressPoint.X = platform::toInt32(X);
    m_pressPoint.Y = platform::toInt32(Y);
}

void SkinnedWindow::Form_MouseMove(int Button, int, float X, float Y)
{
    if (Button != platform::LeftButton)
        return;
    platform::Form &form = window();
    form.setLeft(float(double(form.Left()) + double(X) - m_pressPoint.X));
    form.setTop(float(double(form.Top()) + double(Y) - m_pressPoint.Y));
}

void SkinnedWindow::showPressed(const platform::Label &hotspot) { paintFrom(*Picture2, hotspot); }
void SkinnedWindow::showReleased(const platform::Label &hotspot) { paintFrom(*Picture1, hotspot); }

void SkinnedWindow::paintFrom(const platform::PictureBox &holder, const platform::Label &hotspot)
{
    const float left = float(hotspot.Left());
    const float top = float(hotspot.Top());
    const float width = float(hotspot.Width());
    const float height = float(hotspot.Height());
    window().PaintPicture(holder.Picture(), left, top, width, height, left, top, width, height);
}

} // namespace skin
