#pragma once

#include "store/Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {
class Regional;
}

namespace store {

class DataSet;

// A field of a dataset, read and set by kind. The value is the current row's; an empty
// field reads as empty text, 0, false or the zero date (30/12/1899).
class Field {
public:
    enum class Role { Data, Calculated, Lookup };

    Field(DataSet *owner, int index, const FieldDef &def, Role role);

    const QString &fieldName() const { return m_def.name; }
    FieldKind kind() const { return m_def.kind; }
    int size() const { return m_def.size; }
    Role role() const { return m_role; }
    bool isCalculated() const { return m_role != Role::Data; }
    int index() const { return m_index; }
    DataSet &dataSet() const { return *m_owner; }
    const FieldDef &def() const { return m_def; }

    QString displayFormat() const { return m_def.displayFormat; }
    void setDisplayFormat(const QString &format) { m_def.displayFormat = format; }
    QString editMask() const { return m_def.editMask; }
    void setEditMask(const QString &mask) { m_def.editMask = mask; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QTime asTime() const;
    bool asBoolean() const;
    // The text a data-aware control shows: numbers through the display format, dates
    // in the short format, an empty field as empty text.
    QString displayText() const;

    void setValue(const QVariant &value);
    void setAsString(const QString &value);
    void setAsInteger(int value);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime &value);
    void setAsDate(const QDate &value);
    void setAsBoolean(bool value);
    void clear();

    // Lookup definition (role Lookup): the value is the result field of the lookup
    // dataset's row whose key fields equal this dataset's key fields.
    struct LookupDef {
        DataSet *dataSet = nullptr;
        QStringList keyFields;
        QStringList lookupKeyFields;
        QString resultField;
    };
    const LookupDef &lookup() const { return m_lookup; }
    void setLookup(const LookupDef &l) { m_lookup = l; }

    // Converts a value to this field's kind (text cut to the field's size). Throws
    // when the value does not fit the kind.
    QVariant convert(const QVariant &value) const;

private:
    // The formats texts are read and written with: those of the dataset.
    const platform::Regional &regional() const;

    DataSet *m_owner;
    int m_index;
    FieldDef m_def;
    Role m_role;
    QString m_displayLabel;
    LookupDef m_lookup;
};

} // namespace store
