#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {

// Kinds of the archive's fields.
enum class FieldKind {
    String,   // text of at most `size` characters
    Integer,  // 32-bit signed
    Float,    // 8-byte floating point (money)
    Date,
    Time,
    DateTime,
    Boolean,
    AutoInc,  // 32-bit, assigned by the engine on insertion
};

QString fieldKindName(FieldKind kind);

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;              // characters, for String
    QString displayFormat;     // number picture, e.g. "#,##0.00"
    QString editMask;
};

// Display formats of fields, which the catalogue does not record: the format of a field
// of a table (both as stored), empty when it has none. The application installs its own
// in the session; the engine itself knows no table.
using DisplayFormats = std::function<QString(const QString &table, const QString &field)>;

enum class IndexOption {
    Primary = 0x1,
    Unique = 0x2,
    CaseInsensitive = 0x4,
};
Q_DECLARE_FLAGS(IndexOptions, IndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(IndexOptions)

struct IndexDef {
    QString name;          // empty for the primary index
    QStringList fields;    // empty for an expression index
    IndexOptions options;

    QString fieldList() const { return fields.join(u';'); }
    bool isPrimary() const { return options.testFlag(IndexOption::Primary); }
};

// Where the alias check looks: aliases of the stored configuration, aliases added by
// the running session, and the local names of database components.
enum class ConfigMode {
    Virtual = 0x1,
    Persistent = 0x2,
    Session = 0x4,
};
Q_DECLARE_FLAGS(ConfigModes, ConfigMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(ConfigModes)

inline constexpr ConfigModes allConfigModes()
{
    return ConfigModes(ConfigMode::Virtual) | ConfigMode::Persistent | ConfigMode::Session;
}

// Splits "A;B;C" into its names, without blanks.
QStringList splitFieldList(const QString &list);

} // namespace store
