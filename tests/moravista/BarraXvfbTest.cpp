// The application bar under a real X server: an Xvfb of the test's own, on a display
// number the server picks free, and the bar's X11 tests run against it.
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Stops the server whatever the test's outcome.
struct Server {
    QProcess processo;
    ~Server()
    {
        if (processo.state() != QProcess::NotRunning) {
            processo.terminate();
            if (!processo.waitForFinished(5000))
                processo.kill();
            processo.waitForFinished(5000);
        }
    }
};

TEST(BarraSuXvfb, DockTypeStripGeometryAndOrderAsTheXServerSeesThem)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb non installato: la prova della barra sotto X non è stata eseguita";
    Server x;
    // -displayfd: the server takes the first free display and writes its number.
    x.processo.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    QByteArray numero;
    if (x.processo.waitForStarted(10000))
        while (!numero.contains('\n') && x.processo.waitForReadyRead(10000))
            numero += x.processo.readAllStandardOutput();
    numero = numero.trimmed();
    bool ok = false;
    numero.toInt(&ok);
    if (!ok)
        GTEST_SKIP() << "Xvfb non si avvia (" << x.processo.readAllStandardError().toStdString()
                     << "): la prova della barra sotto X non è stata eseguita";

    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(numero));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(QStringLiteral(BARRA_X11_DRIVER), {});
    ASSERT_TRUE(driver.waitForStarted(10000));
    ASSERT_TRUE(driver.waitForFinished(120000));
    const QByteArray uscita = driver.readAll();
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0) << uscita.toStdString();
    // Its tests ran, none of them skipped.
    EXPECT_TRUE(uscita.contains("[  PASSED  ]")) << uscita.toStdString();
    EXPECT_FALSE(uscita.contains("[  SKIPPED ]")) << uscita.toStdString();
}

} // namespace
