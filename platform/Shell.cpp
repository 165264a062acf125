/*
 * Starts a program without waiting for it, after finding its file by a forgiving look-up and
 * splitting a parameter text into arguments. execute() checks the working folder and asks
 * resolveProgram() for the file: the exact name, then a match that ignores case, then the name
 * without a final ".exe". It maps each failure to a small Result code and passes splitArguments()
 * of the text to QProcess::startDetached. No state is kept between calls.
 */
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform {

namespace {

// Returns the exact path when something exists there, else a directory entry equal to name without
// regard to case, else empty; hidden and system entries are listed so that dot-files can match
// too.
QString matchIgnoringCase(const QDir &dir, const QString &name)
{
    const QFileInfo exact(dir.absoluteFilePath(name));
    if (exact.exists())
        return exact.absoluteFilePath();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(e);
    return QString();
}

} // namespace

QStringList Shell::splitArguments(const QString &parameters)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    const int n = int(parameters.size());
    int i = 0;
    // Empty arguments are dropped here, so a quoted empty pair adds nothing and runs of blanks
    // make no empty arguments.
    auto flush = [&] {
        if (!current.isEmpty())
            args << current;
        current.clear();
    };
    while (i < n) {
        const QChar c = parameters.at(i);
        // A run of backslashes counts only before a quote: 2n of them give n backslashes and the
        // quote still toggles; 2n+1 give n backslashes and a literal quote, so `a\\\"b` becomes
        // `a\"b`.
        if (c == u'\\') {
            int slashes = 0;
            while (i < n && parameters.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < n && parameters.at(i) == u'"') {
                current += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    current += u'"';
                    ++i;
                }
                // An even count leaves the quote to the code below.
            } else {
                current += QString(slashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // Inside quotes a doubled quote gives one literal quote and stays inside: `"a""b"`
            // gives a"b.
            if (inQuotes && i + 1 < n && parameters.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return args;
}

// Relative names resolve against folder or the current folder. For "Tool.EXE" in /opt/x it tries
// /opt/x/Tool.EXE, then /opt/x/tool.exe in any case, then "Tool"; completeBaseName drops only the
// last suffix.
QString Shell::resolveProgram(const QString &file, const QString &folder)
{
    if (file.isEmpty())
        return QString();
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    const QFileInfo fi(base.absoluteFilePath(file));
    const QDir dir = fi.absoluteDir();
    // A missing folder gives empty, which execute() reports as PathNotFound.
    if (!dir.exists())
        return QString();
    QString found = matchIgnoringCase(dir, fi.fileName());
    if (found.isEmpty() && fi.suffix().compare(u"exe", Qt::CaseInsensitive) == 0)
        found = matchIgnoringCase(dir, fi.completeBaseName());
    return found;
}

int Shell::execute(const QString &file, const QString &parameters, const QString &folder,
                   int showMode, qint64 *pid)
{
    Q_UNUSED(showMode);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return PathNotFound;
    const QString program = resolveProgram(file, folder);
    if (program.isEmpty()) {
        // Rebuilds the folder that resolveProgram() looked in, to tell a missing file in an
        // existing folder (FileNotFound) from a missing folder (PathNotFound).
        const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
        return QFileInfo(base.absoluteFilePath(file)).absoluteDir().exists() ? FileNotFound
                                                                              : PathNotFound;
    }
    const QFileInfo info(program);
    // A match that is a folder, or a file without execute permission, gives AccessDenied.
    if (!info.isFile() || !info.isExecutable())
        return AccessDenied;
    const QString workDir = folder.isEmpty() ? QDir::currentPath() : QFileInfo(folder).absoluteFilePath();
    qint64 started = 0;
    // A start that fails maps to BadFormat; pid is written only after a successful start.
    if (!QProcess::startDetached(program, splitArguments(parameters), workDir, &started))
        return BadFormat;
    if (pid)
        *pid = started;
    return Started;
}

} // namespace platform
