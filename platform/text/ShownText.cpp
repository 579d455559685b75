/*
 * Makes outside text fit one line and a length cap: shownText cuts, blanks control and
 * line-separator characters and adds an ellipsis, and shownTexts caps the item count and passes
 * each item through shownText.
 */
#include "ShownText.h"

namespace text {

QString shownText(const QString &text, qsizetype maxCharacters)
{
    const bool cut = text.size() > maxCharacters;
    qsizetype keep = cut ? maxCharacters - 1 : text.size();
    // With a limit of 200 and a 250-character text, 199 are kept (198 if the 199th is a high
    // surrogate), and "…" is added after the blanking.
    if (cut && keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    QString shown = text.left(keep);
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (cut)
        shown += QChar(0x2026);
    return shown;
}

QStringList shownTexts(const QStringList &texts, qsizetype maxItems)
{
    QStringList shown;
    for (qsizetype i = 0; i < texts.size() && i < maxItems; ++i)
        shown << shownText(texts.at(i));
    return shown;
}

} // namespace text
