#pragma once

#include "controls/Label.h"
#include "controls/Layout.h"
#include "runtime/FormClass.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace controls {
class PictureBox;
} // namespace controls

namespace skin {

// Where the last press on a window's background was, in twips from the client origin.
struct PressPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// A window whose whole face is a picture: painted buttons with transparent hotspots over
// them, a pressed copy of the skin for held buttons, and dragging by the background.
class SkinnedWindow : public runtime::FormClass
{
public:
    // Kept by the instance, so it survives unloading and loading again.
    const PressPoint &pressPoint() const { return m_pressPoint; }

    // The hidden holders of the normal and the pressed skin.
    controls::PictureBox *Picture1 = nullptr;
    controls::PictureBox *Picture2 = nullptr;

    // A press on the background, for any button, stores the press point (nearest integer,
    // halves to even).
    void Form_MouseDown(int Button, int Shift, float X, float Y);
    // A move with the left button alone keeps the press point under the pointer: Left
    // first, then Top.
    void Form_MouseMove(int Button, int Shift, float X, float Y);

protected:
    struct Skin {
        int clientWidth;  // twips
        int clientHeight; // twips
        QImage normal;
        QImage pressed;
    };
    // The borderless window with the normal skin as its face and the controls of its layout,
    // among them the never shown holders Picture1 and Picture2 of the two skins; the
    // background's mouse events go to Form_MouseDown and Form_MouseMove.
    runtime::Form *createSkinnedWindow(const Skin &skin, std::span<const controls::ControlRow> layout,
                                       const controls::ListSources &lists = {});

    // One hotspot of the window's array of painted buttons: its press, release and click run
    // the window's handlers with the hotspot's index.
    template <typename Window>
    void wireHotspot(controls::Label *hotspot,
                     void (Window::*mouseDown)(int, int, int, float, float),
                     void (Window::*mouseUp)(int, int, int, float, float),
                     void (Window::*click)(int))
    {
        auto *window = static_cast<Window *>(this);
        const int index = hotspot->index();
        hotspot->onMouseDown = [window, mouseDown, index](const runtime::MouseArgs &a) {
            (window->*mouseDown)(index, a.Button, a.Shift, a.X, a.Y);
        };
        hotspot->onMouseUp = [window, mouseUp, index](const runtime::MouseArgs &a) {
            (window->*mouseUp)(index, a.Button, a.Shift, a.X, a.Y);
        };
        hotspot->onClick = [window, click, index] { (window->*click)(index); };
    }

    // The hotspot's rectangle copied from the pressed or the normal skin onto the window.
    void showPressed(const controls::Label &hotspot);
    void showReleased(const controls::Label &hotspot);

private:
    void paintFrom(const controls::PictureBox &holder, const controls::Label &hotspot);

    PressPoint m_pressPoint;
};

} // namespace skin
