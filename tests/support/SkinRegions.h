#pragma once

// Finds what a skin picture paints, from its pixels alone: the lacquered faces of its
// buttons, and the area a painted frame (a panel's gold or bronze outline) encloses.

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace skinregions {

// What a window paints of its own under its controls: its skin as the user sees it.
inline QImage background(QWidget &window)
{
    QImage face(window.size(), QImage::Format_RGB32);
    window.render(&face, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return face;
}

// The deep red of a button's lacquer. Seals, the sun and some lettering are red as well;
// what sets a button apart is its shape and its rim (see buttonFaces).
inline bool isLacquer(QRgb p)
{
    return qRed(p) >= 60 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p);
}

// The gold of a button's rim and of the lines that frame the skins' panels: far redder than
// blue, unlike the paper, the frosted glass and the ink.
inline bool isGold(QRgb p) { return qRed(p) > 120 && qRed(p) - qBlue(p) > 60; }

namespace detail {

// The 4-connected areas of lacquer in a skin: which area each pixel belongs to, and each
// area's bounding box.
struct LacquerAreas {
    int width = 0;
    std::vector<int> owner; // per pixel, row by row: its area's index; -1 off the lacquer
    std::vector<QRect> boxes;

    bool owns(size_t area, int x, int y) const { return owner[size_t(y * width + x)] == int(area); }
};

inline LacquerAreas lacquerAreas(const QImage &skin)
{
    LacquerAreas areas;
    areas.width = skin.width();
    areas.owner.assign(size_t(skin.width()) * size_t(skin.height()), -1);
    const auto at = [&](QPoint p) -> int & { return areas.owner[size_t(p.y() * skin.width() + p.x())]; };
    for (int y = 0; y < skin.height(); ++y) {
        for (int x = 0; x < skin.width(); ++x) {
            if (at({x, y}) >= 0 || !isLacquer(skin.pixel(x, y)))
                continue;
            const int index = int(areas.boxes.size());
            QRect box;
            std::vector<QPoint> pending = {{x, y}};
            at({x, y}) = index;
            while (!pending.empty()) {
                const QPoint p = pending.back();
                pending.pop_back();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    if (skin.rect().contains(q) && at(q) < 0 && isLacquer(skin.pixel(q))) {
                        at(q) = index;
                        pending.push_back(q);
                    }
                }
            }
            areas.boxes.push_back(box);
        }
    }
    return areas;
}

// The share of the pixels on a rectangle's outline that pass a test.
template <typename Test>
double outlineShare(const QImage &skin, const QRect &r, Test test)
{
    int passed = 0;
    int total = 0;
    const auto visit = [&](int x, int y) {
        if (!skin.rect().contains(x, y))
            return;
        ++total;
        passed += test(x, y) ? 1 : 0;
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        visit(x, r.top());
        visit(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        visit(r.left(), y);
        visit(r.right(), y);
    }
    return total ? double(passed) / total : 0.0;
}

} // namespace detail

// Sorts things on a window as a reader takes them in: lines top to bottom, left to right
// within a line. A thing whose top lies above the middle of a line's first thing stands on
// that line.
template <typename T, typename RectOf>
QList<T> inReadingOrder(QList<T> items, RectOf rectOf)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const T &a, const T &b) { return rectOf(a).top() < rectOf(b).top(); });
    QList<QList<T>> lines;
    for (const T &item : items) {
        if (lines.isEmpty() || rectOf(item).top() >= QRectF(rectOf(lines.last().first())).center().y())
            lines.append(QList<T>());
        lines.last().append(item);
    }
    QList<T> ordered;
    for (QList<T> &line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [&](const T &a, const T &b) { return rectOf(a).left() < rectOf(b).left(); });
        ordered.append(line);
    }
    return ordered;
}

// The lacquered faces of the buttons the skin paints, in reading order. A face is an area of
// lacquer at least 10 pixels each way, square-cornered enough that its bounding box's edges
// are nearly all lacquer (a seal, the sun or a ring is not), and ringed in gold just outside.
inline QList<QRect> buttonFaces(const QImage &skin)
{
    const detail::LacquerAreas areas = detail::lacquerAreas(skin);
    QList<QRect> faces;
    for (size_t i = 0; i < areas.boxes.size(); ++i) {
        const QRect box = areas.boxes[i];
        if (box.width() < 10 || box.height() < 10)
            continue;
        const double edge = detail::outlineShare(skin, box, [&](int x, int y) { return areas.owns(i, x, y); });
        const double rim = detail::outlineShare(skin, box.adjusted(-1, -1, 1, 1),
                                                [&](int x, int y) { return isGold(skin.pixel(x, y)); });
        if (edge >= 0.8 && rim >= 0.75)
            faces << box;
    }
    return inReadingOrder(faces, [](const QRect &r) { return r; });
}

// The area inside the painted frame round a point: from the point straight out to the first
// gold line on each side (or the picture's edge), those lines left out.
inline QRect framedArea(const QImage &skin, QPoint inside)
{
    const auto reach = [&](QPoint step) {
        QPoint p = inside;
        while (skin.rect().contains(p + step) && !isGold(skin.pixel(p + step)))
            p += step;
        return p;
    };
    return QRect(QPoint(reach({-1, 0}).x(), reach({0, -1}).y()), QPoint(reach({1, 0}).x(), reach({0, 1}).y()));
}

} // namespace skinregions
