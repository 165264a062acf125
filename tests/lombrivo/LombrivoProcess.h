#pragma once

// Runs the real lombrivo executable (beside the test program) the way scripts run it.
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lombrivotest {

struct Outcome {
    int code = -1; // -1: the process crashed or did not finish
    QString out, err;
};

inline QString program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lombrivo");
}

// `setUp` adjusts the process before it starts (its umask, where its output goes).
inline std::unique_ptr<QProcess> start(const QStringList &args, const QByteArray &input = {},
                                       const QString &workDir = QString(),
                                       const std::function<void(QProcess &)> &setUp = {})
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(program());
    p->setArguments(args);
    p->setWorkingDirectory(workDir.isEmpty() ? testsupport::home() : workDir);
    if (setUp)
        setUp(*p);
    p->start();
    p->waitForStarted();
    if (!input.isEmpty())
        p->write(input);
    p->closeWriteChannel();
    return p;
}

inline Outcome finish(QProcess &p)
{
    Outcome r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    if (p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // The server driver's only word when it drops rows a statement had not handed over yet.
    if (r.err.contains(QLatin1String("Query results lost")))
        ADD_FAILURE() << "lombrivo " << p.arguments().join(u' ').toStdString() << ": rows of a statement were dropped\n"
                      << r.err.toStdString();
    return r;
}

inline Outcome lombrivo(const QStringList &args, const QString &workDir = QString())
{
    return finish(*start(args, {}, workDir));
}

} // namespace lombrivotest
