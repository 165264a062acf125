/*
 * Builds the suite's version and help texts from a ProgramInfo and answers the -h/--help and
 * -v/--version options. answerStandardOptions prints the matching text to standard output and
 * returns an exit code, or nullopt when neither option is given and the program goes on. The help
 * layout, with the usage line first, then the summary, paragraphs separated by blank lines and an
 * "Opzioni:" paragraph, is what DocsTool parses.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace platform {

QString suiteVersion()
{
    // MORAVISTA_VERSION must expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral(MORAVISTA_VERSION);
}

QString versionText(const QString &program)
{
    return QStringLiteral("%1 (Moravista) %2\n").arg(program, suiteVersion());
}

QString helpText(const ProgramInfo &info)
{
    QString usage = QStringLiteral("Uso: %1 [OPZIONE]").arg(info.name);
    for (const ProgramInfo::Parameter &p : info.parameters)
        usage += QStringLiteral(" [%1]").arg(p.name);
    // The summary is capitalized and ends with a period, so "gestisce la cassa" becomes "Gestisce
    // la cassa.".
    const QString summary = info.summary.left(1).toUpper() + info.summary.mid(1) + u'.';
    QString text = usage + u'\n' + summary + QStringLiteral("\n\n") + info.description + u'\n';
    if (!info.parameters.isEmpty()) {
        text += QStringLiteral("\nParametri:\n");
        for (const ProgramInfo::Parameter &p : info.parameters)
            text += QStringLiteral("  %1  %2\n").arg(p.name.leftJustified(12), p.text);
    }
    text += QStringLiteral("\nOpzioni:\n"
                           "  -h, --help     mostra questo aiuto ed esce\n"
                           "  -v, --version  mostra la versione ed esce\n"
                           "\n"
                           "Le impostazioni dell'installazione stanno in moravista.ini: prima quello\n"
                           "dell'amministratore (/etc/xdg/moravista/), poi quello dell'utente\n"
                           "(~/.config/moravista/, o la cartella indicata da MORAVISTA_HOME), i cui\n"
                           "valori prevalgono.\n");
    return text;
}

std::optional<int> answerStandardOptions(int argc, char **argv, const ProgramInfo &info)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // "-reverse" or "-platformtheme" are the toolkit's words, not the letters -r -e -v ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const ProgramInfo::Parameter &p : info.parameters)
        parser.addPositionalArgument(p.name, p.text);
    // The toolkit's own options and anything else stay the program's affair: an unknown
    // option is no error here.
    parser.parse(arguments);
    QString out;
    // When both options are given, help wins over version.
    if (parser.isSet(help))
        out = helpText(info);
    else if (parser.isSet(version))
        out = versionText(info.name);
    else
        return std::nullopt;
    const QByteArray bytes = out.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
    // The result is 0 only when every byte was written and stdout flushed, and 2 otherwise.
    return written ? 0 : 2;
}

} // namespace platform
