/*
 * Runs the format utility named in the settings as a child process and waits for it while the
 * event loop keeps the windows repainting, then turns its outcome into a result code. command()
 * reads FormatDrive/Command at each call. run() resolves the program and passes the drive, format
 * identifier and options through the environment. Any failure before the utility starts is shown
 * in a warning dialog and returns NoFormat.
 */
#include "FormatDrive.h"
#include "Dialogs.h"
#include "Settings.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace platform {

QStringList FormatDrive::command()
{
    const QString line = Settings::value(QStringLiteral("FormatDrive/Command")).toString().trimmed();
    if (line.isEmpty())
        return {};
    // splitCommand honours quotes, so the setting fmt -q "a b" gives the program fmt and the two
    // arguments -q and a b.
    return QProcess::splitCommand(line);
}

int FormatDrive::run(QWidget *parent, int drive, int formatId, int options)
{
    QStringList args = command();
    if (args.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("La formattazione dei dischetti non è disponibile: nessun "
                                           "programma di formattazione è configurato "
                                           "(impostazione FormatDrive/Command)."),
                            DialogKind::Warning, QMessageBox::Ok, parent);
        return NoFormat;
    }
    const QString given = args.takeFirst();
    // A name without a slash is looked up in PATH; a name with a slash is used as given.
    const QString program = given.contains(u'/') ? given : QStandardPaths::findExecutable(given);
    const QFileInfo fi(program);
    if (program.isEmpty() || !fi.isFile() || !fi.isExecutable()) {
        Dialogs::messageDlg(QStringLiteral("Impossibile avviare il programma di formattazione \"%1\" "
                                           "(impostazione FormatDrive/Command).")
                                .arg(given),
                            DialogKind::Warning, QMessageBox::Ok, parent);
        return NoFormat;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drive 0 gives "A" and 2 gives "C"; numbers out of range are clamped, so -1 gives "A" and 30
    // gives "Z".
    env.insert(QStringLiteral("MORAVISTA_DRIVE"), QString(QChar(u'A' + std::clamp(drive, 0, 25))));
    env.insert(QStringLiteral("MORAVISTA_FORMAT_ID"), QString::number(formatId));
    env.insert(QStringLiteral("MORAVISTA_FORMAT_OPTIONS"), QString::number(options));
    process.setProcessEnvironment(env);
    // Standard input is the null device, so a utility that asks a question reads end of file
    // instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());

    // Modal like the desktop's dialog: the windows repaint but take no input meanwhile.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(10000)) {
        Dialogs::messageDlg(QStringLiteral("Impossibile avviare il programma di formattazione \"%1\".")
                                .arg(given),
                            DialogKind::Warning, QMessageBox::Ok, parent);
        return NoFormat;
    }
    // The loop is entered only while the process runs, and the blocking wait after it covers the
    // case where the loop quit on errorOccurred before the utility ended.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    // A crash or any exit code other than 0 gives Error; success returns the formatId that was
    // asked for.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Error;
    return formatId;
}

} // namespace platform
