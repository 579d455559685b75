/*
 * Searches a plain text pane from a line edit and shows where the selected match stands among all
 * matches. Typing runs typed, which searches from the start of the pane's selection; the event
 * filter on the edit sends Enter, F3 and Escape to findNext and close. Both searches go through
 * find, which selects the match in the pane, and then showStatus, which counts every match again
 * from the document's start. The count is also redone whenever the document changes while the bar
 * is shown.
 */
#include "FindBar_p.h"

#include "FocusFirst_p.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace controls {

namespace {
const QString kFindName = QStringLiteral("查找");
const QString kPlaceholder = QStringLiteral("查找…");
const QString kNotFound = QStringLiteral("找不到");
} // namespace

FindBar::FindBar(QPlainTextEdit *pane)
    : QWidget(pane), m_pane(pane), m_edit(new QLineEdit(this)), m_status(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_edit->setPlaceholderText(kPlaceholder);
    m_edit->setAccessibleName(kFindName);
    // The filter takes Enter, F3 and Escape before the line edit handles them itself.
    m_edit->installEventFilter(this);
    sayFocusFirst(m_edit);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    row->addWidget(m_edit, 1);
    row->addWidget(m_status);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { typed(); });
    // Typing into the pane or a new topic may add or remove matches.
    connect(m_pane->document(), &QTextDocument::contentsChanged, this, [this] {
        // A hidden bar skips the count, which walks the whole document on each change.
        if (isOpen())
            showStatus();
    });
    hide();
}

int FindBar::barHeight() const { return sizeHint().height(); }

QString FindBar::searchText() const { return m_edit->text(); }

QString FindBar::status() const { return m_status->text(); }

void FindBar::open()
{
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
    showStatus();
}

void FindBar::close()
{
    // Read before hide, since hiding the bar takes the focus away from the edit.
    const bool hadFocus = m_edit->hasFocus();
    hide();
    if (hadFocus || !m_pane->hasFocus())
        m_pane->setFocus(Qt::OtherFocusReason);
}

// Finding as you type starts at the current match, so that a longer word still finds it there.
void FindBar::typed()
{
    // Empty text leaves the pane's selection where it is, yet still clears the status.
    if (!m_edit->text().isEmpty())
        find(m_pane->textCursor().selectionStart(), false);
    showStatus();
}

bool FindBar::findNext(bool backward)
{
    if (m_edit->text().isEmpty())
        return false;
    const QTextCursor cursor = m_pane->textCursor();
    // Forward starts after the selection so the current match is not found again; with a match
    // selected at 10..14, forward searches from 14 and backward from 10.
    const bool found = find(backward ? cursor.selectionStart() : cursor.selectionEnd(), backward);
    showStatus();
    return found;
}

bool FindBar::find(int from, bool backward)
{
    const QTextDocument *document = m_pane->document();
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor match = document->find(m_edit->text(), from, flags);
    // Nothing beyond `from`: one more search from the document's end (backward) or its start, so
    // at most two searches run.
    if (match.isNull()) // wraps around
        match = document->find(m_edit->text(), backward ? document->characterCount() - 1 : 0, flags);
    if (match.isNull())
        return false;
    m_pane->setTextCursor(match);
    m_pane->ensureCursorVisible();
    return true;
}

// "n/m": the selected match's place among all matches.
void FindBar::showStatus()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        m_status->clear();
        return;
    }
    const QTextDocument *document = m_pane->document();
    const QTextCursor selected = m_pane->textCursor();
    int count = 0;
    int current = 0;
    // Each search starts at the end of the previous match, so overlapping occurrences count once:
    // "aa" in "aaa" counts 1.
    for (QTextCursor match = document->find(text, 0); !match.isNull();
         match = document->find(text, match)) {
        ++count;
        // When the pane's selection matches no occurrence, as after the text was edited, current
        // stays 0 and the status reads "0/5".
        if (match.selectionStart() == selected.selectionStart()
            && match.selectionEnd() == selected.selectionEnd())
            current = count;
    }
    m_status->setText(count == 0 ? kNotFound
                                 : QStringLiteral("%1/%2").arg(current).arg(count));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Shift turns Enter and F3 backward alike.
    const bool backward = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        findNext(backward);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace controls
