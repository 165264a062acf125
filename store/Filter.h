#pragma once

#include "store/Types.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Regional;
}

namespace store {

class Field;

// A filter text such as "Cassa ='1' and CausaleMastrino ='MO34'": comparisons (= or <>)
// of a field with a literal (quoted; a doubled quote stands for itself; a plain number may
// go unquoted), joined by "and". It is parsed, never pasted into SQL: each literal becomes
// a value of the field's kind (dates in the regional short format) bound as a parameter.
struct FilterCondition {
    QString field;
    bool notEqual = false;
    QString literal;
};

class FilterExpression {
public:
    // Throws DatabaseError with a clear message when the text does not parse.
    static FilterExpression parse(const QString &text);

    const QList<FilterCondition> &conditions() const { return m_conditions; }
    bool isEmpty() const { return m_conditions.isEmpty(); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    QList<FilterCondition> m_conditions;
};

// The literal of a condition as a value of the field's kind, read with the regional
// formats; an empty literal is the blank (null) value. Throws DatabaseError when the
// literal does not fit the kind.
QVariant filterValue(const QString &filterText, const FieldDef &field, const FilterCondition &c,
                     const platform::Regional &regional);

// Whether a value (in the field's kind, null for blank) passes a condition whose
// converted literal is `literal`. Blank equals the empty literal; blank differs from any
// other value.
bool filterMatches(FieldKind kind, const QVariant &value, bool notEqual, const QVariant &literal);

// Builds a filter text from field names and values, quoting each value so that it reads
// back exactly (a quote inside a value is doubled).
QString quoteFilterLiteral(const QString &value);

} // namespace store
