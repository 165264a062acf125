// lombrivo verifica: the integrity check of the archives, read-only, as text for a person
// or as one JSON document for tools. Findings are written as they are read.
#include "tools/lombrivo/Commands.h"

#include "platform/Regional.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"
#include "store/agency/Verify.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace lombrivo {

namespace {

// The two alias names verified when no alias is given on the command line.
const QString kLive = QStringLiteral("Lombrivo");
const QString kHistorical = QStringLiteral("LombrivoStorico");
// Findings printed in full for each check unless --tutti; the others are counted.
constexpr qint64 kShownPerCheck = 20;

// Singular only for exactly one: plural(0, "rilievo", "rilievi") gives "0 rilievi".
QString plural(qint64 n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// (3, 0) gives "3 rilievi", (0, 1) gives "1 segnalazione", and (0, 0) gives "nessun rilievo".
QString countsText(qint64 faults, qint64 notices)
{
    if (faults == 0 && notices == 0)
        return QStringLiteral("nessun rilievo");
    QStringList parts;
    if (faults > 0)
        parts << plural(faults, "rilievo", "rilievi");
    if (notices > 0)
        parts << plural(notices, "segnalazione", "segnalazioni");
    return parts.join(QStringLiteral(", "));
}

// Null and invalid values both read "vuoto". Doubles use the regional format with two decimals and
// grouping, and dates use the short regional date. Strings are quoted so that a text "0" can be
// told apart from a number.
QString valueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("vuoto");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("vero") : QStringLiteral("falso");
    case QMetaType::Double: return platform::Regional::current().formatFloat(QStringLiteral("#,##0.00"), v.toDouble());
    case QMetaType::QDate: return platform::Regional::current().shortDate(v.toDate());
    case QMetaType::QString: return u'"' + v.toString() + u'"';
    default: return v.toString();
    }
}

// Null and invalid values become JSON null. Every integer type goes out as a number through
// toLongLong, and dates as ISO text. Any other type is sent as its string form.
QJsonValue valueJson(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    default: return v.toString();
    }
}

// A "cassa/numero del giorno" part uses "?" for a null cassa or numero and "(data vuota)" for an
// invalid date; a row part gives the field name and its value. The result is empty when the
// finding has neither, and the text line then leaves it out.
QString where(const store::Finding &f)
{
    QStringList parts;
    if (f.hasRegistration)
        parts << QStringLiteral("%1/%2 del %3")
                     .arg(f.cassa.isNull() ? QStringLiteral("?") : f.cassa.toString(),
                          f.numero.isNull() ? QStringLiteral("?") : f.numero.toString(),
                          f.data.isValid() ? platform::Regional::current().shortDate(f.data) : QStringLiteral("(data vuota)"));
    if (!f.rowField.isEmpty())
        parts << QStringLiteral("%1 %2").arg(f.rowField, f.row.toString());
    return parts.join(QStringLiteral(", "));
}

// What the command writes, as text or JSON; both count the findings of a check and print
// at most kShownPerCheck of them unless told to print all.
class Report : public store::VerificationSink {
public:
    // The stream is held by reference and must outlive the report. Expected call order: begin;
    // then for each archive, archive, optionally archiveStarted with its
    // checkStarted/finding/checkFinished runs, then archiveFinished; and end last.
    Report(QTextStream &out, bool json, bool all) : m_out(out), m_json(json), m_all(all) {}

    // Opens the top-level JSON object and its archives array, which end closes.
    void begin()
    {
        if (m_json)
            m_out << "{\"archivi\": [";
    }

    // Resets the per-archive totals and flags. In JSON it opens the archive's object and leaves it
    // open for archiveStarted and archiveFinished to extend. The comma goes before every archive
    // after the first, which m_archives counts.
    void archive(const QString &alias, const QString &location)
    {
        m_alias = alias;
        m_location = location;
        m_faults = m_notices = 0;
        m_started = m_inCheck = false;
        if (m_json)
            m_out << (m_archives ? ",\n" : "\n") << "{\"alias\": " << str(alias) << ", \"archivio\": " << str(location);
        else if (m_archives)
            m_out << '\n';
        ++m_archives;
    }

    // Opens the "controlli" array and resets m_checks for its separators. A version of 0 or less
    // is written as null, or in text as a structure version that was never registered.
    void archiveStarted(const store::ArchiveFacts &facts) override
    {
        m_started = true;
        m_checks = 0;
        const QString kind = facts.historical ? QStringLiteral("storico") : QStringLiteral("corrente");
        if (m_json) {
            m_out << ", \"tipo\": " << str(kind) << ", \"versione\": "
                  << (facts.version > 0 ? QString::number(facts.version) : QStringLiteral("null")) << ", \"controlli\": [";
            return;
        }
        m_out << QStringLiteral("Archivio '%1' (%2): archivio %3, %4\n")
                     .arg(m_alias, m_location, kind,
                          facts.version > 0 ? QStringLiteral("struttura versione %1").arg(facts.version)
                                            : QStringLiteral("versione della struttura non registrata"));
    }

    // Opens the check's object and its "elenco" array, putting a comma before every check after
    // the first. m_shown restarts at zero for the cap.
    void checkStarted(const store::CheckDescription &c) override
    {
        m_inCheck = true;
        m_shown = 0;
        if (m_json)
            m_out << (m_checks++ ? ",\n" : "\n") << "{\"codice\": " << str(c.code) << ", \"nome\": " << str(c.name)
                  << ", \"elenco\": [";
    }

    // Past the cap, findings are dropped without being written. They are still counted in the
    // CheckResult that checkFinished receives, and m_shown counts only written ones.
    void finding(const store::Finding &f) override
    {
        if (!m_all && m_shown >= kShownPerCheck)
            return;
        const QString level = f.severity == store::Severity::Fault ? QStringLiteral("rilievo") : QStringLiteral("segnalazione");
        if (m_json) {
            QJsonObject o{{QStringLiteral("controllo"), f.check},
                          {QStringLiteral("livello"), level},
                          {QStringLiteral("tabella"), f.table},
                          {QStringLiteral("problema"), f.problem}};
            if (f.hasRegistration) {
                o.insert(QStringLiteral("cassa"), valueJson(f.cassa));
                o.insert(QStringLiteral("numero"), valueJson(f.numero));
                o.insert(QStringLiteral("data"), f.data.isValid() ? QJsonValue(f.data.toString(Qt::ISODate)) : QJsonValue());
            }
            if (!f.rowField.isEmpty()) {
                o.insert(QStringLiteral("campo_riga"), f.rowField);
                o.insert(QStringLiteral("riga"), valueJson(f.row));
            }
            QJsonObject values;
            for (const auto &[name, value] : f.values)
                values.insert(name, valueJson(value));
            o.insert(QStringLiteral("valori"), values);
            if (!f.remedy.isEmpty())
                o.insert(QStringLiteral("rimedio"), f.remedy);
            // Each finding is one compact JSON object on its own line, comma-separated after the
            // first.
            m_out << (m_shown ? ",\n" : "\n") << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        } else {
            QString line = QStringLiteral("%1 %2 %3").arg(f.check, level, f.table);
            if (const QString w = where(f); !w.isEmpty())
                line += u' ' + w;
            line += QStringLiteral(": ") + f.problem;
            QStringList values;
            for (const auto &[name, value] : f.values)
                values << QStringLiteral("%1 = %2").arg(name, valueText(value));
            if (!values.isEmpty())
                line += QStringLiteral(" (%1)").arg(values.join(QStringLiteral(", ")));
            if (!f.remedy.isEmpty())
                line += QStringLiteral("; rimedio: %1").arg(f.remedy);
            m_out << line << '\n';
        }
        ++m_shown;
    }

    // Totals come from the verifier's CheckResult, not from the findings seen here. With 25
    // faults, 3 notices and a cap of 20, hidden is 28 - 20 = 8; with --tutti every finding was
    // written, so hidden is 0. The JSON branch closes the "elenco" array and then the check's
    // object.
    void checkFinished(const store::CheckResult &r) override
    {
        m_inCheck = false;
        m_faults += r.faults;
        m_notices += r.notices;
        const qint64 hidden = r.faults + r.notices - m_shown;
        if (m_json) {
            m_out << (m_shown ? "\n" : "") << "], \"eseguito\": " << (r.ran ? "true" : "false");
            if (!r.ran)
                m_out << ", \"motivo\": " << str(r.skipped);
            m_out << ", \"rilievi\": " << r.faults << ", \"segnalazioni\": " << r.notices << ", \"non_mostrati\": " << hidden
                  << '}';
            return;
        }
        QString line = QStringLiteral("  Controllo %1 (%2): ").arg(r.check->code, r.check->name);
        if (!r.ran) {
            line += QStringLiteral("non eseguito, %1").arg(r.skipped);
        } else {
            line += countsText(r.faults, r.notices);
            if (hidden > 0)
                line += QStringLiteral("; %1 (--tutti li mostra)").arg(plural(hidden, "non mostrato", "non mostrati"));
        }
        m_out << line << '\n';
    }

    // The archive's outcome; `error` when it could not be read (the findings written up
    // to there stand).
    void archiveFinished(const std::optional<QString> &error)
    {
        // An error can stop the run at any depth. Inside a check, both the list and the check
        // object are closed; after archiveStarted, the "controlli" array is closed. Notices alone
        // still give the outcome "integro"; only faults give "rilievi".
        if (m_json) {
            if (m_inCheck)
                m_out << "\n]}"; // the check the error stopped
            if (m_started)
                m_out << "\n]";
            m_out << ", \"rilievi\": " << m_faults << ", \"segnalazioni\": " << m_notices << ", \"esito\": "
                  << str(error ? QStringLiteral("illeggibile") : m_faults ? QStringLiteral("rilievi") : QStringLiteral("integro"));
            if (error)
                m_out << ", \"errore\": " << str(*error);
            m_out << '}';
            return;
        }
        // When the archive never started, no header was printed, so one is written here to give
        // the outcome line a heading.
        if (!m_started)
            m_out << QStringLiteral("Archivio '%1' (%2)\n").arg(m_alias, m_location);
        QString outcome;
        if (error)
            outcome = QStringLiteral("illeggibile (%1)").arg(*error);
        else if (m_faults > 0)
            outcome = countsText(m_faults, m_notices);
        else if (m_notices > 0)
            outcome = QStringLiteral("integro, con %1").arg(plural(m_notices, "segnalazione", "segnalazioni"));
        else
            outcome = QStringLiteral("integro");
        m_out << QStringLiteral("Esito di '%1': %2\n").arg(m_alias, outcome);
    }

    // Closes the archives array and puts the exit code into the document as its "esito".
    void end(int code)
    {
        if (m_json)
            m_out << "\n], \"esito\": " << code << "}\n";
    }

private:
    // JSON-escapes a string by serialising a one-element array and cutting off the brackets. The
    // quotes stay, so ["a\"b"] yields "a\"b".
    static QString str(const QString &s)
    {
        const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(a.mid(1, a.size() - 2));
    }

    QTextStream &m_out;
    bool m_json;
    bool m_all;
    QString m_alias, m_location;
    // Number of archives opened so far; it only decides whether a separator is needed.
    int m_archives = 0;
    int m_checks = 0;
    bool m_started = false;
    bool m_inCheck = false;
    // Findings written for the current check; compared with kShownPerCheck and used to compute the
    // hidden count.
    qint64 m_shown = 0;
    // Totals for the current archive, summed over its checks and reset by archive().
    qint64 m_faults = 0;
    qint64 m_notices = 0;
};

// Long text wrapped at `width`, each line after the first indented by `indent`.
QString wrapped(const QString &text, int indent, int width)
{
    // Greedy wrapping by words. The indent is counted on every line, including the first, because
    // the caller has already written a head of that width. A word longer than the room left still
    // goes on a line of its own, and empty text gives an empty result.
    QString out, line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            out += line + u'\n' + QString(indent, u' ');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + line;
}

} // namespace

QString verificaHelp()
{
    QString text = QStringLiteral(
        "Verifica l'integrità degli archivi senza modificarli. Ogni archivio è letto in una sola\n"
        "transazione di lettura: i controlli vedono un solo stato dell'archivio anche mentre le\n"
        "casse registrano. Senza ALIAS verifica Lombrivo e, se esiste, LombrivoStorico; l'archivio\n"
        "storico prende cambio e codici da Lombrivo, come Rilevo.\n"
        "\n"
        "  --json   un solo documento JSON, per gli strumenti\n"
        "  --tutti  mostra tutti i rilievi (altrimenti al più %1 per controllo; gli altri sono\n"
        "           contati)\n"
        "\n"
        "Una riga per rilievo: controllo, livello, tabella, registrazione (cassa/numero del giorno)\n"
        "o riga, che cosa non va e i valori trovati; ogni controllo chiude con il suo riepilogo. Un\n"
        "rilievo è una regola su cui contano i programmi che l'archivio non rispetta; una\n"
        "segnalazione è un dato che i programmi accettano e mostrano così com'è, da guardare. Nulla\n"
        "viene corretto; dove un altro comando rimedia senza rischi, la riga lo dice.\n"
        "\n"
        "Controlli:\n")
                       .arg(kShownPerCheck);
    for (const store::CheckDescription &c : store::archiveChecks()) {
        // A field width of -13 left-aligns the code in 13 columns. With the two leading spaces
        // that makes 15, which is the indent passed to wrapped, so descriptions line up; a code
        // longer than 13 pushes its line out.
        QString head = QStringLiteral("  %1").arg(c.code, -13);
        QString body = c.name + QStringLiteral(": ") + c.description;
        // Checks that do not run on the historical archive are marked in the help.
        if (!c.historical)
            body += QStringLiteral(" Solo archivio corrente.");
        text += head + wrapped(body, 15, 92) + u'\n';
    }
    text += QStringLiteral("\nEsce con 0 se gli archivi sono integri (anche con segnalazioni), 1 se c'è almeno un\n"
                           "rilievo, 2 se un archivio non si può leggere.");
    return text;
}

int verificaCommand(const QStringList &words, Io &io)
{
    const Args a = Args::parse(words, {{QStringLiteral("json"), false}, {QStringLiteral("tutti"), false}});
    if (a.help()) {
        io.out << commandUsage(*findCommand(QStringLiteral("verifica")));
        return ExitOk;
    }
    QStringList aliases;
    // Every name must resolve to a stored alias. Names that resolve to the same stored spelling
    // are verified only once, in the order first given.
    for (const QString &name : a.positional()) {
        const QString stored = storedAliasName(name);
        if (stored.isEmpty())
            throw Failure(QStringLiteral("l'alias '%1' non esiste (vedere 'lombrivo alias list')").arg(name));
        if (!aliases.contains(stored))
            aliases << stored;
    }
    const QString live = storedAliasName(kLive);
    // With no names given, the live alias is required and the historical one is added only if it
    // is stored.
    if (aliases.isEmpty()) {
        if (live.isEmpty())
            throw Failure(QStringLiteral("l'alias Lombrivo non esiste: indicare gli alias degli archivi da verificare"));
        aliases << live;
        if (const QString historical = storedAliasName(kHistorical); !historical.isEmpty())
            aliases << historical;
    }

    store::Session &session = store::Session::instance();
    Report report(io.out, a.has(QStringLiteral("json")), a.has(QStringLiteral("tutti")));
    // The live reference is read at most once, and only when verifyArchive asks for it. A missing
    // alias or a read error is stored as text in `unavailable` instead of being thrown, so the run
    // goes on.
    std::optional<store::LiveReference> reference;
    const auto liveReference = [&]() -> const store::LiveReference & {
        if (!reference) {
            if (live.isEmpty()) {
                reference.emplace();
                reference->unavailable = QStringLiteral("l'alias Lombrivo, da cui prendere cambio e codici, non esiste");
            } else {
                try {
                    reference = store::readLiveReference(session.connectionFor(live));
                } catch (const store::DatabaseError &e) {
                    reference.emplace();
                    reference->unavailable = QStringLiteral("l'archivio corrente Lombrivo non si legge: %1").arg(e.message());
                }
            }
        }
        return *reference;
    };

    bool unreadable = false, faults = false;
    report.begin();
    for (const QString &alias : aliases) {
        // The location is redacted before it is printed or put into the JSON.
        report.archive(alias, store::Location::redacted(session.aliasUrl(alias)));
        try {
            const store::VerificationTotals t =
                store::verifyArchive(session.connectionFor(alias), report, {}, liveReference);
            faults = faults || t.faults > 0;
            report.archiveFinished(std::nullopt);
        } catch (const store::DatabaseError &e) {
            unreadable = true;
            report.archiveFinished(e.message());
            io.err << QStringLiteral("lombrivo: l'archivio '%1' non si può leggere: %2\n").arg(alias, e.message());
        }
    }
    // An unreadable archive outranks faults, and faults outrank success, whatever the order of the
    // archives.
    const int code = unreadable ? ExitError : faults ? ExitRefused : ExitOk;
    report.end(code);
    return code;
}

} // namespace lombrivo
