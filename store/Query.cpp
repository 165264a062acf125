#include "store/Query.h"
#include "store/Connection.h"
#include "store/Error.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace store {

namespace {

QVariant computedValue(FieldKind kind, const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    if (kind == FieldKind::Integer) {
        const qlonglong l = v.toLongLong();
        if (l > std::numeric_limits<int>::max() || l < std::numeric_limits<int>::min())
            return v.toDouble();
        return int(l);
    }
    if (kind == FieldKind::Float)
        return v.toDouble();
    return v;
}

// Tables named after FROM or JOIN in the text of a query.
QList<TableInfo> tablesNamedIn(const QString &text, Connection &c)
{
    QList<TableInfo> tables;
    static const QRegularExpression from(QStringLiteral("\\b(?:from|join)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = from.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (auto t = c.findTable(m.captured(1)))
            tables << c.tableInfo(*t);
    }
    return tables;
}

// A column of the result that the query shows as a field.
struct Column {
    FieldDef def;
    int index;       // in the result
    bool fromTable;  // named after a field of a table of the text; otherwise computed
};

// A server folds unquoted names to lower case: a computed column takes the spelling the
// statement's text gives it ("count(*) as Quante" names the field Quante on every backend).
// The first match of the name as a word (the bounds `\b` gives, word characters being
// ASCII letters, digits and "_"), case aside. A plain scan: this runs for every computed
// column of every query opened.
QString spelledAsWritten(const QString &name, const QString &text)
{
    const auto inWord = [](QChar ch) {
        return ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == u'_');
    };
    const qsizetype n = name.size();
    if (n == 0)
        return name;
    for (qsizetype from = 0;;) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return name;
        const bool before = at > 0 && inWord(text.at(at - 1));
        const bool after = at + n < text.size() && inWord(text.at(at + n));
        if (before != inWord(name.front()) && after != inWord(name.back()))
            return text.mid(at, n);
        from = at + 1;
    }
}

// The columns of the result, the hidden identity left out. A column named after a field
// of a table in the text is that field: its name as the table declares it, its kind and
// display format.
QList<Column> describeColumns(const QStringList &names, const QList<TableInfo> &tables, const QString &text)
{
    QList<Column> columns;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (name.compare(Dialect::hiddenIdentity(), Qt::CaseInsensitive) == 0)
            continue;
        Column col{FieldDef{}, i, false};
        col.def.name = name;
        for (const TableInfo &t : tables) {
            const int k = t.indexOf(name);
            if (k >= 0) {
                col.def = t.fields.at(k);
                col.fromTable = true;
                break;
            }
        }
        if (!col.fromTable)
            col.def.name = spelledAsWritten(name, text);
        columns << col;
    }
    return columns;
}

std::vector<QVector<QVariant>> readRows(QSqlQuery &q, const QList<Column> &columns)
{
    std::vector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(int(columns.size()));
        for (int k = 0; k < columns.size(); ++k)
            row[k] = q.value(columns.at(k).index);
        rows.push_back(row);
    }
    return rows;
}

// A computed column takes the kind of its first value that is not blank (a number when
// every value is blank).
FieldKind kindOfValues(const std::vector<QVector<QVariant>> &rows, int column)
{
    for (const auto &row : rows) {
        const QVariant &v = row.at(column);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return FieldKind::Integer;
        case QMetaType::Double: return FieldKind::Float;
        case QMetaType::Bool: return FieldKind::Boolean;
        default: return FieldKind::String;
        }
    }
    return FieldKind::Float;
}

} // namespace

Query::Query(QObject *parent)
    : DataSet(parent)
{
}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    checkInactive("cambiare il testo della query");
    m_sql = lines;
    parseParams();
}

void Query::parseParams()
{
    // Parameters are ":name" outside quoted text; "::" (a cast) is not a parameter.
    const QString text = sqlText();
    QList<Param> params;
    m_order.clear();
    m_spans.clear();
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u':')
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == u':') {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
            ++j;
        if (j == i + 1)
            continue;
        const QString name = text.mid(i + 1, j - i - 1);
        m_order << name;
        m_spans << qMakePair(i, j - i);
        bool known = false;
        for (const Param &p : params)
            known = known || p.name().compare(name, Qt::CaseInsensitive) == 0;
        if (!known) {
            Param p(name);
            for (const Param &old : m_params)
                if (old.name().compare(name, Qt::CaseInsensitive) == 0)
                    p = old; // keep a value already set
            params << p;
        }
        i = j - 1;
    }
    m_params = params;
}

Param &Query::paramByName(const QString &paramName)
{
    for (Param &p : m_params)
        if (p.name().compare(paramName, Qt::CaseInsensitive) == 0)
            return p;
    throw DatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(name(), paramName));
}

QString Query::positionalSql(QVariantList &binds, Connection &c)
{
    QString text = sqlText();
    for (int k = int(m_spans.size()) - 1; k >= 0; --k)
        text.replace(m_spans.at(k).first, m_spans.at(k).second, QStringLiteral("?"));
    for (const QString &n : m_order) {
        const Param &p = paramByName(n);
        if (!p.isBound())
            throw DatabaseError(QStringLiteral("%1: il parametro '%2' non ha un valore").arg(name(), n));
        const QVariant &v = p.value();
        if (v.typeId() == QMetaType::QDateTime)
            binds << c.dialect().dateTimeParam(v.toDateTime());
        else if (v.typeId() == QMetaType::QDate)
            binds << c.dialect().dateTimeParam(QDateTime(v.toDate(), QTime(0, 0)));
        else
            binds << v;
    }
    return text;
}

std::unique_ptr<QSqlQuery> Query::execute(Connection &c, const QString &text, const QVariantList &binds)
{
    auto q = c.prepare(text);
    c.bindAll(*q, binds);
    c.exec(*q);
    return q;
}

void Query::execSql()
{
    if (active())
        throw DatabaseError(QStringLiteral("%1: la query è aperta").arg(name()));
    Connection &c = connection();
    QVariantList binds;
    const QString text = positionalSql(binds, c);
    const auto q = execute(c, text, binds);
    m_rowsAffected = q->numRowsAffected();
    q->finish();
}

void Query::run(bool defineFields)
{
    Connection &c = connection();
    QVariantList binds;
    const QString text = positionalSql(binds, c);
    // The layouts of the tables named are read before the statement runs: a server sends
    // the rows as they come, and any other statement on the connection in the meantime
    // (a first look at a table's layout in the catalogue) would drop the rows not yet read.
    const QList<TableInfo> tables = tablesNamedIn(text, c);
    // Read whole and finished before anything else runs: the prepared statement serves
    // the next opening of the same text.
    QSqlQuery &q = c.recentStatement(text);
    c.bindAll(q, binds);
    c.exec(q);
    struct Finish { // also on the way out of an error: no read lock outlives the call
        QSqlQuery &q;
        ~Finish() { q.finish(); }
    } finish{q};
    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    QList<Column> columns = describeColumns(names, tables, text);
    std::vector<QVector<QVariant>> rows = readRows(q, columns);
    for (int k = 0; k < columns.size(); ++k)
        if (!columns.at(k).fromTable)
            columns[k].def.kind = kindOfValues(rows, k);
    // The values as the fields' kinds hold them.
    for (auto &row : rows)
        for (int k = 0; k < columns.size(); ++k) {
            const Column &col = columns.at(k);
            row[k] = col.fromTable ? c.dialect().fromDb(col.def.kind, row.at(k)) : computedValue(col.def.kind, row.at(k));
        }
    if (defineFields) {
        QList<FieldDef> defs;
        for (const Column &col : columns)
            defs << col.def;
        setDataDefs(defs);
    }
    m_rows = std::move(rows);
}

struct Query::Stream {
    std::unique_ptr<RowStream> rows;
    QList<Column> columns;
    QString text;
    QVariantList binds;
    const Dialect *dialect = nullptr; // the connection's, asked once rather than at every row
    int identity = -1;                // the result's column of the hidden identity
    QVector<QVariant> current, ahead;
    qint64 currentId = -1, aheadId = -1;
    bool hasCurrent = false;
    bool hasAhead = false;
    bool taken = false; // `current` went to the dataset's buffer, which holds the row now
    int pos = -1;    // view position of `current`
    int total = -1;  // counted by the archive when asked
};

void Query::setForwardOnly(bool forwardOnly)
{
    checkInactive("cambiare il modo di lettura della query");
    m_forwardOnly = forwardOnly;
}

void Query::startStream(bool defineFields)
{
    Connection &c = connection();
    if (m_stream && !defineFields) {
        // The same rows again, from the first.
        m_stream->rows->rewind();
        m_stream->hasCurrent = m_stream->hasAhead = m_stream->taken = false;
        m_stream->pos = -1;
        if (pull(m_stream->current, m_stream->currentId)) {
            m_stream->hasCurrent = true;
            m_stream->pos = 0;
            m_stream->hasAhead = pull(m_stream->ahead, m_stream->aheadId);
        }
        return;
    }
    m_stream.reset();
    auto st = std::make_unique<Stream>();
    st->text = positionalSql(st->binds, c);
    st->dialect = &c.dialect();
    const QList<TableInfo> tables = tablesNamedIn(st->text, c); // before the statement runs, as in run()
    st->rows = c.dialect().rowStream(c, st->text, st->binds);
    st->columns = describeColumns(st->rows->columnNames(), tables, st->text);
    if (tables.size() == 1)
        st->identity = int(st->rows->columnNames().indexOf(QRegularExpression(
            QStringLiteral("^%1$").arg(Dialect::hiddenIdentity()), QRegularExpression::CaseInsensitiveOption)));
    m_stream = std::move(st);
    Stream &s = *m_stream;
    // Computed columns take the kind of their first row's value.
    QVector<QVariant> raw;
    if (s.rows->next()) {
        s.hasCurrent = true;
        for (const Column &col : s.columns)
            raw << s.rows->value(col.index);
        std::vector<QVector<QVariant>> first{raw};
        for (int k = 0; k < s.columns.size(); ++k)
            if (!s.columns.at(k).fromTable)
                s.columns[k].def.kind = kindOfValues(first, k);
    } else {
        for (Column &col : s.columns)
            if (!col.fromTable)
                col.def.kind = FieldKind::Float;
    }
    if (defineFields) {
        QList<FieldDef> defs;
        for (const Column &col : s.columns)
            defs << col.def;
        setDataDefs(defs);
    }
    if (s.hasCurrent) {
        s.current.resize(s.columns.size());
        for (int k = 0; k < s.columns.size(); ++k) {
            const Column &col = s.columns.at(k);
            s.current[k] = col.fromTable ? c.dialect().fromDb(col.def.kind, raw.at(k)) : computedValue(col.def.kind, raw.at(k));
        }
        if (s.identity >= 0)
            s.currentId = s.rows->value(s.identity).toLongLong();
        s.pos = 0;
        s.hasAhead = pull(s.ahead, s.aheadId);
    }
}

bool Query::pull(QVector<QVariant> &row, qint64 &id)
{
    Stream &s = *m_stream;
    if (!s.rows->next())
        return false;
    row.resize(s.columns.size());
    for (int k = 0; k < s.columns.size(); ++k) {
        const Column &col = s.columns.at(k);
        row[k] = col.fromTable ? s.rows->fieldValue(col.index, col.def.kind, *s.dialect)
                               : computedValue(col.def.kind, s.rows->value(col.index));
    }
    id = s.identity >= 0 ? s.rows->value(s.identity).toLongLong() : -1;
    return true;
}

void Query::advanceStream()
{
    Stream &s = *m_stream;
    std::swap(s.current, s.ahead);
    std::swap(s.currentId, s.aheadId);
    ++s.pos;
    s.taken = false;
    s.hasCurrent = s.hasAhead;
    s.hasAhead = s.hasCurrent && pull(s.ahead, s.aheadId);
}

void Query::checkScroll(const char *move) const
{
    if (m_forwardOnly)
        throw DatabaseError(QStringLiteral("%1: la query si legge solo in avanti (%2 non è possibile)")
                                .arg(name(), QString::fromLatin1(move)));
}

void Query::rewind()
{
    if (m_forwardOnly && m_stream && m_stream->pos > 0)
        startStream(false);
}

qint64 Query::rowIdentity() const
{
    if (!m_forwardOnly || !m_stream || !m_stream->hasCurrent || m_pos != m_stream->pos)
        return -1;
    return m_stream->currentId;
}

int Query::totalCount()
{
    if (!m_forwardOnly)
        return rowCount();
    if (!m_stream)
        return 0;
    if (m_stream->total < 0) {
        Connection &c = connection();
        const auto q = c.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1) AS righe").arg(m_stream->text));
        c.bindAll(*q, m_stream->binds);
        c.exec(*q);
        m_stream->total = q->next() ? q->value(0).toInt() : 0;
        q->finish();
    }
    return m_stream->total;
}

int Query::rowCount() const
{
    if (!m_forwardOnly)
        return int(m_view.size());
    // As far as the cursor can see: the rows passed, the current one and the next.
    if (!m_stream || !m_stream->hasCurrent)
        return 0;
    return m_stream->pos + 1 + (m_stream->hasAhead ? 1 : 0);
}

void Query::openCursor()
{
    if (m_forwardOnly) {
        if (activeFilter())
            throw DatabaseError(QStringLiteral("%1: una query letta solo in avanti non si filtra").arg(name()));
        startStream(true);
        return;
    }
    run(true);
    m_view = filteredView(activeFilter());
}

void Query::closeCursor()
{
    m_rows.clear();
    m_view.clear();
    m_stream.reset();
}

bool Query::readCurrent(QVector<QVariant> &values)
{
    if (m_forwardOnly && m_stream && m_stream->hasCurrent && m_pos == m_stream->pos + 1 && m_stream->hasAhead)
        advanceStream();
    // The row read once, front to back: its values go to the dataset as they are, no copy
    // of each (a file reads a million rows). The stream takes the emptied vector back.
    if (m_forwardOnly && m_stream && m_stream->hasCurrent && m_pos == m_stream->pos && !m_stream->taken
        && values.size() == m_stream->current.size()) {
        values.swap(m_stream->current);
        m_stream->taken = true;
        return true;
    }
    return readRow(m_pos, values);
}

bool Query::readRow(int pos, QVector<QVariant> &values)
{
    if (m_forwardOnly) {
        if (!m_stream || !m_stream->hasCurrent || pos != m_stream->pos)
            return false;
        if (m_stream->taken) {
            // The dataset holds the row (a query read only forward is never edited).
            for (int i = 0; i < values.size(); ++i)
                values[i] = fieldValue(i);
            return true;
        }
        for (int i = 0; i < values.size() && i < m_stream->current.size(); ++i)
            values[i] = m_stream->current.at(i);
        return true;
    }
    if (pos < 0 || pos >= int(m_view.size()))
        return false;
    const auto &row = m_rows[size_t(m_view[size_t(pos)])];
    for (int i = 0; i < values.size() && i < row.size(); ++i)
        values[i] = row.at(i);
    return true;
}

void Query::reloadRows()
{
    if (m_forwardOnly) {
        // A refresh reads the archive as it is now.
        m_stream.reset();
        startStream(false);
        m_pos = m_stream->hasCurrent ? 0 : -1;
        return;
    }
    run(false);
    m_view = filteredView(activeFilter());
}

std::vector<int> Query::filteredView(const std::optional<FilterExpression> &expr) const
{
    std::vector<int> view;
    QList<int> cols;
    QVariantList lits;
    QList<bool> ne;
    if (expr) {
        for (const FilterCondition &c : expr->conditions()) {
            int col = -1;
            for (int k = 0; k < dataDefs().size(); ++k)
                if (dataDefs().at(k).name.compare(c.field, Qt::CaseInsensitive) == 0)
                    col = k;
            if (col < 0)
                throw DatabaseError(QStringLiteral("Filtro non valido «%1»: il campo %2 non esiste nella query %3")
                                        .arg(expr->text(), c.field, name()));
            cols << col;
            lits << filterValue(expr->text(), dataDefs().at(col), c, regional());
            ne << c.notEqual;
        }
    }
    for (int r = 0; r < int(m_rows.size()); ++r) {
        bool ok = true;
        for (int k = 0; k < cols.size() && ok; ++k)
            ok = filterMatches(dataDefs().at(cols.at(k)).kind, m_rows[size_t(r)].at(cols.at(k)), ne.at(k), lits.at(k));
        if (ok)
            view.push_back(r);
    }
    return view;
}

void Query::applyFilter(const std::optional<FilterExpression> &expr)
{
    if (m_forwardOnly && expr)
        throw DatabaseError(QStringLiteral("%1: una query letta solo in avanti non si filtra").arg(name()));
    m_view = filteredView(expr);
}

bool Query::rowMatches(int row, const QStringList &fields, const QVariantList &values, bool ci) const
{
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = fieldByName(fields.at(i));
        const QVariant want = f.convert(values.value(i));
        const QVariant have = m_rows[size_t(row)].at(f.index());
        if (ci && f.kind() == FieldKind::String) {
            if (have.toString().compare(want.toString(), Qt::CaseInsensitive) != 0)
                return false;
        } else if (!filterMatches(f.kind(), have, false, want)) {
            return false;
        }
    }
    return true;
}

int Query::findRow(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    checkScroll("locate");
    for (int p = 0; p < int(m_view.size()); ++p)
        if (rowMatches(m_view[size_t(p)], fields, values, caseInsensitive))
            return p;
    return -1;
}

QVariant Query::lookupValue(const QString &keyFields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    checkScroll("lookup");
    const int pos = findRow(splitFieldList(keyFields), values, false);
    if (pos < 0)
        return QVariant();
    return m_rows[size_t(m_view[size_t(pos)])].at(fieldByName(resultField).index());
}

} // namespace store
