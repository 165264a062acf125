/*
 * Turns text typed by the user into a date-time or a logical. Each function trims surrounding
 * blanks first and returns an empty optional when the text does not parse.
 */
#include "store/TextValues.h"

#include "platform/Regional.h"

namespace store {

std::optional<QDateTime> dateTimeFromText(const QString &text, const platform::Regional &regional)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(u' ');
    // A blank splits the date from the time, so "03/02/2026 14:30" parses both halves. Text
    // without a blank is read as a date alone and gets midnight.
    const auto d = regional.parseShortDate(blank > 0 ? t.left(blank) : t);
    const auto tm = blank > 0 ? regional.parseTime(t.mid(blank + 1)) : std::optional<QTime>(QTime(0, 0));
    if (!d || !tm)
        return std::nullopt;
    return QDateTime(*d, *tm);
}

std::optional<bool> logicalFromText(const QString &text)
{
    const QString s = text.trimmed().toLower();
    if (s == u"true" || s == u"t" || s == u"1" || s == u"vero" || s == u"si" || s == u"sì")
        return true;
    if (s == u"false" || s == u"f" || s == u"0" || s == u"falso" || s == u"no")
        return false;
    return std::nullopt;
}

} // namespace store
