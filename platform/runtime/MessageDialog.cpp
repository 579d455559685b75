#include "MessageDialog_p.h"

#include "AccessibleFactory.h"
#include "X11Window_p.h"

#include <QAccessibleWidget>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

// Screen readers announce a stop, question or warning box as an alert and an information box
// as a dialog (an alert is read out as a warning), its title as the name and its text as the
// description, as they do for the toolkit's own message boxes.
class AccessibleMessage : public QAccessibleWidget
{
public:
    explicit AccessibleMessage(MessageDialog *dialog)
        : QAccessibleWidget(dialog, dialog->isInformation() ? QAccessible::Dialog : QAccessible::AlertMessage),
          m_dialog(dialog)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return m_dialog->text();
        return QAccessibleWidget::text(t);
    }

private:
    MessageDialog *m_dialog;
};

QStyle::StandardPixmap iconFor(int style)
{
    switch (style & 0x70) {
    case 16: return QStyle::SP_MessageBoxCritical;
    case 32: return QStyle::SP_MessageBoxQuestion;
    case 48: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// The share of the screen the text may take at most.
constexpr double kMaxWidthShare = 0.6;
constexpr double kMaxHeightShare = 0.6;
// A short message keeps a box of a usual width.
constexpr int kMinTextWidth = 280;

} // namespace

MessageDialog::MessageDialog(const QString &prompt, int style, const QString &title, QWidget *parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)), m_information(iconFor(style) == QStyle::SP_MessageBoxInformation)
{
    useAccessible<MessageDialog, AccessibleMessage>();
    setWindowTitle(title);
    setModal(true);

    auto *icon = new QLabel(this);
    const int iconSize = this->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(this->style()->standardIcon(iconFor(style), nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    // A read-only pane that looks like a label: no frame, the window's background.
    m_text->setPlainText(prompt);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::NoFocus);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_text->setPalette(palette);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitToScreen();
}

QString MessageDialog::text() const
{
    return m_text->toPlainText();
}

void MessageDialog::showEvent(QShowEvent *event)
{
    // Over the window that raised it (centred on the screen without one), and wholly on the
    // screen either way, however long the text.
    QDialog::showEvent(event);
    setCloseButtonOnly(this);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame = frameGeometry();
    frame.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

// The text's width is its longest line's, within a share of the screen; its height is what
// the wrapped text needs, within another share, beyond which it scrolls.
void MessageDialog::fitToScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    const int maxWidth = std::max(kMinTextWidth, int(available.width() * kMaxWidthShare));
    const int maxHeight = std::max(100, int(available.height() * kMaxHeightShare));

    QTextDocument document;
    document.setDefaultFont(m_text->font());
    document.setPlainText(m_text->toPlainText());
    const int margins = int(std::ceil(2 * document.documentMargin()))
                        + 2 * m_text->frameWidth() + 4;
    const int natural = int(std::ceil(document.idealWidth())) + margins;
    const int width = std::clamp(natural, kMinTextWidth, maxWidth);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width - margins);
    // The pane lays plain text out line by line, a little taller than the measuring
    // document: a line's spacing is kept as slack, so text that fits never scrolls.
    const int needed = int(std::ceil(document.size().height())) + margins + m_text->fontMetrics().lineSpacing();
    const int height = std::min(needed, maxHeight);
    const bool scrolls = height < needed;
    // A scroll bar only where the text does not fit.
    m_text->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_text->setFixedSize(scrolls ? width + m_text->verticalScrollBar()->sizeHint().width() : width, height);
}

} // namespace runtime
