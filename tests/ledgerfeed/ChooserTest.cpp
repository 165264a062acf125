// The destination folder chooser: drives, folders, the diskette message and its error
// handler's lifetime.
#include "common/TestSupport.h"

#include "ledgerfeed/UFrmSceltaDrive.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::ScriptedResponder;

// The message the chooser shows when a drive with no medium is picked. The error-handler test
// expects this same text for any exception raised while a chooser exists, whatever that exception
// says.
const QString kDischetto = QStringLiteral("Inserire un dischetto nel drive prima di selezionarlo.");

// Each chooser reads the drive letters from settings, so SetUp writes the C and A mappings before
// any test constructs a TFrmSceltaDrive.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        c = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("disco-c"));
        a = QDir(testsupport::home()).absoluteFilePath(QStringLiteral("chiavetta"));
        // C gets two visible folders, one of them with a subfolder, and a hidden one that the
        // folder list must leave out.
        QDir().mkpath(c + QStringLiteral("/Documenti/Coge"));
        QDir().mkpath(c + QStringLiteral("/Archivio"));
        QDir().mkpath(c + QStringLiteral("/.nascosta"));
        platform::Settings::setValue(QStringLiteral("Drives/C"), c);
        // A's folder is never created here, so A counts as a drive without a medium.
        // OpensOnTheRemovableDriveWhenItHasAMedium creates it to give A a medium.
        platform::Settings::setValue(QStringLiteral("Drives/A"), a); // no medium: the folder is absent
    }
    // Combo entries are keyed by their item data, the drive letter as a one-character string, not
    // by the displayed text. The result is -1 when no entry has that letter.
    static int indexOf(TFrmSceltaDrive &d, QChar letter)
    {
        return d.cbdr->findData(QVariant(QString(letter)));
    }
    QString a, c;
};

TEST_F(Chooser, OpensOnCWithoutAWordWhenTheRemovableDriveIsNotReady)
{
    // The responder records each message the code asks to show, so empty() means nothing was
    // shown.
    ScriptedResponder responder;
    TFrmSceltaDrive d;
    // Opening on C while A has no medium must not show the diskette message. That message is kept
    // for a drive the user picks (see the next-but-one test).
    EXPECT_TRUE(responder.empty());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Scelta Destinazione "));
    EXPECT_EQ(d.driveCorrente(), QChar(u'C'));
    EXPECT_EQ(d.cbdr->currentIndex(), indexOf(d, u'C'));
    EXPECT_EQ(d.dl->Directory(), QStringLiteral("C:\\"));
    // The root, then its folders (hidden ones are not offered).
    EXPECT_EQ(d.dl->items(), (QStringList{"C:\\", "C:\\Archivio", "C:\\Documenti"}));
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Selezionare la directory di destinazione\ndegli archivi e premere OK"));
    // The list shows what the user picks, the letter, with the folder behind it in
    // brackets.
    EXPECT_EQ(d.cbdr->itemText(indexOf(d, u'A')), QStringLiteral("a:  Supporto rimovibile  [%1]").arg(a));
    EXPECT_EQ(d.cbdr->itemText(indexOf(d, u'C')), QStringLiteral("c:  [%1]").arg(c));
    // The title bar offers no close button; Cancel and Escape are the ways out.
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    QWidget owner;
    // The owner's centre (100, 50) is far from the screen's, so the check below shows the chooser
    // is centred on the screen's available area, not on its owner, within 2 pixels.
    owner.setGeometry(0, 0, 200, 100);
    TFrmSceltaDrive shown(&owner);
    shown.show();
    EXPECT_LE((shown.frameGeometry().center() - shown.screen()->availableGeometry().center()).manhattanLength(), 2);
}

TEST_F(Chooser, WithNoDriveReadyThereIsNothingToChoose)
{
    // C now points at a folder that does not exist, and A has none either, so no drive is ready at
    // construction.
    platform::Settings::setValue(QStringLiteral("Drives/C"), c + QStringLiteral("-sparito"));
    ScriptedResponder responder;
    TFrmSceltaDrive d;
    EXPECT_TRUE(responder.empty());
    EXPECT_EQ(d.dl->Directory(), QString());
    // OK is disabled with no folder to choose, but Cancel stays enabled so the dialog can still be
    // left.
    EXPECT_FALSE(d.Button1->isEnabled());
    EXPECT_TRUE(d.btAnnulla->isEnabled());
}

TEST_F(Chooser, OpensOnTheRemovableDriveWhenItHasAMedium)
{
    // Giving A a medium makes the chooser prefer A over C when it opens.
    QDir().mkpath(a);
    TFrmSceltaDrive d;
    EXPECT_EQ(d.driveCorrente(), QChar(u'A'));
    EXPECT_EQ(d.dl->Directory(), QStringLiteral("A:\\"));
}

TEST_F(Chooser, ChoosingADriveThatIsNotReadyGivesTheDisketteMessageAndGoesBackToC)
{
    ScriptedResponder responder;
    TFrmSceltaDrive d;
    // Moving into a subfolder first shows that going back to C resets to C's root rather than
    // keeping the earlier folder.
    d.dl->setDirectory(QStringLiteral("C:\\Documenti"));
    // Emitting activated mimics a user's pick; setCurrentIndex would not emit it.
    d.cbdr->activated(indexOf(d, u'A'));
    ASSERT_EQ(responder.requests().size(), 1u);
    EXPECT_EQ(responder.last().text, kDischetto);
    EXPECT_EQ(responder.last().title, platform::Application::title());
    EXPECT_EQ(d.driveCorrente(), QChar(u'C'));
    EXPECT_EQ(d.cbdr->currentIndex(), indexOf(d, u'C'));
    EXPECT_EQ(d.dl->Directory(), QStringLiteral("C:\\"));
}

TEST_F(Chooser, OpeningFoldersAndTheResults)
{
    // Each case acts on the form while execModal runs it, then checks the result code and the
    // folder left. In the table, OK gives 1 and every way out without OK gives 2.
    struct Case {
        std::function<void(TFrmSceltaDrive &)> act;
        int result;
        const char *directory;
    };
    const Case cases[] = {
        {[](TFrmSceltaDrive &d) { d.Button1->click(); }, 1, "C:\\"}, // the root keeps its "\"
        {[](TFrmSceltaDrive &d) {
             // Opening a folder (double click or Enter) makes it the current one.
             d.dl->openRow(d.dl->items().indexOf(QStringLiteral("C:\\Documenti")));
             d.dl->openRow(d.dl->items().indexOf(QStringLiteral("C:\\Documenti\\Coge")));
             d.Button1->click();
         },
         1, "C:\\Documenti\\Coge"},
        {[](TFrmSceltaDrive &d) { d.btAnnulla->click(); }, 2, "C:\\"},
        {[](TFrmSceltaDrive &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2, "C:\\"},
        {[](TFrmSceltaDrive &d) { d.close(); }, 2, "C:\\"},
        {[](TFrmSceltaDrive &) {}, 2, "C:\\"}, // left open: closed by other means
    };
    // A fresh responder and chooser for each case, so no action or message carries over.
    for (const Case &k : cases) {
        ScriptedResponder responder;
        responder.onForm([&](QDialog &form) { k.act(static_cast<TFrmSceltaDrive &>(form)); });
        TFrmSceltaDrive d;
        EXPECT_EQ(platform::Dialogs::execModal(d), k.result) << k.directory;
        EXPECT_EQ(d.dl->Directory(), QString::fromLatin1(k.directory));
    }
    // The folder list shows the path down to the current folder, then its subfolders.
    TFrmSceltaDrive d;
    // A sibling folder (Archivio) is no longer listed once the current folder is a subfolder.
    d.dl->setDirectory(QStringLiteral("C:\\Documenti"));
    EXPECT_EQ(d.dl->items(), (QStringList{"C:\\", "C:\\Documenti", "C:\\Documenti\\Coge"}));
}

TEST_F(Chooser, AfterTheDialogIsGoneErrorsAreReportedWithTheirOwnText)
{
    // The responder outlives the inner chooser, so it records messages both while the chooser
    // exists and after it is destroyed.
    ScriptedResponder responder;
    {
        TFrmSceltaDrive d;
        // While a chooser exists, any exception is shown as the diskette message, whatever its own
        // text.
        platform::Application::handleException(std::runtime_error("errore qualunque"));
        ASSERT_EQ(responder.requests().size(), 1u);
        EXPECT_EQ(responder.last().text, kDischetto);
    }
    // With the chooser gone, the exception's own text is shown, with the critical icon.
    platform::Application::handleException(std::runtime_error("Impossibile creare il file /x/Coge: accesso negato."));
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(responder.last().text, QStringLiteral("Impossibile creare il file /x/Coge: accesso negato."));
    EXPECT_EQ(responder.last().icon, QMessageBox::Critical);
}

} // namespace
