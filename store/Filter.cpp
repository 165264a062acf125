/*
 * Parses filter texts into conditions that compare a field with a literal, turns each literal into
 * a value of the field's kind using the regional formats, and tests stored values against those
 * values. parse keeps each literal as raw text, so filterValue must run per condition once the
 * field is known, and filterMatches then checks each row value against its result. Every syntax or
 * conversion failure throws DatabaseError quoting the whole filter text. quoteFilterLiteral writes
 * literals that parse reads back unchanged.
 */
#include "store/Filter.h"
#include "store/Error.h"
#include "store/Field.h"
#include "store/TextValues.h"

#include "platform/Regional.h"

#include <cmath>
#include <optional>

namespace store {

namespace {

[[noreturn]] void syntax(const QString &text, const QString &why)
{
    throw DatabaseError(QStringLiteral("Filtro non valido «%1»: %2").arg(text, why));
}

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }

// A number literal of a filter: digits, with at most one decimal separator (the regional
// one or the point) followed by digits, and an optional sign. No thousands separators,
// no exponent, no words: "1.234" is one point two three four, "1.2.3" is no number.
std::optional<double> filterNumber(const QString &literal, const platform::Regional &r)
{
    // Blanks around the literal are dropped before the scan, so " 12 " reads as 12.
    const QString t = literal.trimmed();
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    const int intStart = i;
    while (i < n && t.at(i) >= u'0' && t.at(i) <= u'9')
        ++i;
    // At least one digit must come before any separator: ".5" and "-" give no number.
    if (i == intStart)
        return std::nullopt;
    QString normal = t.left(i);
    // With a comma as the regional separator, "3,5" and "3.5" both read as three point five.
    if (i < n && (t.at(i) == r.decimalSeparator() || t.at(i) == u'.')) {
        ++i;
        const int decStart = i;
        while (i < n && t.at(i) >= u'0' && t.at(i) <= u'9')
            ++i;
        if (i == decStart)
            return std::nullopt;
        normal += u'.' + t.mid(decStart, i - decStart);
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    // A result that does not convert or is not finite gives no number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression expr;
    expr.m_text = text;
    const int n = int(text.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    if (i == n)
        return expr; // an empty filter shows every row

    for (;;) {
        FilterCondition c;
        skipBlanks();
        // Reached only after an "and": an all-blank text has already returned with no conditions.
        if (i == n)
            syntax(text, QStringLiteral("manca una condizione dopo «and»"));
        if (!identStart(text.at(i)))
            syntax(text, QStringLiteral("atteso il nome di un campo alla posizione %1").arg(i + 1));
        const int start = i;
        while (i < n && identPart(text.at(i)))
            ++i;
        c.field = text.mid(start, i - start);

        skipBlanks();
        // Only "=" and "<>" are operators; "!=" or "<" fall to the error.
        if (i < n && text.at(i) == u'=') {
            ++i;
        } else if (i + 1 < n && text.at(i) == u'<' && text.at(i + 1) == u'>') {
            c.notEqual = true;
            i += 2;
        } else {
            syntax(text, QStringLiteral("atteso «=» o «<>» dopo il campo %1").arg(c.field));
        }

        skipBlanks();
        if (i == n)
            syntax(text, QStringLiteral("manca il valore del campo %1").arg(c.field));
        const QChar q = text.at(i);
        // Either quote opens a literal, and only the same quote closes it, so "l'anno" needs no
        // doubling inside double quotes.
        if (q == u'\'' || q == u'"') {
            ++i;
            QString lit;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == q) {
                    // A doubled quote is one quote in the value: 'O''Brien' gives O'Brien.
                    if (i + 1 < n && text.at(i + 1) == q) {
                        lit.append(q);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                lit.append(text.at(i));
                ++i;
            }
            if (!closed)
                syntax(text, QStringLiteral("apice non chiuso nel valore del campo %1").arg(c.field));
            c.literal = lit;
        } else {
            const int vs = i;
            if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
                ++i;
            // An unquoted value may hold only a sign, digits, commas and points; its form is
            // checked later by filterValue for the field's kind.
            while (i < n && (text.at(i).isDigit() || text.at(i) == u',' || text.at(i) == u'.'))
                ++i;
            c.literal = text.mid(vs, i - vs);
            // The value must end at a blank or at the end of the text, so "Cassa=1x" or
            // "Cassa=abc" ask for quotes.
            if (c.literal.isEmpty() || c.literal == u"-" || c.literal == u"+"
                || (i < n && !text.at(i).isSpace()))
                syntax(text, QStringLiteral("il valore del campo %1 va scritto tra apici").arg(c.field));
        }
        expr.m_conditions << c;

        skipBlanks();
        if (i == n)
            break;
        // "and" matches in any case but only as a whole word: "andrea" stays an error.
        if (i + 3 <= n && text.mid(i, 3).compare(u"and", Qt::CaseInsensitive) == 0
            && (i + 3 == n || !identPart(text.at(i + 3)))) {
            i += 3;
            continue;
        }
        syntax(text, QStringLiteral("atteso «and» alla posizione %1").arg(i + 1));
    }
    return expr;
}

QVariant filterValue(const QString &filterText, const FieldDef &field, const FilterCondition &c,
                     const platform::Regional &r)
{
    const QString lit = c.literal;
    // An empty literal ('' or "") becomes null, which filterMatches treats as blank.
    if (lit.isEmpty())
        return QVariant();
    // Returns QVariant only so it fits the conditional expressions below; it always throws.
    auto misfit = [&](const QString &what) -> QVariant {
        throw DatabaseError(QStringLiteral("Filtro non valido «%1»: '%2' non è %3 per il campo %4")
                                .arg(filterText, lit, what, field.name));
    };
    switch (field.kind) {
    case FieldKind::String:
        return lit;
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        bool ok = false;
        const int v = lit.trimmed().toInt(&ok);
        return ok ? QVariant(v) : misfit(QStringLiteral("un numero intero"));
    }
    case FieldKind::Float: {
        const auto v = filterNumber(lit, r);
        return v ? QVariant(*v) : misfit(QStringLiteral("un numero"));
    }
    case FieldKind::Date: {
        const auto d = r.parseShortDate(lit);
        return d ? QVariant(*d) : misfit(QStringLiteral("una data (%1)").arg(r.shortDateFormat().toLower()));
    }
    case FieldKind::DateTime: {
        const auto dt = dateTimeFromText(lit, r);
        return dt ? QVariant(*dt) : misfit(QStringLiteral("una data"));
    }
    case FieldKind::Time: {
        const auto tm = r.parseTime(lit);
        return tm ? QVariant(*tm) : misfit(QStringLiteral("un'ora"));
    }
    case FieldKind::Boolean: {
        const auto b = logicalFromText(lit);
        return b ? QVariant(*b) : misfit(QStringLiteral("un valore logico"));
    }
    }
    // Reached only for a kind outside the cases listed.
    return lit;
}

bool filterMatches(FieldKind kind, const QVariant &value, bool notEqual, const QVariant &literal)
{
    // For strings an empty text counts as blank, so a null and an empty string both match the
    // empty literal.
    const bool blank = value.isNull() || (kind == FieldKind::String && value.toString().isEmpty());
    bool equal;
    if (literal.isNull()) {
        equal = blank;
    } else if (blank) {
        equal = false;
    } else {
        switch (kind) {
        // Compared as doubles, so a stored 3 equals a literal 3.0.
        case FieldKind::Float: equal = value.toDouble() == literal.toDouble(); break;
        case FieldKind::Integer:
        case FieldKind::AutoInc: equal = value.toLongLong() == literal.toLongLong(); break;
        case FieldKind::Boolean: equal = value.toBool() == literal.toBool(); break;
        // Dates, times and strings use QVariant equality.
        default: equal = value == literal; break;
        }
    }
    return notEqual ? !equal : equal;
}

QString quoteFilterLiteral(const QString &value)
{
    QString v = value;
    // "l'anno" becomes 'l''anno', which parse reads back as l'anno.
    v.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

} // namespace store
