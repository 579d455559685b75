#pragma once

// Holds a skinned window's controls against what its skin paints, found in the painted
// pixels (SkinRegions.h): each painted button has its own hotspot over it, centred on its
// face, which takes the presses on the face, lets the skin show through and runs its click
// for a press in its middle; and the command buttons and the skins' holders stay out of
// sight.

#include "SkinRegions.h"

#include "controls/CommandButton.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"
#include "runtime/Form.h"

#include <QPointer>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace skincheck {

// How far a hotspot's centre may lie from its face's centre, in pixels: the player's plaques
// sit inside hotspots a few pixels larger than they are.
constexpr double kCentreTolerance = 4.0;
// How many of a face's outermost pixels a hotspot may leave to the background or a
// neighbour: none, a press anywhere on a painted button works it.
constexpr int kFaceEdge = 0;
// How wide a button's painted frame (rim and outline) is round its face.
constexpr int kFrame = 2;

inline QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QStringList namesOf(const QList<QWidget *> &controls)
{
    QStringList names;
    for (QWidget *control : controls)
        names << (control ? control->objectName() : QStringLiteral("<none>"));
    return names;
}

// The window's hotspots a user can see, back to front.
inline QList<QWidget *> shownHotspots(QWidget &window)
{
    QList<QWidget *> hotspots;
    for (QObject *child : window.children())
        if (auto *label = qobject_cast<controls::Label *>(child); label && label->isHotspot() && label->isVisible())
            hotspots << label;
    return hotspots;
}

// The buttons the window's skin paints, in the order the skin shows them.
inline QList<QRect> paintedFaces(QWidget &window)
{
    return skinregions::buttonFaces(skinregions::background(window));
}

// What lies under the middle of each painted button's face, in the order the skin shows them.
inline QList<QWidget *> controlsOverFaces(QWidget &window)
{
    QList<QWidget *> over;
    for (const QRect &face : paintedFaces(window))
        over << window.childAt(face.center());
    return over;
}

// Stands in for the hotspots' clicks while it lives, recording whose click ran.
class ClickRecorder
{
public:
    explicit ClickRecorder(const QList<QWidget *> &hotspots)
    {
        for (QWidget *widget : hotspots) {
            auto *hotspot = qobject_cast<controls::Label *>(widget);
            if (!hotspot)
                continue;
            m_kept.append({hotspot, hotspot->onClick});
            hotspot->onClick = [this, hotspot] { m_clicked << hotspot->objectName(); };
        }
    }
    ~ClickRecorder()
    {
        for (auto &[hotspot, click] : m_kept)
            if (hotspot)
                hotspot->onClick = click;
    }
    ClickRecorder(const ClickRecorder &) = delete;
    ClickRecorder &operator=(const ClickRecorder &) = delete;

    const QStringList &clicked() const { return m_clicked; }

private:
    QList<std::pair<QPointer<controls::Label>, std::function<void()>>> m_kept;
    QStringList m_clicked;
};

namespace detail {

inline QRect paintedButton(const QRect &face) { return face.adjusted(-kFrame, -kFrame, kFrame, kFrame); }

// Each hotspot lies over its own painted button, centred on its face, and takes every press
// on the face but its edge: nothing else lies there.
inline void eachFaceHasItsHotspot(QWidget &window, const QList<QRect> &faces, const QList<QWidget *> &over)
{
    QStringList overNames = namesOf(over);
    QStringList hotspotNames = namesOf(shownHotspots(window));
    overNames.sort();
    hotspotNames.sort();
    QCOMPARE(overNames, hotspotNames);
    QCOMPARE(QSet<QWidget *>(over.begin(), over.end()).size(), over.size());

    for (qsizetype i = 0; i < faces.size(); ++i) {
        QWidget *hotspot = over[i];
        const QString where = QStringLiteral("%1 at %2 over the face %3")
                                  .arg(hotspot->objectName(), describe(hotspot->geometry()), describe(faces[i]));
        const QPointF offset = QRectF(hotspot->geometry()).center() - QRectF(faces[i]).center();
        QVERIFY2(std::abs(offset.x()) <= kCentreTolerance && std::abs(offset.y()) <= kCentreTolerance,
                 qPrintable(where + QStringLiteral(": off centre")));

        const QRect live = faces[i].adjusted(kFaceEdge, kFaceEdge, -kFaceEdge, -kFaceEdge);
        for (int y = live.top(); y <= live.bottom(); ++y)
            for (int x = live.left(); x <= live.right(); ++x)
                if (QWidget *reached = window.childAt(x, y); reached != hotspot)
                    QFAIL(qPrintable(where + QStringLiteral(": (%1, %2) goes to %3")
                                                 .arg(x).arg(y).arg(namesOf({reached}).first())));
    }
}

// A press on a painted button, frame included, never reaches another button's hotspot:
// where hotspots overlap, the one whose button the skin shows there is in front. Where two
// buttons' frames touch, either may take the press.
inline void noPressReachesAnotherButton(QWidget &window, const QList<QRect> &faces, const QList<QWidget *> &over)
{
    for (qsizetype i = 0; i < faces.size(); ++i) {
        const QRect painted = paintedButton(faces[i]);
        for (int y = painted.top(); y <= painted.bottom(); ++y) {
            for (int x = painted.left(); x <= painted.right(); ++x) {
                QWidget *reached = window.childAt(x, y);
                if (!over.contains(reached) || reached == over[i])
                    continue;
                const bool framesTouch = std::any_of(faces.begin(), faces.end(), [&](const QRect &other) {
                    return other != faces[i] && paintedButton(other).contains(x, y);
                });
                if (!framesTouch)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2), painted as %3's, goes to %4")
                                         .arg(x).arg(y).arg(over[i]->objectName(), reached->objectName())));
            }
        }
    }
}

// The hotspots draw nothing, no caption and no background: the window shows its skin there.
// A press in the middle of each face runs that button's click.
inline void hotspotsShowTheSkinAndTakeTheClicks(QWidget &window, const QImage &skin, const QList<QRect> &faces,
                                               const QList<QWidget *> &over)
{
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget *hotspot : over)
        QVERIFY2(shown.copy(hotspot->geometry()) == skin.copy(hotspot->geometry()),
                 qPrintable(hotspot->objectName()));

    ClickRecorder clicks(over);
    for (const QRect &face : faces) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, face.center());
        QCoreApplication::processEvents();
    }
    QCOMPARE(clicks.clicked(), namesOf(over));
}

} // namespace detail

inline void hotspotsSitOnThePaintedButtons(QWidget &window)
{
    const QImage skin = skinregions::background(window);
    const QList<QRect> faces = skinregions::buttonFaces(skin);
    const QList<QWidget *> over = controlsOverFaces(window);
    QVERIFY(!faces.isEmpty());
    detail::eachFaceHasItsHotspot(window, faces, over);
    if (!QTest::currentTestFailed())
        detail::noPressReachesAnotherButton(window, faces, over);
    if (!QTest::currentTestFailed())
        detail::hotspotsShowTheSkinAndTakeTheClicks(window, skin, faces, over);
}

// The command buttons and the holders of the skins never show: hidden, left out of what
// screen readers read, and the holders never take the focus.
inline void hiddenControlsStayOutOfReach(runtime::Form &window)
{
    const QList<QWidget *> read = window.readingOrder();
    int hidden = 0;
    for (QObject *child : window.children()) {
        auto *button = qobject_cast<controls::CommandButton *>(child);
        auto *holder = qobject_cast<controls::PictureBox *>(child);
        if (!button && !holder)
            continue;
        auto *control = static_cast<QWidget *>(child);
        ++hidden;
        QVERIFY2(control->isHidden(), qPrintable(control->objectName()));
        QVERIFY2(!read.contains(control), qPrintable(control->objectName()));
        if (holder)
            QCOMPARE(holder->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(hidden > 0);
}

} // namespace skincheck
