#include "MultiLineTextBox.h"

#include "runtime/Colors.h"
#include "FindBar_p.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace controls {

namespace {

// The text sizes the pane steps through, in percent of the interface font's.
constexpr int kZoomPercent[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
constexpr int kUnzoomed = 4;
static_assert(kZoomPercent[kUnzoomed] == 100);
// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

} // namespace

MultiLineTextBox::MultiLineTextBox(runtime::Form *window, runtime::TwipsRect rect)
    : QPlainTextEdit(window), m_findBar(new FindBar(this)), m_zoomLevel(kUnzoomed)
{
    m_findBar->installEventFilter(this);
    setGeometry(runtime::pixelRect(rect));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on, as in every other box of the program.
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
}

QString MultiLineTextBox::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void MultiLineTextBox::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(plain);
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

namespace {

// Moves the window's focus off a hidden control. Qt keeps the focus on a hidden widget when
// no other widget can take it at the moment of hiding.
void refocus(QWidget *window)
{
    QWidget *focused = window->focusWidget();
    if (!focused || focused->isVisible())
        return;
    for (QWidget *next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    focused->clearFocus();
}

} // namespace

void MultiLineTextBox::setVisible(bool visible)
{
    const QWidget *focused = window()->focusWidget();
    const bool hadFocus = !visible && hasFocus();
    m_hiding = !visible;
    QPlainTextEdit::setVisible(visible);
    m_hiding = false;
    if (visible && focused && focused != this && !focused->isVisible()) {
        // One focus event, for the pane the user now sees: Qt left the focus on the hidden
        // one, and clearing it would announce that one instead.
        setFocus(Qt::OtherFocusReason);
    } else if (hadFocus && hasFocus()) {
        QMetaObject::invokeMethod(
            window(), [window = QPointer<QWidget>(window())] { if (window) refocus(window); },
            Qt::QueuedConnection);
    }
}

void MultiLineTextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source())
        QPlainTextEdit::dragEnterEvent(event);
    else
        event->ignore();
}

void MultiLineTextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source())
        QPlainTextEdit::dragMoveEvent(event);
    else
        event->ignore();
}

void MultiLineTextBox::dropEvent(QDropEvent *event)
{
    if (event->source())
        QPlainTextEdit::dropEvent(event);
    else
        event->ignore();
}

bool MultiLineTextBox::focusNextPrevChild(bool next)
{
    // Qt moves the focus on from a pane it hides; the pane shown in its place takes it instead.
    if (m_hiding)
        return true;
    QPlainTextEdit::focusNextPrevChild(next);
    return true;
}

void MultiLineTextBox::keyPressEvent(QKeyEvent *event)
{
    if (!readingKey(event))
        QPlainTextEdit::keyPressEvent(event);
}

// The keys of the find bar and the text size; false for every other key.
bool MultiLineTextBox::readingKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool onlyShift = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_F:
        if (modifiers != Qt::ControlModifier)
            return false;
        m_findBar->open();
        return true;
    case Qt::Key_F3:
        if (!onlyShift)
            return false;
        if (m_findBar->searchText().isEmpty())
            m_findBar->open();
        else
            m_findBar->findNext(modifiers & Qt::ShiftModifier);
        return true;
    case Qt::Key_Escape:
        if (!m_findBar->isOpen())
            return false;
        m_findBar->close();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // Ctrl++ without Shift on most keyboards
        if (!control)
            return false;
        zoomBy(1);
        return true;
    case Qt::Key_Minus:
        if (!control)
            return false;
        zoomBy(-1);
        return true;
    case Qt::Key_0:
        if (!control)
            return false;
        setZoomLevel(kUnzoomed);
        return true;
    default:
        return false;
    }
}

void MultiLineTextBox::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // Fine-grained wheels and touch pads send parts of a notch; whole notches zoom.
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / kWheelStep;
    m_wheelAngle -= steps * kWheelStep;
    zoomBy(steps);
    event->accept();
}

int MultiLineTextBox::zoomPercent() const { return kZoomPercent[m_zoomLevel]; }

void MultiLineTextBox::zoomBy(int steps)
{
    setZoomLevel(std::clamp(m_zoomLevel + steps, 0, int(std::size(kZoomPercent)) - 1));
}

// The document's font, not the pane's: the find bar keeps the interface font.
void MultiLineTextBox::setZoomLevel(int level)
{
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = level;
    QFont zoomed = font();
    const QFont base = QApplication::font(this);
    if (base.pixelSize() > 0)
        zoomed.setPixelSize(int(std::lround(base.pixelSize() * zoomPercent() / 100.0)));
    else
        zoomed.setPointSizeF(base.pointSizeF() * zoomPercent() / 100.0);
    document()->setDefaultFont(zoomed);
    ensureCursorVisible();
}

bool MultiLineTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findBar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeFindBar();
    return QPlainTextEdit::eventFilter(watched, event);
}

// The bar takes the bottom of the pane's inside, beside the scroll bar; the text above it
// scrolls as before.
void MultiLineTextBox::placeFindBar()
{
    const int height = m_findBar->isOpen() ? m_findBar->barHeight() : 0;
    setViewportMargins(0, 0, 0, height);
    const QRect inside = viewport()->geometry();
    m_findBar->setGeometry(inside.left(), inside.bottom() + 1, inside.width(), height);
    ensureCursorVisible();
}

void MultiLineTextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeFindBar();
}

void MultiLineTextBox::setBackColor(std::int32_t color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, runtime::toQColor(color));
    setPalette(p);
}

void MultiLineTextBox::setForeColor(std::int32_t color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, runtime::toQColor(color));
    setPalette(p);
}

} // namespace controls
