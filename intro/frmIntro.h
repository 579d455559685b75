#pragma once

#include "runtime/FormClass.h"
#include "registry/WindowRegistry.h"

#include <cstdint>
#include <span>

namespace controls {
class PictureBox;
struct ControlRow;
} // namespace controls

namespace runtime {
class Timer;
} // namespace runtime

namespace intro {

// The intro window: a small black window whose first timer tick reveals the intro picture
// with a sweep of coloured rays, then hands over to the guide window.
class frmIntro : public runtime::FormClass
{
public:
    explicit frmIntro(registry::WindowRegistry &registry);

    // The window's controls: one row each, as load() builds them.
    static std::span<const controls::ControlRow> layout();

    void Timer1_Timer();

    // The controls of the loaded window; none while it is not loaded.
    controls::PictureBox *Picture1 = nullptr;
    runtime::Timer *Timer1 = nullptr;

    // Sweep state, kept in the window as the reveal expects.
    std::int16_t SweepIndex = 0;
    double SweepRow = 0;
    QString PixelColorText;

protected:
    runtime::Form *load() override;

private:
    void RevealPicture(controls::PictureBox &Source, std::int16_t FocusX, std::int16_t FocusY,
                       std::int16_t DestLeft, std::int16_t DestTop, const QString &EraseColor);

    registry::WindowRegistry &m_registry;
    bool m_revealRunning = false;
};

} // namespace intro
