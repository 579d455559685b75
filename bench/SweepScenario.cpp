// sweep: CPU time of the intro reveal (its 15,449 lines and 149 event pumps, unpaced) against
// the same lines drawn with one painter into a plain image.

#include "Scenarios.h"

#include "Measure.h"

#include "app/Program.h"
#include "runtime/Application.h"
#include "assets/AssetCatalog.h"
#include "runtime/Colors.h"
#include "runtime/Pictures.h"
#include "runtime/Timer.h"
#include "intro/frmIntro.h"

#include <QImage>
#include <QPainter>

#include <cstdio>

namespace bench {

namespace {

// Stands in for the guide window; its loading marks the end of the reveal.
class EndMarker : public runtime::FormClass
{
public:
    explicit EndMarker(double &endCpuMs) : m_endCpuMs(endCpuMs) {}

protected:
    runtime::Form *load() override
    {
        m_endCpuMs = cpuMs();
        return new runtime::Form(150, 150);
    }

private:
    double &m_endCpuMs;
};

double timeReveal()
{
    double endCpu = 0;
    app::Program program;
    registry::WindowRegistry &registry = program.registry();
    registry.define(registry::WindowClass::Form1, [&](registry::WindowRegistry &) {
        return std::make_unique<EndMarker>(endCpu);
    });
    registry.show(registry::WindowClass::frmIntro);
    intro::frmIntro &intro = program.intro();
    intro.Timer1->setEnabled(false);
    QCoreApplication::processEvents(); // the window's first paint is not part of the reveal
    const double start = cpuMs();
    intro.Timer1_Timer();
    registry.unload(registry::WindowClass::Form1);
    QCoreApplication::processEvents();
    return endCpu - start;
}

// The reveal's lines, in its order: a ray to every row 0..101 of every column 0..148 in the
// colour of the holder's pixel (white beyond its 148 x 101 drawing area), one erase ray per
// column, then the closing pass over the 102 rows of the column beyond the area.
double timePlainLines(const QImage &picture)
{
    constexpr int kFocusX = 565, kFocusY = 301, kWidth = 148, kHeight = 101;
    QImage holder(kWidth, kHeight, QImage::Format_RGB32);
    holder.fill(Qt::black);
    QPainter(&holder).drawImage(0, 0, picture);

    const double start = cpuMs();
    QImage surface(151, 103, QImage::Format_RGB32);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    const QPointF focus(kFocusX, kFocusY);
    auto line = [&](int x, int y, QRgb rgb) {
        painter.setPen(QPen(QColor::fromRgb(rgb), 0, Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(focus, QPointF(x, y));
    };
    for (int x = 0; x <= kWidth; ++x) {
        for (int y = 0; y <= kHeight; ++y)
            line(x, y, x < kWidth && y < kHeight ? holder.pixel(x, y) : qRgb(255, 255, 255));
        line(x, kHeight, qRgb(0, 0, 0));
    }
    for (int y = 0; y <= kHeight; ++y)
        line(kWidth, y, qRgb(0, 0, 0));
    painter.end();
    return cpuMs() - start;
}

} // namespace

int runSweep(int argc, char **argv)
{
    runtime::Application application(argc, argv);
    application.setFramePaced(false);
    const QImage picture = runtime::decodePicture(assets::bytes(assets::Asset::IntroPicture));
    // One round first, so both sides run with warm caches and lazily built state.
    timeReveal();
    timePlainLines(picture);
    const double reveal = timeReveal();
    const double plain = timePlainLines(picture);
    std::printf("sweep_cpu_ms %.3f\nlines_cpu_ms %.3f\n", reveal, plain);
    return 0;
}

} // namespace bench
