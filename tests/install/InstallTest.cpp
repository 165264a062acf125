// The suite installed into a DESTDIR and then moved elsewhere, as a relocated installation:
// its tree holds what an installation needs and nothing of the tests; lombrivo answers and
// makes the demo archive; the menu, under an X server of the test's own, starts its
// sibling from its own (moved) folder and opens the help pages it finds from there.
#include "ServerX.h"

#include "common/TestSupport.h"

#include "platform/CommandLine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>

#include <unistd.h>

namespace {

// What a link says, unresolved.
QString linkText(const QString &path)
{
    // readlink does not add a terminating zero, so only the n bytes it returns are decoded; a
    // failure gives an empty string, and a target longer than the buffer is cut short.
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

// The programs that the tree must hold in libexec, each with a link in bin.
const QStringList kPrograms{QStringLiteral("Moravista"), QStringLiteral("Rilevo"), QStringLiteral("LedgerFeed"),
                            QStringLiteral("CurrencyCalc")};

class Installed : public ::testing::Test {
protected:
    // One installation for the suite: made once, moved once.
    static void SetUpTestSuite()
    {
        // A single temporary folder holds both the stage and the moved tree, and resetting it in
        // TearDownTestSuite removes both.
        place = std::make_unique<QTemporaryDir>();
        const QString stage = place->filePath(QStringLiteral("stage"));
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With DESTDIR set, cmake --install writes the tree under the stage followed by
        // INSTALL_PREFIX, which is the folder moved below.
        env.insert(QStringLiteral("DESTDIR"), stage);
        install.setProcessEnvironment(env);
        // Merged channels keep cmake's output and errors together, so the failure message shows
        // both.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR)});
        // A failure is recorded rather than asserted here; SetUp then fails each test with that
        // message instead of letting it run on a missing or half-made tree.
        if (!install.waitForFinished(300000) || install.exitCode() != 0) {
            failure = QStringLiteral("cmake --install: ") + QString::fromLocal8Bit(install.readAll());
            return;
        }
        // Moved away from where it was installed: nothing may lead back to the stage.
        root = place->filePath(QStringLiteral("altrove/moravista"));
        QDir().mkpath(place->filePath(QStringLiteral("altrove")));
        // The rename moves the tree within the same temporary folder, to a path other than the one
        // it was installed to.
        if (!QDir().rename(stage + QStringLiteral(INSTALL_PREFIX), root)) {
            failure = QStringLiteral("the installed tree could not be moved");
            return;
        }
        // With the stage gone, anything in the moved tree that still points into it no longer
        // resolves.
        QDir(stage).removeRecursively();
    }
    static void TearDownTestSuite() { place.reset(); }

    void SetUp() override { ASSERT_TRUE(failure.isEmpty()) << failure.toStdString(); }

    // The helpers build paths inside the moved tree; INSTALL_BINDIR and INSTALL_LIBEXECDIR are
    // joined to the root as relative folders.
    static QString in(const QString &relative) { return QDir(root).absoluteFilePath(relative); }
    static QString bin(const QString &name) { return in(QStringLiteral(INSTALL_BINDIR "/") + name); }
    static QString libexec(const QString &name) { return in(QStringLiteral(INSTALL_LIBEXECDIR "/") + name); }

    struct Outcome {
        int code = -1;
        QString out;
    };
    // Runs a program from the moved tree with its home as the working folder, so files it makes in
    // relative paths, such as archives/lombrivo.sqlite, land there. After two minutes code stays
    // -1, while the output is read either way.
    static Outcome run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(testsupport::home());
        p.start(program, args);
        Outcome r;
        if (p.waitForFinished(120000))
            r.code = p.exitCode();
        r.out = QString::fromLocal8Bit(p.readAll());
        return r;
    }

    static std::unique_ptr<QTemporaryDir> place;
    static QString root, failure;
};

// The static members are shared by all the tests of the fixture, which is why the installation is
// made once and moved once.
std::unique_ptr<QTemporaryDir> Installed::place;
QString Installed::root, Installed::failure;

} // namespace

TEST_F(Installed, TheTreeHoldsProgramsDataDesktopAndManualsAndNoTest)
{
    for (const QString &p : kPrograms) {
        EXPECT_TRUE(QFileInfo(libexec(p)).isExecutable()) << p.toStdString();
        // bin/ reaches them by relative links, which move with the tree.
        const QFileInfo link(bin(p));
        EXPECT_TRUE(link.isSymLink()) << p.toStdString();
        // The link's own text is read, unresolved, because a relative target is what lets bin/
        // still reach libexec once the tree has moved.
        EXPECT_TRUE(QDir::isRelativePath(linkText(bin(p)))) << linkText(bin(p)).toStdString();
        EXPECT_EQ(link.canonicalFilePath(), QFileInfo(libexec(p)).canonicalFilePath()) << p.toStdString();
        EXPECT_TRUE(QFileInfo::exists(in(QStringLiteral("share/applications/it.moravista.%1.desktop").arg(p))));
        for (const char *size : {"16x16", "48x48", "256x256"})
            EXPECT_TRUE(QFileInfo::exists(in(QStringLiteral("share/icons/hicolor/%1/apps/it.moravista.%2.png")
                                                  .arg(QLatin1String(size), p))))
                << p.toStdString() << ' ' << size;
    }
    EXPECT_TRUE(QFileInfo(bin(QStringLiteral("lombrivo"))).isExecutable());
    // The help files, the metainfo, the compressed manual pages, the bash completion and the
    // documents must all be present in the moved tree.
    for (const char *file : {INSTALL_DATADIR "/help/MORAVISTA.HLP", INSTALL_DATADIR "/help/menu.html",
                             "share/metainfo/it.moravista.Moravista.metainfo.xml",
                             "share/man/man1/lombrivo.1.gz", "share/man/man1/moravista.1.gz",
                             "share/man/man1/Rilevo.1.gz", "share/bash-completion/completions/lombrivo",
                             "share/doc/moravista/copyright", "share/doc/moravista/changelog.gz"})
        EXPECT_TRUE(QFileInfo::exists(in(QString::fromLatin1(file)))) << file;
    // Nothing of the tests or the benchmarks, nor the build tools.
    QDirIterator all(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    // Every file, hidden and system ones included, in every subfolder is checked; a name
    // containing any of the words, in any case, fails the test.
    while (all.hasNext()) {
        const QString name = QFileInfo(all.next()).fileName();
        for (const char *word : {"test", "bench", "shellprobe", "moravista_"})
            EXPECT_FALSE(name.contains(QLatin1String(word), Qt::CaseInsensitive)) << all.filePath().toStdString();
    }
}

TEST_F(Installed, MovedElsewhereLombrivoTellsItsVersionAndMakesTheDemoArchive)
{
    // The version line from the moved tree must match the suite's own, so the installed lombrivo
    // answers as the built one does.
    const Outcome version = run(bin(QStringLiteral("lombrivo")), {QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QStringLiteral("lombrivo (Moravista) %1\n").arg(platform::suiteVersion()));
    const Outcome init = run(bin(QStringLiteral("lombrivo")), {QStringLiteral("init"), QStringLiteral("--demo")});
    EXPECT_EQ(init.code, 0) << init.out.toStdString();
    // init --demo, run from the test's home, must create the demo archive under archives/ there;
    // the alias list must then begin with the demo's alias.
    EXPECT_TRUE(QFileInfo::exists(QDir(testsupport::home()).absoluteFilePath(QStringLiteral("archives/lombrivo.sqlite"))));
    const Outcome list = run(bin(QStringLiteral("lombrivo")), {QStringLiteral("alias"), QStringLiteral("list")});
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("Lombrivo\t"))) << list.out.toStdString();
}

TEST_F(Installed, MovedElsewhereTheMenuStartsItsSiblingAndFindsItsHelp)
{
    // The X server belongs to this test alone; without one the test is skipped, with the reason,
    // instead of failing.
    e2e::ServerX x;
    if (!x.pronto())
        GTEST_SKIP() << "menu installato non provato: " << x.perche().toStdString();
    // The demo archive is made before the menu starts.
    ASSERT_EQ(run(bin(QStringLiteral("lombrivo")), {QStringLiteral("init"), QStringLiteral("--demo")}).code, 0);

    QProcess menu;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // QT_QPA_PLATFORM=xcb sends the menu to the test's X server instead of whatever platform Qt
    // would otherwise pick.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    menu.setProcessEnvironment(env);
    menu.setWorkingDirectory(testsupport::home());
    // The menu's output goes straight to the test's own output rather than being held in the
    // QProcess.
    menu.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started as the desktop entry does: by the link in bin/.
    menu.start(bin(QStringLiteral("Moravista")), {});
    ASSERT_TRUE(menu.waitForStarted(10000));
    // Every process id put into started gets a SIGTERM when the guard runs, which also happens
    // when an ASSERT below returns early; the menu then gets five seconds before it is killed.
    std::set<qint64> started{menu.processId()};
    auto cleanUp = qScopeGuard([&] {
        for (qint64 pid : started)
            ::kill(pid_t(pid), SIGTERM);
        if (!menu.waitForFinished(5000))
            menu.kill();
    });

    // The title must match exactly, so the menu found is the one showing the suite's current
    // version.
    const QString titolo = QStringLiteral("MoraVISTA - Menu Generale (Vers. %1)").arg(platform::suiteVersion());
    ASSERT_TRUE(x.aspettaFinestra(titolo, true, 30000)) << "il menu installato non si è aperto";
    const uint32_t finestra = x.finestra(titolo);
    // /proc/<pid>/exe resolves through the link in bin, so the running image must be the program
    // in the moved tree's libexec.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(menu.processId())).symLinkTarget(),
              QFileInfo(libexec(QStringLiteral("Moravista"))).canonicalFilePath());

    // Its sibling, started from the menu's own (moved) folder.
    ASSERT_TRUE(x.aspettaFinestra(QStringLiteral("Currency Calc"), true, 30000)) << "il convertitore non è partito";
    // The converter's process is found through the window's _NET_WM_PID and added to started, so
    // the guard stops it as well.
    const qint64 converter = x.processo(x.finestra(QStringLiteral("Currency Calc")));
    ASSERT_GT(converter, 0);
    started.insert(converter);
    // The converter's image lies in the same moved libexec folder, which shows the menu started it
    // from its own folder.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(converter)).symLinkTarget(),
              QFileInfo(libexec(QStringLiteral("CurrencyCalc"))).canonicalFilePath());

    // The help picture over the "HELP" label opens the help pages found from the program.
    QThread::msleep(400);
    // The click point is an offset from the top-left corner of the window's inside, so it does not
    // depend on where the server placed the window.
    x.clic(x.geometria(finestra).topLeft() + QPoint(750, 516));
    // When the guide does not open, a window titled exactly "Guida" being shown is reported as the
    // help file not having been found.
    EXPECT_TRUE(x.aspettaFinestra(QStringLiteral("Guida di Moravista"), true, 20000))
        << "la guida non si è aperta" << (x.finestra(QStringLiteral("Guida")) ? " (file della guida non trovato)" : "");
}
