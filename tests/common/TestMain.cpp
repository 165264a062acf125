// Test main shared by every test program: an offscreen QApplication and, for each
// test, a fresh MORAVISTA_HOME so that no test sees another's files.
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

namespace {

std::vector<std::function<void()>> &hooks()
{
    static std::vector<std::function<void()>> h;
    return h;
}

// A box or form that no test answers is a fault of the test or of the code; it is
// reported and answered as a user closing it would, so nothing ever waits.
void resetFrame()
{
    platform::Clock::reset();
    platform::Application::setTitle(QString());
    platform::Application::setHelpFile(QString());
    platform::Application::setDefaultHelpContext(0);
    platform::Application::setErrorHandler(nullptr);
    platform::Application::setExitFunction([](int code) {
        ADD_FAILURE() << "the program asked to end with code " << code;
    });
    platform::Dialogs::setMessageResponder([](const platform::MessageRequest &r) {
        ADD_FAILURE() << "unanswered message box \"" << r.title.toStdString() << "\": "
                      << r.text.toStdString();
        return platform::Dialogs::escapeButton(r.buttons) != QMessageBox::NoButton
            ? platform::Dialogs::escapeButton(r.buttons) : r.defaultButton;
    });
    platform::Dialogs::setFormResponder([](QDialog &d) {
        ADD_FAILURE() << "unanswered modal form \"" << d.windowTitle().toStdString() << "\" ("
                      << d.objectName().toStdString() << ")";
    });
}

class FreshHomeListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("MORAVISTA_HOME", m_dir->path().toLocal8Bit());
        // The administrator's configuration of the machine stays out of the tests; a test
        // that wants one writes it under etc-xdg/moravista of its home.
        qputenv("XDG_CONFIG_DIRS", QDir(m_dir->path()).absoluteFilePath(QStringLiteral("etc-xdg")).toLocal8Bit());
        platform::Regional::reload();
        resetFrame();
        for (auto &h : hooks())
            h();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (auto &h : hooks())
            h();
        resetFrame();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A server driver that drops rows a statement had not yet handed over says so only in a
// warning: in a test that is a failure, wherever it happens.
QtMessageHandler previousHandler = nullptr;

void failOnLostRows(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Query results lost")))
        ADD_FAILURE() << "rows of a statement were dropped: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void addResetHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

QString home()
{
    return qEnvironmentVariable("MORAVISTA_HOME");
}

QString shellProbePath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("shellprobe"));
}

QStringList waitForShellProbe(int timeoutMs)
{
    return waitForShellProbeOf(QStringLiteral("shellprobe"), timeoutMs);
}

QStringList waitForShellProbeOf(const QString &program, int timeoutMs)
{
    const QString base = program == u"shellprobe" ? program : QStringLiteral("shellprobe-") + program;
    const QString path = QDir(home()).absoluteFilePath(base + QStringLiteral(".txt"));
    QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace testsupport

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::previousHandler = qInstallMessageHandler(testsupport::failOnLostRows);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshHomeListener);
    return RUN_ALL_TESTS();
}
