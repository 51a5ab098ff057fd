/*
 * Turns an argument list into one bracketed line. Each argument is handled on its own: its UTF-16
 * text is split into code points, each code point is copied, backslash-escaped or written as a
 * hexadecimal escape, and the quoted entries are then joined with commas. The helpers keep no
 * state.
 */
#include "ArgumentListLine.h"

#include <QChar>

namespace {

bool isPrintable(char32_t codePoint)
{
    // The plain space belongs to Separator_Space, which the switch rejects, so it must be let
    // through first.
    if (codePoint == U' ')
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

QString hexEscape(char32_t codePoint)
{
    if (codePoint <= 0xff)
        return QStringLiteral("\\x%1").arg(uint(codePoint), 2, 16, QLatin1Char('0'));
    if (codePoint <= 0xffff)
        return QStringLiteral("\\u%1").arg(uint(codePoint), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(codePoint), 8, 16, QLatin1Char('0'));
}

// Code points of `text`; a lone surrogate stands for itself so that it can be escaped.
QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A full pair makes one code point and uses up both units: D83D DE00 becomes 1F600.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            result.append(c.unicode());
        }
    }
    return result;
}

QString quotedEntry(const QString &entry)
{
    // Double quotes are used only where they save escaping: it's becomes "it's", but an entry
    // holding both kinds is single-quoted and its single quotes are escaped.
    const bool doubleQuoted = entry.contains(QLatin1Char('\'')) && !entry.contains(QLatin1Char('"'));
    const char32_t quote = doubleQuoted ? U'"' : U'\'';
    const QString quoteMark = QString::fromUcs4(&quote, 1);

    QString result = quoteMark;
    for (const char32_t codePoint : codePoints(entry)) {
        if (codePoint == U'\\' || codePoint == quote)
            result += QLatin1Char('\\') + QString::fromUcs4(&codePoint, 1);
        else if (codePoint == U'\t')
            result += QStringLiteral("\\t");
        else if (codePoint == U'\n')
            result += QStringLiteral("\\n");
        else if (codePoint == U'\r')
            result += QStringLiteral("\\r");
        else if (!isPrintable(codePoint))
            result += hexEscape(codePoint);
        else
            result += QString::fromUcs4(&codePoint, 1);
    }
    result += quoteMark;
    return result;
}

} // namespace

QString argumentListLine(const QStringList &arguments)
{
    QStringList entries;
    entries.reserve(arguments.size());
    for (const QString &argument : arguments)
        entries.append(quotedEntry(argument));
    // An empty list gives [], and an empty argument still shows as ''.
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}
