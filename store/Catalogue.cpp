/*
 * Translates what either backend's catalogue reports into field and index definitions. addColumn
 * turns one catalogue column into a field of the table's info or into its identity, and
 * primaryFirst orders indexes so the primary one, marked and unnamed, comes first. The type table
 * is shared by both backends and built once.
 */
#include "store/Catalogue.h"

#include <QHash>

namespace store::catalogue {

namespace {

// Stored type names of either backend's catalogue (SQLite keeps the declared ones, the
// server its own), by the name's first word in lower case.
const QHash<QString, FieldKind> &kindsOfTypes()
{
    static const QHash<QString, FieldKind> kinds{
        {QStringLiteral("varchar"), FieldKind::String},   {QStringLiteral("char"), FieldKind::String},
        {QStringLiteral("bpchar"), FieldKind::String},    {QStringLiteral("int"), FieldKind::Integer},
        {QStringLiteral("integer"), FieldKind::Integer},  {QStringLiteral("int2"), FieldKind::Integer},
        {QStringLiteral("int4"), FieldKind::Integer},     {QStringLiteral("int8"), FieldKind::Integer},
        {QStringLiteral("bigint"), FieldKind::Integer},   {QStringLiteral("smallint"), FieldKind::Integer},
        {QStringLiteral("double"), FieldKind::Float},     {QStringLiteral("float8"), FieldKind::Float},
        {QStringLiteral("float4"), FieldKind::Float},     {QStringLiteral("real"), FieldKind::Float},
        {QStringLiteral("float"), FieldKind::Float},      {QStringLiteral("numeric"), FieldKind::Float},
        {QStringLiteral("decimal"), FieldKind::Float},    {QStringLiteral("date"), FieldKind::Date},
        {QStringLiteral("time"), FieldKind::Time},        {QStringLiteral("timestamp"), FieldKind::DateTime},
        {QStringLiteral("datetime"), FieldKind::DateTime}, {QStringLiteral("boolean"), FieldKind::Boolean},
        {QStringLiteral("bool"), FieldKind::Boolean},
    };
    return kinds;
}

} // namespace

void addColumn(TableInfo &info, const QString &name, const QString &stored, const QString &type, int size,
               bool identity)
{
    // Only the first identity column is recorded; a later one falls through and is added as an
    // ordinary typed column.
    if (identity && info.identity.isEmpty()) {
        info.identity = stored;
        // A hidden identity is still kept in info.identity but gets no AutoInc field.
        info.identityHidden = stored.compare(Dialect::hiddenIdentity(), Qt::CaseInsensitive) == 0;
        if (!info.identityHidden) {
            FieldDef f;
            f.name = name;
            f.kind = FieldKind::AutoInc;
            info.fields << f;
        }
        return;
    }
    // "VARCHAR(30)", "DOUBLE PRECISION": the first word, and a text's size in brackets.
    const qsizetype bracket = type.indexOf(u'(');
    // "DOUBLE PRECISION" gives "double", "VARCHAR(30)" gives "varchar", " int4 " gives "int4".
    const QString base = (bracket < 0 ? type : type.left(bracket)).trimmed().section(u' ', 0, 0).toLower();
    if (bracket >= 0) {
        bool ok = false;
        // A bracketed size overrides the one passed; "NUMERIC(10,2)" reads "10,2", which fails to
        // convert, so the passed size stays.
        const int declared = type.mid(bracket + 1).section(u')', 0, 0).trimmed().toInt(&ok);
        if (ok)
            size = declared;
    }
    const auto known = kindsOfTypes().constFind(base);
    FieldDef f;
    f.name = name;
    f.kind = known != kindsOfTypes().constEnd() ? *known : FieldKind::String;
    if (f.kind == FieldKind::String)
        f.size = known != kindsOfTypes().constEnd() && size > 0 ? size : 255;
    info.fields << f;
}

QList<IndexDef> primaryFirst(const QString &table, const QList<IndexDef> &found)
{
    QList<IndexDef> primary, secondary;
    // Taken by value so the name and options can change without touching found.
    for (IndexDef idx : found) {
        if (idx.name.compare(Dialect::primaryIndexName(table), Qt::CaseInsensitive) == 0) {
            idx.name.clear();
            idx.options |= IndexOption::Primary;
            primary << idx;
        } else {
            secondary << idx;
        }
    }
    // Each group keeps the order found gave it.
    return primary + secondary;
}

} // namespace store::catalogue
