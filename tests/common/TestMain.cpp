// Test main shared by every test program: an offscreen QApplication and, for each
// test, a fresh MORAVISTA_HOME so that no test sees another's files.
#include "TestSupport.h"

#include "platform/Regional.h"

#include <QApplication>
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

class FreshHomeListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("MORAVISTA_HOME", m_dir->path().toLocal8Bit());
        platform::Regional::reload();
        for (auto &h : hooks())
            h();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (auto &h : hooks())
            h();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

void addResetHook(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}

QString home()
{
    return qEnvironmentVariable("MORAVISTA_HOME");
}

} // namespace testsupport

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::FreshHomeListener);
    return RUN_ALL_TESTS();
}
