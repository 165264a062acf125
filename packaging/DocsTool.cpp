// Writes, at build time, what an installation needs from the programs' own help texts, so
// that it never disagrees with them:
//
//   moravista_docs <output folder>
//
//   lombrivo.1    manual page of lombrivo: its usage and every command's help
//   moravista.1   manual page of the suite's programs (Moravista, Rilevo, LedgerFeed,
//                 CurrencyCalc)
//   lombrivo.bash bash completion of lombrivo's commands, options and their values
#include "platform/CommandLine.h"
#include "shared/Programs.h"
#include "tools/lombrivo/Commands.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// --- manual pages ----------------------------------------------------------------------

// Text made safe for roff: backslashes and hyphens kept as typed, no line taken for a
// request.
QString roff(const QString &text)
{
    // The order of the two replacements matters: backslashes become \e first, so the backslashes
    // that the hyphen escapes add are not escaped again. For example, "a-b\c" becomes "a\-b\ec";
    // with the steps swapped, the hyphen's escape would turn into "\e-".
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\e"));
    out.replace(u'-', QStringLiteral("\\-"));
    // The text is split into lines because roff takes a line that begins with "." or "'" as a
    // request. A zero-width \& in front keeps such a line as text, and every other line is left as
    // it is.
    QStringList lines = out.split(u'\n');
    for (QString &line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(u'\n');
}

QString preformatted(const QString &text)
{
    // The .nf/.fi pair makes roff keep the help text's own line breaks and column alignment
    // instead of filling the lines into a paragraph.
    return QStringLiteral(".nf\n") + roff(text) + QStringLiteral("\n.fi\n");
}

// A help text in its paragraphs (blank-line separated), without trailing blanks.
QStringList paragraphs(const QString &text)
{
    QStringList out;
    // With three or more newlines between paragraphs, the split on "\n\n" leaves leading newlines
    // on the next piece, and the loop strips them. Trailing whitespace is chopped, and a piece
    // left empty is dropped. For example, "a\n\n\nb \n" gives "a" and "b".
    for (QString p : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        while (p.startsWith(u'\n'))
            p.remove(0, 1);
        while (!p.isEmpty() && p.back().isSpace())
            p.chop(1);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

// The paragraph that begins with a heading ("Opzioni:"), without the heading line.
QString section(const QStringList &paras, const QString &heading)
{
    // This returns the first paragraph that starts with the heading, from just after its first
    // newline. If no paragraph starts with the heading, the result is an empty string. If the
    // heading paragraph has no newline, indexOf gives -1, so the whole paragraph is returned.
    for (const QString &p : paras)
        if (p.startsWith(heading))
            return p.mid(p.indexOf(u'\n') + 1);
    return QString();
}

QString header(const QString &name)
{
    // The .TH line puts the upper-cased name, manual section 1 and an empty date into the page
    // title, with the suite version in the footer. The first line is a roff comment.
    return QStringLiteral(".\\\" Generated from the programs' help texts at build time.\n"
                          ".TH %1 1 \"\" \"Moravista %2\" \"Comandi di Moravista\"\n"
                          // Italian words: no English hyphenation, ragged right.
                          ".nh\n.ad l\n")
        .arg(name.toUpper(), platform::suiteVersion());
}

QString filesAndEnvironment()
{
    return QStringLiteral(
        ".SH FILE\n"
        ".TP\n\\fI/etc/xdg/moravista/moravista.ini\\fR, \\fI~/.config/moravista/moravista.ini\\fR\n"
        "Le impostazioni dell'installazione: prima quelle dell'amministratore, comuni a tutti gli\n"
        "utenti della postazione, poi quelle dell'utente, che prevalgono.\n"
        ".TP\n\\fI/etc/xdg/moravista/engine.ini\\fR, \\fI~/.config/moravista/engine.ini\\fR\n"
        "Gli alias degli archivi (sezione [Aliases]), con la stessa precedenza.\n"
        ".TP\n\\fI~/.local/share/moravista/archives/\\fR\n"
        "Gli archivi SQLite creati da \\fBlombrivo init\\fR.\n"
        ".TP\n\\fI/var/lib/moravista/DatiRegistro.dat\\fR\n"
        "L'annuncio di un aggiornamento per tutti gli utenti (anche nella cartella dei programmi o\n"
        "in \\fI~/.local/share/moravista/\\fR).\n"
        ".TP\n\\fI/usr/share/moravista/help/\\fR\n"
        "Le pagine della guida (MORAVISTA.HLP e le sue pagine).\n"
        ".SH AMBIENTE\n"
        ".TP\n\\fBMORAVISTA_HOME\\fR\n"
        "Sposta sotto una cartella sola tutti i file dell'utente: engine.ini, moravista.ini,\n"
        "registry/, archives/, run/.\n"
        ".TP\n\\fBXDG_CONFIG_DIRS\\fR\n"
        "Le cartelle della configurazione dell'amministratore (\\fI/etc/xdg\\fR se non è impostata).\n"
        ".TP\n\\fBPGPASSFILE\\fR\n"
        "Il file delle password dei server PostgreSQL (altrimenti \\fI~/.pgpass\\fR).\n");
}

QString lombrivoPage()
{
    const QStringList usage = paragraphs(lombrivo::usage());
    QString page = header(QStringLiteral("lombrivo"));
    // The summary line of the usage names the tool.
    QString summary = usage.value(1);
    // The usage paragraph at index 1 becomes the NAME line: its first letter is lower-cased and a
    // final period is dropped, so "Gestisce gli archivi." becomes "gestisce gli archivi". value(1)
    // yields an empty string when the usage has fewer than two paragraphs.
    summary = summary.left(1).toLower() + summary.mid(1);
    if (summary.endsWith(u'.'))
        summary.chop(1);
    page += QStringLiteral(".SH NOME\nlombrivo \\- ") + roff(summary) + u'\n';
    page += QStringLiteral(".SH SINTESI\n");
    QStringList synopsis;
    for (const lombrivo::Command &c : lombrivo::commands())
        synopsis << c.synopsis.split(u'\n');
    // The synopsis lists each command's synopsis lines in the order of lombrivo::commands(), then
    // the help and option forms, which no command entry carries.
    synopsis << QStringLiteral("lombrivo help [COMANDO]") << QStringLiteral("lombrivo --help | --version");
    page += preformatted(synopsis.join(u'\n'));
    page += QStringLiteral(".SH DESCRIZIONE\n");
    // The paragraphs from index 1 on become the description, including the summary paragraph. The
    // "Comandi:" and "Opzioni:" paragraphs are left out, because the COMANDI section comes from
    // the commands themselves and the OPZIONI section is taken below.
    for (const QString &p : usage.mid(1))
        if (!p.startsWith(QStringLiteral("Comandi:")) && !p.startsWith(QStringLiteral("Opzioni:")))
            page += QStringLiteral(".PP\n") + roff(p) + u'\n';
    page += QStringLiteral(".SH COMANDI\n");
    for (const lombrivo::Command &c : lombrivo::commands()) {
        page += QStringLiteral(".SS ") + roff(c.name) + u'\n';
        page += preformatted(c.synopsis);
        page += QStringLiteral(".PP\n") + preformatted(c.help);
    }
    page += QStringLiteral(".SH OPZIONI\n") + preformatted(section(usage, QStringLiteral("Opzioni:")));
    page += filesAndEnvironment();
    page += QStringLiteral(".SH \"VEDERE ANCHE\"\n\\fBmoravista\\fR(1)\n");
    return page;
}

QString programsPage()
{
    // programs.first() is used further down, so the list must not be empty.
    const QList<platform::ProgramInfo> &programs = suite::programs();
    QStringList names;
    for (const platform::ProgramInfo &p : programs)
        names << p.name;
    QString page = header(QStringLiteral("moravista"));
    page += QStringLiteral(".SH NOME\n") + names.join(QStringLiteral(", "))
        + QStringLiteral(" \\- i programmi della suite di cassa dell'agenzia\n");
    page += QStringLiteral(".SH SINTESI\n");
    QStringList synopsis;
    for (const platform::ProgramInfo &p : programs)
        synopsis << paragraphs(platform::helpText(p)).first().section(u'\n', 0, 0).mid(QStringLiteral("Uso: ").size());
    page += preformatted(synopsis.join(u'\n'));
    page += QStringLiteral(".SH DESCRIZIONE\n"
                           "I programmi della suite stanno insieme in una cartella (installati,\n"
                           "\\fI/usr/libexec/moravista/\\fR, raggiungibili da \\fI/usr/bin/\\fR): il menu\n"
                           "generale avvia ogni procedura da quella cartella.\n");
    for (const platform::ProgramInfo &p : programs) {
        page += QStringLiteral(".SS ") + p.name + u'\n';
        // The summary is capitalized and given a period here, the same way helpText prints it.
        page += roff(p.summary.left(1).toUpper() + p.summary.mid(1)) + QStringLiteral(".\n.PP\n");
        page += roff(p.description) + u'\n';
        for (const platform::ProgramInfo::Parameter &par : p.parameters)
            page += QStringLiteral(".TP\n\\fB") + roff(par.name) + QStringLiteral("\\fR\n") + roff(par.text) + u'\n';
    }
    // helpText writes the same "Opzioni:" block for every program, so the first program's help
    // text gives the options section for all of them.
    const QStringList help = paragraphs(platform::helpText(programs.first()));
    page += QStringLiteral(".SH OPZIONI\n") + preformatted(section(help, QStringLiteral("Opzioni:")));
    page += filesAndEnvironment();
    page += QStringLiteral(".SH \"VEDERE ANCHE\"\n\\fBlombrivo\\fR(1)\n");
    return page;
}

// --- bash completion -------------------------------------------------------------------

// What a command's synopsis says it takes: its literal words (the operations of "alias"),
// its options and what each one's value is, and whether it names aliases.
struct Grammar {
    // These are the literal words that may follow the command name, such as an operation of
    // "alias".
    QStringList words;
    // Every "--" option, in the order of its first appearance, plus --help.
    QStringList options;
    QList<QPair<QString, QString>> values; // option, "files" | "dirs" | "a b c" | "" (typed)
    bool aliases = false;                  // positional alias names (DA A, NOME, ALIAS...)
};

Grammar grammar(const lombrivo::Command &c)
{
    Grammar g;
    // A placeholder is an all-capitals token, optionally with slashes, such as "FILE" or "NOME".
    static const QRegularExpression placeholder(QStringLiteral("^[A-Z][A-Z/]*$"));
    for (const QString &line : c.synopsis.split(u'\n')) {
        QString clean = line;
        // Brackets become spaces, so "[--force]" yields "--force". A lone "|" is then removed,
        // while a joined "a|b|c" stays as one token and is read as a choice of values.
        clean.replace(u'[', u' ').replace(u']', u' ');
        QStringList tokens = clean.split(u' ', Qt::SkipEmptyParts);
        tokens.removeAll(QStringLiteral("|"));
        // "lombrivo <command>" first, unless the line goes on from the one before.
        const int first = tokens.value(0) == u"lombrivo" ? 2 : 0;
        for (int i = first; i < tokens.size(); ++i) {
            const QString &t = tokens.at(i);
            if (t.startsWith(QStringLiteral("--"))) {
                if (!g.options.contains(t))
                    g.options << t;
                // The token after an option is its value unless it is missing or starts with "-".
                // It is consumed by ++i so that it is not read as a placeholder or a word. "a|b|c"
                // gives the list "a b c", FILE gives files, CARTELLA gives dirs, and anything else
                // gives "", meaning the value is typed.
                const QString next = tokens.value(i + 1);
                if (next.isEmpty() || next.startsWith(u'-'))
                    continue;
                ++i;
                QString kind;
                if (next.contains(u'|'))
                    kind = next.split(u'|').join(u' ');
                else if (next == u"FILE")
                    kind = QStringLiteral("files");
                else if (next == u"CARTELLA")
                    kind = QStringLiteral("dirs");
                g.values.append({t, kind});
            } else if (QString word = QString(t).remove(QStringLiteral("...")).remove(QChar(0x2026));
                       placeholder.match(word).hasMatch()) {
                // A repeated one ("ALIAS...") names aliases as well.
                if (word == u"NOME" || word == u"DA" || word == u"A" || word == u"ALIAS")
                    g.aliases = true;
            } else if (first == 2 && i == 2 && !g.words.contains(t)) {
                // Only the first token after the command name, on a line that names the command
                // and is neither an option nor a placeholder, counts as a literal word. For
                // example, "lombrivo alias list" gives "list".
                g.words << t;
            }
        }
    }
    // --help is added after the parsing, so it is offered for every command whatever its synopsis
    // says.
    g.options << QStringLiteral("--help");
    return g;
}

QString completion()
{
    QStringList names;
    for (const lombrivo::Command &c : lombrivo::commands())
        names << c.name;
    QString s = QStringLiteral(
        "# bash completion of lombrivo, made from its help texts at build time.\n"
        "\n"
        "_lombrivo_aliases()\n"
        "{\n"
        "    lombrivo alias list 2>/dev/null | cut -f1\n"
        "}\n"
        "\n"
        "_lombrivo()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    COMPREPLY=()\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W '%1 help --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    local words= options= aliases=\n"
        "    case ${COMP_WORDS[1]} in\n")
                    .arg(names.join(u' '));
    // Each command gets a case arm. Its inner "case $prev" completes the value of the option just
    // typed and returns. Otherwise the arm sets words, options and aliases for the general
    // completion at the end.
    for (const lombrivo::Command &c : lombrivo::commands()) {
        const Grammar g = grammar(c);
        s += QStringLiteral("    %1)\n").arg(c.name);
        s += QStringLiteral("        case $prev in\n");
        for (const auto &[option, kind] : g.values) {
            QString action;
            // mapfile keeps file and folder names that contain spaces as single entries. compopt
            // -o filenames lets bash quote them and add the trailing slash, and its errors are
            // discarded where compopt is not available.
            if (kind == u"files")
                action = QStringLiteral("mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); compopt -o filenames 2>/dev/null");
            else if (kind == u"dirs")
                action = QStringLiteral("mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); compopt -o filenames 2>/dev/null");
            else if (!kind.isEmpty())
                action = QStringLiteral("COMPREPLY=($(compgen -W '%1' -- \"$cur\"))").arg(kind);
            // A value nothing can propose (a number, a date, an address) is typed.
            s += QStringLiteral("        %1) %2; return ;;\n").arg(option, action.isEmpty() ? QStringLiteral(":") : action);
        }
        s += QStringLiteral("        esac\n");
        // aliases is set to "1" or left empty, and the script tests it with -n.
        s += QStringLiteral("        words='%1'; options='%2'; aliases=%3 ;;\n")
                 .arg(g.words.join(u' '), g.options.join(u' '), g.aliases ? QStringLiteral("1") : QString());
    }
    // The help arm proposes command names only as the second word, and an unknown command gets
    // nothing. After the case, a word starting with "-" gets the options, the second word gets the
    // literal words, and any other word gets the alias names, which are the first tab-separated
    // field of "lombrivo alias list".
    s += QStringLiteral(
        "    help)\n"
        "        [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
        "        return ;;\n"
        "    *) return ;;\n"
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "    elif [[ -n $words && $COMP_CWORD -eq 2 ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        "    elif [[ -n $aliases ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$(_lombrivo_aliases)\" -- \"$cur\"))\n"
        "    fi\n"
        "}\n"
        "complete -F _lombrivo lombrivo\n")
             .arg(names.join(u' '));
    return s;
}

bool write(const QDir &dir, const QString &name, const QString &text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file untouched. Failure prints the path and returns false.
    QSaveFile f(dir.absoluteFilePath(name));
    if (f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0 && f.commit())
        return true;
    std::fprintf(stderr, "moravista_docs: impossibile scrivere %s\n", qPrintable(f.fileName()));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 means the tool was called wrongly or the folder cannot be used, and 1 means a
    // file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "uso: moravista_docs CARTELLA\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents, and it succeeds if the folder
    // already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "moravista_docs: cartella non valida\n");
        return 2;
    }
    bool ok = write(dir, QStringLiteral("lombrivo.1"), lombrivoPage());
    // The call is placed before "&& ok", so each file is still written after an earlier one has
    // failed, and ok collects the result of all three.
    ok = write(dir, QStringLiteral("moravista.1"), programsPage()) && ok;
    ok = write(dir, QStringLiteral("lombrivo.bash"), completion()) && ok;
    return ok ? 0 : 1;
}
