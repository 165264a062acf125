/*
 * Runs the lombrivo command line: `run` handles help and version itself, looks the first word up
 * in a static table of commands and passes the remaining words to that command's function. Each
 * exception type caught at the top is turned into a message on the error stream and an exit code.
 * Commands read their words through Args::parse, which wraps QCommandLineParser and turns its
 * failures into specific usage errors, then check the count of positional words with
 * expectPositional. The helpers normalise and check location URLs, find stored aliases whatever
 * their case, and read whole-number and date options strictly.
 */
#include "tools/lombrivo/Commands.h"

#include "store/Dialect.h"
#include "store/Error.h"
#include "store/Session.h"

#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace lombrivo {

// --- arguments ---------------------------------------------------------------------------

Args Args::parse(const QStringList &words, const QList<OptionSpec> &options)
{
    // A new parser on each call; help is always registered as -h/--help, so every command accepts
    // it even with an empty option list.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    for (const OptionSpec &o : options)
        parser.addOption(o.takesValue ? QCommandLineOption(o.name, QString(), QStringLiteral("valore"))
                                      : QCommandLineOption(o.name));
    // Names not in the spec, "h" and "help" among them, count as flags here.
    const auto takesValue = [&options](const QString &name) {
        for (const OptionSpec &o : options)
            if (o.name == name)
                return o.takesValue;
        return false;
    };
    // The words the parser reads as options: those before "--".
    const qsizetype end = words.indexOf(QStringLiteral("--"));
    // With no "--" the index is -1 and every word counts; for ["--x", "--", "-y"] only "--x" is
    // kept, so a word after "--" is never blamed as an option.
    const QStringList optionWords = end < 0 ? words : words.mid(0, end);

    // The parser expects a program name as its first word and drops it, hence the prepended
    // "lombrivo".
    if (!parser.parse(QStringList{QStringLiteral("lombrivo")} + words)) {
        // The options are written "--name" (a single dash only in "-h"): a word of one dash
        // is named whole, as it was written.
        if (!parser.unknownOptionNames().isEmpty()) {
            // QCommandLineParser reports the name without dashes, and by default reads a
            // single-dash word such as "-xyz" as the letters x, y, z, so the reported name may be
            // only one letter of what was typed.
            const QString name = parser.unknownOptionNames().first();
            // The unknown name was typed in long form if some option word is exactly "--name" or
            // begins "--name=".
            const bool longForm = std::any_of(optionWords.cbegin(), optionWords.cend(), [&name](const QString &w) {
                return w == QStringLiteral("--") + name || w.startsWith(QStringLiteral("--") + name + u'=');
            });
            // Otherwise the first single-dash word, other than "-h" and a lone "-", is named
            // whole: "-xyz" is reported as "-xyz", not "--x".
            if (!longForm)
                for (const QString &w : optionWords)
                    if (w.size() > 1 && w.startsWith(u'-') && !w.startsWith(u"--") && w != u"-h")
                        throw UsageError(QStringLiteral("opzione sconosciuta: %1").arg(w));
            // Reached when the name was written in long form, or when no single-dash word was
            // found.
            throw UsageError(QStringLiteral("opzione sconosciuta: --%1").arg(name));
        }
        // A value missing at the end of the line, or one given to an option without.
        const QString last = words.isEmpty() ? QString() : words.last();
        // For example, a line ending in "--cassa" where cassa takes a value; mid(2) strips the two
        // dashes before the lookup.
        if (last.startsWith(u"--") && !last.contains(u'=') && takesValue(last.mid(2)))
            throw UsageError(QStringLiteral("manca il valore dell'opzione %1").arg(last));
        // A value given to a flag: "-h=…" names the whole word, "--si=1" names "--si".
        for (const QString &w : optionWords)
            if (w.startsWith(u"-h="))
                throw UsageError(QStringLiteral("opzione sconosciuta: %1").arg(w));
            else if (w.startsWith(u"--") && w.contains(u'=') && !takesValue(w.mid(2).section(u'=', 0, 0)))
                throw UsageError(QStringLiteral("l'opzione %1 non vuole un valore").arg(w.section(u'=', 0, 0)));
        // Any other failure keeps the parser's own wording.
        throw UsageError(parser.errorText());
    }

    Args a;
    // Each option once, with a value where it takes one.
    for (const QString &name : parser.optionNames()) {
        if (name == u"h" || name == u"help") {
            a.m_flags.insert(QStringLiteral("help"));
            continue;
        }
        // has() looks at what has already been recorded, so a second "--cassa" is refused.
        if (a.has(name))
            throw UsageError(QStringLiteral("l'opzione --%1 è ripetuta").arg(name));
        if (takesValue(name)) {
            // Repeats are refused above, so the first value is the only one.
            const QString value = parser.values(name).constFirst();
            // "--dest=" parses with an empty value; that is refused here, not left to the command.
            if (value.isEmpty())
                throw UsageError(QStringLiteral("il valore dell'opzione --%1 è vuoto").arg(name));
            a.m_values.insert(name, value);
        } else {
            a.m_flags.insert(name);
        }
    }
    // The positional words include those after "--".
    a.m_positional = parser.positionalArguments();
    return a;
}

void Args::expectPositional(int n) const
{
    // Too few gives a general message; too many names the first extra word, at index n: with n = 1
    // and ["list", "x"] it names "x".
    if (m_positional.size() < n)
        throw UsageError(QStringLiteral("mancano degli argomenti"));
    if (m_positional.size() > n)
        throw UsageError(QStringLiteral("argomento in più: %1").arg(m_positional.at(n)));
}

// --- the table of commands ----------------------------------------------------------------

const QList<Command> &commands()
{
    // A function-local static, built once on the first call; its order is the order of the command
    // lines in usage(), and verificaHelp() is called only at that point.
    static const QList<Command> table = {
        {QStringLiteral("init"),
         QStringLiteral("lombrivo init [--alias NOME] [--path FILE | --url URL] [--demo]"),
         QStringLiteral(
             "Crea un archivio vuoto e ne registra l'alias nella configurazione del motore (engine.ini).\n"
             "\n"
             "  --alias NOME  alias dell'archivio (predefinito: Lombrivo); LombrivoStorico crea\n"
             "                l'archivio storico (solo le tabelle delle registrazioni)\n"
             "  --path FILE   file SQLite dell'archivio\n"
             "  --url URL     indirizzo dell'archivio: sqlite:/percorso/file.sqlite oppure\n"
             "                postgresql://utente@host:porta/database?schema=nome\n"
             "                (la password non va nell'indirizzo ma nel file .pgpass)\n"
             "  --demo        riempie l'archivio con i dati dimostrativi dell'anno in corso\n"
             "                (per LombrivoStorico: i due anni precedenti)\n"
             "\n"
             "Senza --path e --url l'archivio va nella cartella degli archivi: lombrivo.sqlite,\n"
             "storico.sqlite per LombrivoStorico, <alias in minuscolo>.sqlite per gli altri alias.\n"
             "L'archivio si costruisce completo in un file temporaneo accanto (<file>.init), poi va al\n"
             "suo posto e solo allora se ne registra l'alias: un init interrotto non lascia archivi a\n"
             "metà. Rifiuta un alias già registrato e un file che esiste già."),
         &initCommand},
        {QStringLiteral("alias"),
         QStringLiteral("lombrivo alias list\n"
                        "lombrivo alias add NOME URL\n"
                        "lombrivo alias remove NOME"),
         QStringLiteral(
             "Gestisce gli alias registrati nella configurazione del motore (engine.ini).\n"
             "\n"
             "  list          una riga per alias: NOME<TAB>URL\n"
             "  add           registra un alias per un archivio esistente\n"
             "  remove        toglie l'alias (l'archivio resta dov'è)"),
         &aliasCommand},
        {QStringLiteral("storno"),
         QStringLiteral("lombrivo storno --cassa N --numero N --data GG/MM/AAAA [--si]"),
         QStringLiteral(
             "Storna una registrazione dell'archivio corrente, come il pulsante \"Storno\" di Rilevo:\n"
             "scrive la registrazione di storno sulla cassa operativa con il numero e la data di\n"
             "lavoro di quella cassa, toglie assegni e titoli, storna o cancella le righe di Coge\n"
             "e fa avanzare il contatore della cassa.\n"
             "\n"
             "  --cassa N        cassa della registrazione da stornare\n"
             "  --numero N       numero della registrazione\n"
             "  --data GG/MM/AAAA  data della registrazione\n"
             "  --si             non chiede conferma\n"
             "\n"
             "Esce con 1 se lo storno è rifiutato (registrazione già stornata, storno di un'altra,\n"
             "Riporto Saldi) o non confermato. Se l'archivio storico non si può scrivere lo storno\n"
             "riesce lo stesso: l'esito dei titoli resta in sospeso (vedi lombrivo anticipi)."),
         &stornoCommand},
        {QStringLiteral("transito"),
         QStringLiteral("lombrivo transito --dal GG/MM/AAAA --al GG/MM/AAAA --tipo stampa|prova|definitiva\n"
                        "                  [--dest CARTELLA] [--pdf FILE]"),
         QStringLiteral(
             "Transito al Coge come in LedgerFeed: seleziona le righe di contabilità del periodo non ancora\n"
             "trasferite e ne fa la stampa; con prova e definitiva scrive il file Coge nella cartella\n"
             "indicata (la domanda di conferma ha risposta sì); la definitiva segna come trasferite le\n"
             "righe scritte nel file.\n"
             "\n"
             "  --dal, --al GG/MM/AAAA  il periodo, estremi compresi\n"
             "  --tipo TIPO             stampa (solo stampa), prova o definitiva\n"
             "  --dest CARTELLA         cartella del file Coge (per prova e definitiva)\n"
             "  --pdf FILE              salva la stampa in un file PDF\n"
             "\n"
             "Esce con 1 se non ci sono righe da trasferire nel periodo, se la data finale precede\n"
             "quella iniziale o se una riga non entra nel tracciato del file (nulla è scritto né segnato)."),
         &transitoCommand},
        {QStringLiteral("copia"),
         QStringLiteral("lombrivo copia DA A [--sostituisci]"),
         QStringLiteral(
             "Copia ogni tabella dell'archivio dell'alias DA in quello dell'alias A, anche tra motori\n"
             "diversi (da SQLite a PostgreSQL e ritorno), in una sola transazione sull'archivio A:\n"
             "righe, identità e contatori restano quelli dell'origine. Crea le tabelle che mancano in A.\n"
             "Stampa per ogni tabella le righe e le somme degli importi nei due archivi; se non\n"
             "coincidono non copia nulla.\n"
             "\n"
             "  --sostituisci  svuota prima l'archivio A se contiene già dei dati (senza l'opzione\n"
             "                la copia in un archivio non vuoto è rifiutata)"),
         &copiaCommand},
        {QStringLiteral("importa"),
         QStringLiteral("lombrivo importa CARTELLA ALIAS [--sostituisci] [--prova]"),
         QStringLiteral(
             "Porta nell'archivio dell'alias ALIAS (creato prima con lombrivo init) le tabelle Paradox\n"
             "dell'agenzia che si trovano nella CARTELLA: quella dell'archivio corrente (tutte le tabelle)\n"
             "o quella dell'archivio storico (le sole tabelle delle registrazioni), in una sola\n"
             "transazione. Righe, contatori e numeri delle registrazioni restano quelli delle tabelle.\n"
             "Prima di scrivere controlla che ci siano tutte le tabelle e tutti i campi, del tipo giusto\n"
             "(i campi in più sono segnalati e lasciati); prima di confermare confronta per ogni tabella\n"
             "le righe e le somme degli importi lette e scritte, e se non coincidono non importa nulla.\n"
             "\n"
             "  --sostituisci  svuota prima l'archivio se contiene già dei dati (senza l'opzione\n"
             "                l'importazione in un archivio non vuoto è rifiutata)\n"
             "  --prova        legge, scrive e controlla tutto, poi annulla: l'archivio resta com'era\n"
             "\n"
             "Esce con 1 se l'importazione è rifiutata (tabella o campo mancante o di altro tipo,\n"
             "tabella protetta da password, archivio non vuoto), con 2 per una tabella danneggiata o\n"
             "un errore dell'archivio."),
         &importaCommand},
        {QStringLiteral("anticipi"),
         QStringLiteral("lombrivo anticipi"),
         QStringLiteral(
             "Registra nell'archivio storico l'esito \"A\" dei titoli di anticipi che gli storni non hanno\n"
             "potuto segnare al momento (archivio storico bloccato, mancante o in sola lettura).\n"
             "Gli storni e l'avvio di Rilevo lo fanno da sé; il comando serve a farlo subito.\n"
             "\n"
             "Esce con 2 se qualche esito resta in sospeso."),
         &anticipiCommand},
        {QStringLiteral("verifica"), QStringLiteral("lombrivo verifica [ALIAS...] [--json] [--tutti]"), verificaHelp(),
         &verificaCommand},
    };
    // Returned by reference, so the pointers that findCommand hands out stay valid for the rest of
    // the program.
    return table;
}

const Command *findCommand(const QString &name)
{
    // Exact, case-sensitive match on the name; nullptr for an unknown one.
    for (const Command &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString usage()
{
    QString text = QStringLiteral("Uso: lombrivo <comando> [argomenti]\n"
                                  "\n"
                                  "Amministrazione degli archivi dell'agenzia.\n"
                                  "\n"
                                  "Comandi:\n");
    // A synopsis of several lines, such as that of alias, gives one indented line each.
    for (const Command &c : commands())
        for (const QString &line : c.synopsis.split(u'\n'))
            text += QStringLiteral("  ") + line + u'\n';
    text += QStringLiteral("  lombrivo help [COMANDO]\n"
                           "\n"
                           "Opzioni:\n"
                           "  -h, --help     mostra questo aiuto; lombrivo COMANDO --help (o lombrivo help\n"
                           "                 COMANDO) mostra l'aiuto del comando con le sue opzioni\n"
                           "  -v, --version  mostra la versione ed esce\n"
                           "\n"
                           "Gli alias degli archivi stanno in engine.ini: prima quello dell'amministratore\n"
                           "(/etc/xdg/moravista/engine.ini, comune a tutti gli utenti), poi quello dell'utente\n"
                           "(~/.config/moravista/engine.ini, o nella cartella indicata da MORAVISTA_HOME), che\n"
                           "prevale; lombrivo alias cambia solo quello dell'utente.\n"
                           "\n"
                           "Esce con 0 se tutto è andato bene, 1 se l'operazione è stata rifiutata,\n"
                           "2 per un errore (argomenti sbagliati, errore dell'archivio).\n");
    return text;
}

QString commandUsage(const Command &c)
{
    QString text;
    const QStringList lines = c.synopsis.split(u'\n');
    // "Uso: " is five characters, so the later lines are indented by five spaces to line up under
    // the first.
    for (int i = 0; i < lines.size(); ++i)
        text += (i == 0 ? QStringLiteral("Uso: ") : QStringLiteral("     ")) + lines.at(i) + u'\n';
    // A blank line separates the synopsis from the help.
    return text + u'\n' + c.help + u'\n';
}

// --- running -------------------------------------------------------------------------------

int run(const QStringList &arguments, Io &io)
{
    // Declared outside the try so the UsageError handler knows whether a command had been found:
    // it then prints that command's usage, otherwise the whole tool's.
    const Command *command = nullptr;
    try {
        // No words at all is a usage error: the usage goes to the error stream with exit 2.
        if (arguments.isEmpty()) {
            io.err << usage();
            return ExitError;
        }
        const QString name = arguments.first();
        // Help is answered before the command lookup; "help X" with an unknown X is a usage error,
        // and words after X are ignored.
        if (name == u"help" || name == u"--help" || name == u"-h") {
            if (arguments.size() > 1) {
                const Command *c = findCommand(arguments.at(1));
                if (!c)
                    throw UsageError(QStringLiteral("comando sconosciuto: %1").arg(arguments.at(1)));
                io.out << commandUsage(*c);
            } else {
                io.out << usage();
            }
            return ExitOk;
        }
        // Handled only as the first word; after a command name, "-v" goes to that command's own
        // option parsing.
        if (name == u"--version" || name == u"-v") {
            io.out << platform::versionText(QStringLiteral("lombrivo"));
            return ExitOk;
        }
        command = findCommand(name);
        if (!command)
            throw UsageError(QStringLiteral("comando sconosciuto: %1").arg(name));
        // The command receives its words without its own name.
        return command->run(arguments.mid(1), io);
    } catch (const UsageError &e) {
        io.err << "lombrivo: " << e.message() << "\n\n" << (command ? commandUsage(*command) : usage());
        return ExitError;
    } catch (const Refusal &e) {
        io.err << "lombrivo: " << e.message() << '\n';
        return ExitRefused;
    } catch (const Failure &e) {
        io.err << "lombrivo: " << e.message() << '\n';
        return ExitError;
    } catch (const store::DatabaseError &e) {
        io.err << "lombrivo: errore dell'archivio: " << e.message() << '\n';
        return ExitError;
    } catch (const std::exception &e) {
        // what() is narrow text, decoded with the local 8-bit encoding.
        io.err << "lombrivo: errore: " << QString::fromLocal8Bit(e.what()) << '\n';
        return ExitError;
    }
}

// --- helpers -------------------------------------------------------------------------------

QString normalizedUrl(const QString &url)
{
    // engine.ini is a plain file: the server password belongs in .pgpass. Checked before
    // anything else, so that no message repeats the secret.
    if (store::Location::carriesSecret(url))
        throw store::DatabaseError(QStringLiteral("l'indirizzo contiene una password, che non va nella configurazione: "
                                                  "indicarla nel file .pgpass dell'utente"));
    // Parsed only after the secret check, so a parse error message cannot repeat a password.
    store::Location loc = store::Location::parse(url);
    // For example, "sqlite:data/../a.sqlite" given from /home/u becomes "sqlite:/home/u/a.sqlite";
    // the URL is rebuilt from the cleaned path, while other schemes return loc.url as parsed.
    if (loc.scheme == u"sqlite") {
        // Stored absolute and plain: its meaning never depends on the folder a program
        // starts from, and one file has one spelling.
        loc.path = QDir::cleanPath(QFileInfo(loc.path).absoluteFilePath());
        loc.url = QStringLiteral("sqlite:") + loc.path;
    }
    // The dialect chosen by the scheme checks the location before the URL is returned.
    store::Dialect::forScheme(loc.scheme)->checkLocation(loc);
    return loc.url;
}

QString storedAliasName(const QString &name)
{
    // The comparison ignores case, and the first match in the iteration order of the stored
    // aliases is returned with its stored spelling.
    const auto stored = store::Session::instance().persistentAliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

QString aliasOrRefuse(const QString &name)
{
    // The same lookup as storedAliasName, but a missing alias is a refusal (exit 1), not an empty
    // result.
    const QString stored = storedAliasName(name);
    if (stored.isEmpty())
        throw Refusal(QStringLiteral("l'alias '%1' non esiste (vedere 'lombrivo alias list')").arg(name));
    return stored;
}

void checkAliasName(const QString &name)
{
    // aliasNameProblem returns the reason a name is refused, or an empty string when it is
    // accepted.
    if (const QString why = store::Session::aliasNameProblem(name); !why.isEmpty())
        throw UsageError(QStringLiteral("nome di alias non valido: '%1' (%2)").arg(name, why));
}

int digitsOption(const Args &a, const QString &option)
{
    // What is written is what is meant: " 10" or "+10" are not taken for 10 by a command
    // that writes.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // An option that was not given reads as empty, fails the pattern and is a usage error.
    const QString text = a.value(option);
    if (!digits.match(text).hasMatch())
        throw UsageError(QStringLiteral("--%1 vuole un numero intero non negativo scritto in cifre (da 0 a 999999999), "
                                        "non '%2'")
                             .arg(option, text));
    // At most nine digits, so the value fits in an int (999999999 is below 2^31−1); "007" gives 7.
    return text.toInt();
}

QDate dateOption(const Args &a, const QString &option)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QString text = a.value(option);
    const QRegularExpressionMatch m = form.match(text);
    // The captures are passed to QDate as year, month, day; a date that does not exist, such as
    // 31/02/2024, is invalid and refused, as is any year below 1.
    const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    if (!d.isValid() || d.year() < 1)
        throw UsageError(QStringLiteral("--%1 vuole una data GG/MM/AAAA valida, non '%2'").arg(option, text));
    return d;
}

} // namespace lombrivo
