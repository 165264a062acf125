#include "store/Dialect.h"
#include "store/Error.h"
#include "store/SqliteDialect.h"

#include <QUrl>
#include <QUrlQuery>

namespace store {

Location Location::parse(const QString &url)
{
    Location loc;
    loc.url = url;
    const int colon = url.indexOf(u':');
    if (colon <= 0)
        throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
    loc.scheme = url.left(colon).toLower();
    if (loc.scheme == u"sqlite") {
        loc.path = url.mid(colon + 1);
        if (loc.path.startsWith(u"//"))
            loc.path = QUrl(url).toLocalFile();
        if (loc.path.isEmpty())
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio senza file: '%1'").arg(url));
        return loc;
    }
    if (loc.scheme == u"postgresql" || loc.scheme == u"postgres") {
        loc.scheme = QStringLiteral("postgresql");
        const QUrl u(url);
        if (!u.isValid())
            throw DatabaseError(QStringLiteral("Indirizzo dell'archivio non valido: '%1'").arg(url));
        loc.host = u.host();
        loc.port = u.port(5432);
        loc.user = u.userName();
        loc.database = u.path().mid(1);
        loc.schema = QUrlQuery(u).queryItemValue(QStringLiteral("schema"));
        return loc;
    }
    throw DatabaseError(QStringLiteral("Tipo di archivio sconosciuto: '%1'").arg(loc.scheme));
}

int TableInfo::indexOf(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::unique_ptr<Dialect> Dialect::forScheme(const QString &scheme)
{
    if (scheme == u"sqlite")
        return std::make_unique<SqliteDialect>();
    throw DatabaseError(QStringLiteral("Motore di archivio non disponibile: '%1'").arg(scheme));
}

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return QStringLiteral("String");
    case FieldKind::Integer: return QStringLiteral("Integer");
    case FieldKind::Float: return QStringLiteral("Float");
    case FieldKind::Date: return QStringLiteral("Date");
    case FieldKind::Time: return QStringLiteral("Time");
    case FieldKind::DateTime: return QStringLiteral("DateTime");
    case FieldKind::Boolean: return QStringLiteral("Boolean");
    case FieldKind::AutoInc: return QStringLiteral("AutoInc");
    }
    return QString();
}

QStringList splitFieldList(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace store
