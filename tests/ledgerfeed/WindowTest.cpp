// The transit window: its controls and the runs of the three print types, driven as the
// user drives them, with the boxes and forms answered by the test responder.
#include "TransitoFixture.h"

#include "ledgerfeed/UFrmSceltaDrive.h"
#include "ledgerfeed/UFrmStampaCoge.h"
#include "platform/Application.h"
#include "platform/Help.h"
#include "platform/ReplacingFile.h"
#include "platform/Settings.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "shared/DeskStatusBar.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/VelBlinkLabel.h"
#include "shared/controls/VelColorBtns.h"
#include "shared/controls/VelDateEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace transitotest;
using platform::ScriptedResponder;
using platform::report::ReportPreview;

namespace {

const QString kNessuna = QStringLiteral("Nessuna registrazione da trasferire con gli elementi indicati!");
const QString kTitolo = QStringLiteral("Transito Moravista/Coge");

// On SQLite only: the window's own behaviour; what it reads and writes goes through the data
// module, whose cases run on both backends.
class TransitoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::set(QDateTime(today, QTime(10, 0)));
        platform::Application::setTitle(kTitolo);
        freshArchive();
        c = folder(QStringLiteral("disco-c"));
        dest = folder(QStringLiteral("disco-c/coge"));
        platform::Settings::setValue(QStringLiteral("Drives/C"), c);
        platform::Settings::setValue(QStringLiteral("Drives/A"), folder() + QStringLiteral("/senza-dischetto"));
    }
    void TearDown() override
    {
        form.reset();
        platform::Clock::reset();
    }

    // The period of the fixture: three lines of March, one of February, one marked.
    void lines()
    {
        coge(1, 10, QDate(2026, 3, 2), 1);
        coge(1, 11, QDate(2026, 3, 9), 1, {{"ImportoEntrata", 250.0}});
        coge(4, 12, QDate(2026, 3, 20), 1);
        coge(1, 9, QDate(2026, 2, 27), 1);
        coge(2, 5, QDate(2026, 3, 3), 1, {{"Flag", 1}});
    }

    TFrmStampaCoge &open()
    {
        form = std::make_unique<TFrmStampaCoge>(dm);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        openings = 0;
        dm.QCoge.afterOpen = [this](store::DataSet &) { ++openings; };
        return *form;
    }

    // The agency with the lines of the fixture, the window open on March.
    TFrmStampaCoge &openOnMarch()
    {
        header();
        lines();
        open();
        period(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
        return *form;
    }

    // A run of the selected print type that writes the file: the chooser opens on a
    // folder, the preview shows `lines` lines, the question gets `answer`.
    void runWithFile(ScriptedResponder &r, int lines, QMessageBox::StandardButton answer = QMessageBox::Yes,
                     std::function<void()> during = {}, const QString &drivePath = QStringLiteral("C:\\coge"))
    {
        chooses(r, drivePath);
        previews(r, lines, std::move(during));
        r.answer(answer);
        form->btSTampa->click();
    }

    // Into a date field, over all it shows, as a user types.
    static void typeInto(TVelDateEdit *field, const QString &typed)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
    }

    void period(const QString &dal, const QString &al)
    {
        form->Dal->setDate(QDate::fromString(dal, QStringLiteral("dd/MM/yyyy")));
        form->Al->setDate(QDate::fromString(al, QStringLiteral("dd/MM/yyyy")));
    }

    // The chooser's answer: a folder of drive C: and Ok, or Annulla.
    static void chooses(ScriptedResponder &r, const QString &drivePath)
    {
        r.onForm([drivePath](QDialog &d) {
            auto &chooser = dynamic_cast<TFrmSceltaDrive &>(d);
            EXPECT_EQ(chooser.Label1->text(),
                      QStringLiteral("Selezionare la directory di destinazione del file COGE e premere OK"));
            if (drivePath.isEmpty()) {
                chooser.btAnnulla->click();
                return;
            }
            chooser.dl->setDirectory(drivePath);
            chooser.Button1->click();
        });
    }

    // The preview: while it is open the run is under way; `during` runs before it closes.
    void previews(ScriptedResponder &r, int lines, std::function<void()> during = {})
    {
        r.onForm([this, lines, during](QDialog &d) {
            auto &p = dynamic_cast<ReportPreview &>(d);
            ++previewsShown;
            EXPECT_TRUE(form->blink->Active());
            EXPECT_TRUE(dm.QCoge.active());
            EXPECT_EQ(dm.QCoge.recordCount(), lines);
            EXPECT_TRUE(p.report().title().startsWith(QStringLiteral("Registrazioni di Contabilità")));
            if (during)
                during();
            p.accept();
        });
    }

    QStringList texts(const ScriptedResponder &r) const
    {
        QStringList out;
        for (const auto &m : r.requests())
            out << m.text;
        return out;
    }

    void expectIdle() const
    {
        EXPECT_FALSE(form->blink->Active());
        EXPECT_FALSE(form->blink->isVisible());
        EXPECT_FALSE(dm.QCoge.active());
        EXPECT_FALSE(form->inElaborazione());
    }

    TDmTransitoCoge dm;
    std::unique_ptr<TFrmStampaCoge> form;
    QString c, dest;
    int openings = 0;
    int previewsShown = 0;
};

TEST_F(TransitoWindow, StartsWithTheAgencyTheWorkingDateAndItsControls)
{
    header({{"CassaOperativa", 4}});
    TFrmStampaCoge &f = open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Stampa transito Coge")); // no version information
    EXPECT_EQ(f.size(), QSize(800, 553));
    EXPECT_EQ(f.Panel3->Caption(), QStringLiteral("STAMPA FILE DI TRANSITO PER LA CONTABILITA' GENERALE"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Stampa tutti gli elementi compresi nel periodo dal "));
    EXPECT_EQ(f.Dal->geometry(), QRect(400, 14, 121, 21));
    EXPECT_EQ(f.Al->geometry(), QRect(558, 14, 121, 21));
    EXPECT_EQ(f.rgTipo->geometry(), QRect(146, 86, 483, 105));
    EXPECT_EQ(f.btSTampa->geometry(), QRect(660, 122, 107, 45));
    EXPECT_EQ(f.BarraDiStato->geometry(), QRect(0, 529, 800, 24));
    EXPECT_EQ(f.rgTipo->Items(), (QStringList{"Solo stampa", "Stampa di Prova e generazione file per Coge",
                                              "Stampa Definitiva e generazione file per Coge"}));
    EXPECT_EQ(f.rgTipo->ItemIndex(), 0);
    // Desk 4 works on its own date.
    EXPECT_EQ(f.Dal->Text(), QStringLiteral("18/03/2026"));
    EXPECT_EQ(f.Al->Text(), QStringLiteral("18/03/2026"));
    EXPECT_EQ(f.BarraDiStato->panelText(0), QStringLiteral("Agenzia Prova"));
    EXPECT_EQ(f.BarraDiStato->panelText(1), QStringLiteral("Cassa 4 - 18/03/2026"));
    EXPECT_EQ(f.BarraDiStato->panelText(2), QStringLiteral(" Venerdì 20 Marzo 2026 ... 10.00.00"));
    EXPECT_EQ(f.BarraDiStato->panelText(3), QStringLiteral("Aiuto"));
    EXPECT_EQ(f.InizioAiuto, 750);
    // Its frame against the screen's top-left corner; without a window manager (these
    // tests) there is no frame, and the window itself stands there.
    EXPECT_EQ(f.pos(), QPoint(0, 0));
    EXPECT_FALSE(f.blink->isVisible());
    EXPECT_TRUE(f.Dal->hasFocus()); // first in the tab order
    // The print button's picture follows the print type.
    EXPECT_EQ(f.btSTampa->Glyph(), f.Im1);
    QTest::mouseClick(f.rgTipo->button(2), Qt::LeftButton);
    EXPECT_EQ(f.btSTampa->Glyph(), f.im3);
    EXPECT_NE(f.im3, f.Im1);
}

TEST_F(TransitoWindow, EmptyAgencyTableLeavesThePanelsAndTheDatesEmpty)
{
    TFrmStampaCoge &f = open();
    EXPECT_EQ(f.BarraDiStato->panelText(0), QString());
    EXPECT_EQ(f.BarraDiStato->panelText(1), QString());
    EXPECT_TRUE(f.Dal->isEmptyMask());
    EXPECT_TRUE(f.Al->isEmptyMask());
}

TEST_F(TransitoWindow, EndBeforeStartIsRefusedWithTheFocusInAl)
{
    header();
    lines();
    TFrmStampaCoge &f = open();
    ScriptedResponder r;
    period(QStringLiteral("10/03/2026"), QStringLiteral("09/03/2026"));
    f.btSTampa->click();
    ASSERT_EQ(texts(r), QStringList{"La data finale non può essere inferiore alla data iniziale!"});
    EXPECT_EQ(r.last().title, kTitolo);
    EXPECT_TRUE(f.Al->hasFocus());
    EXPECT_EQ(openings, 0);
    EXPECT_EQ(r.formsShown(), 0);
    expectIdle();
}

TEST_F(TransitoWindow, ReportOnlyShowsThePreviewAndChangesNothing)
{
    header();
    lines();
    TFrmStampaCoge &f = open();
    ScriptedResponder r;
    period(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
    previews(r, 3);
    f.btSTampa->click();
    EXPECT_EQ(previewsShown, 1);
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(f.Stampato);
    EXPECT_EQ(unmarked(), 4);
    expectIdle();
}

TEST_F(TransitoWindow, EmptyPeriodIsSaidAfterTheFolderForTheFileTypes)
{
    header();
    lines();
    TFrmStampaCoge &f = open();
    period(QStringLiteral("10/03/2026"), QStringLiteral("19/03/2026"));
    for (int tipo : {0, 1, 2}) {
        ScriptedResponder r;
        f.rgTipo->setItemIndex(tipo);
        if (tipo > 0)
            chooses(r, QStringLiteral("C:\\coge"));
        f.Al->setFocus();
        f.btSTampa->click();
        EXPECT_EQ(r.formsShown(), tipo > 0 ? 1 : 0) << tipo;
        EXPECT_EQ(texts(r), QStringList{kNessuna}) << tipo;
        EXPECT_TRUE(f.Dal->hasFocus()) << tipo;
        EXPECT_FALSE(f.Stampato);
        expectIdle();
    }
    EXPECT_TRUE(filesIn(dest).isEmpty());
}

TEST_F(TransitoWindow, TrialRunWritesTheFileInTheChosenFolderAndTwiceStillMarksNothing)
{
    TFrmStampaCoge &f = openOnMarch();
    f.rgTipo->setItemIndex(1);
    for (int run = 0; run < 2; ++run) {
        ScriptedResponder r;
        runWithFile(r, 3 + run);
        ASSERT_EQ(texts(r), (QStringList{"Proseguo generando il file Coge in C:\\coge\\?", "Generazione effettuata!"}));
        EXPECT_EQ(r.requests().front().icon, QMessageBox::Question);
        EXPECT_EQ(r.requests().front().title, kTitolo);
        EXPECT_EQ(f.Destinazione, QStringLiteral("C:\\coge\\"));
        EXPECT_EQ(cogeIn(dest).size(), (3 + run) * 153);
        EXPECT_EQ(unmarked(), 4 + run);
        expectIdle();
        if (run == 0)
            coge(9, 30, QDate(2026, 3, 31), 1); // the second run's file holds one more line
    }
}

TEST_F(TransitoWindow, DefinitiveRunMarksTheLinesAndThenEveryTypeFindsNothing)
{
    TFrmStampaCoge &f = openOnMarch();
    {
        ScriptedResponder r;
        f.rgTipo->setItemIndex(2);
        runWithFile(r, 3, QMessageBox::Yes, {}, QStringLiteral("C:\\"));
        EXPECT_EQ(texts(r).last(), QStringLiteral("Generazione effettuata!"));
        EXPECT_EQ(f.Destinazione, QStringLiteral("C:\\")); // a drive's root keeps its "\"
        EXPECT_EQ(cogeIn(c).size(), 3 * 153);
    }
    EXPECT_EQ(marked(), 4);
    EXPECT_EQ(flagOf(1, 9), 0); // February is another period
    for (int tipo : {0, 1, 2}) {
        ScriptedResponder r;
        f.rgTipo->setItemIndex(tipo);
        if (tipo > 0)
            chooses(r, QStringLiteral("C:\\coge"));
        f.btSTampa->click();
        EXPECT_EQ(texts(r), QStringList{kNessuna}) << tipo;
    }
    expectIdle();
}

TEST_F(TransitoWindow, AnnullaInTheChooserAndNoToTheQuestionChangeNothing)
{
    TFrmStampaCoge &f = openOnMarch();
    f.rgTipo->setItemIndex(2);
    {
        ScriptedResponder r;
        chooses(r, QString());
        f.Al->setFocus();
        f.btSTampa->click();
        EXPECT_EQ(r.formsShown(), 1); // the chooser, and no preview
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(openings, 0);
        EXPECT_TRUE(f.Dal->hasFocus());
        expectIdle();
    }
    {
        ScriptedResponder r;
        runWithFile(r, 3, QMessageBox::No);
        EXPECT_EQ(texts(r), QStringList{"Proseguo generando il file Coge in C:\\coge\\?"});
        EXPECT_TRUE(f.Dal->hasFocus());
        expectIdle();
    }
    EXPECT_TRUE(filesIn(dest).isEmpty());
    EXPECT_EQ(marked(), 1);
}

TEST_F(TransitoWindow, LineAddedWhileThePreviewIsOpenStaysUnmarked)
{
    TFrmStampaCoge &f = openOnMarch();
    f.rgTipo->setItemIndex(2);
    ScriptedResponder r;
    runWithFile(r, 3, QMessageBox::Yes, [] { coge(3, 77, QDate(2026, 3, 15), 1); });
    EXPECT_EQ(texts(r).last(), QStringLiteral("Generazione effettuata!"));
    EXPECT_EQ(records(cogeIn(dest)).size(), 3);
    EXPECT_EQ(flagOf(3, 77), 0);
    EXPECT_EQ(flagOf(1, 10), 1);
    EXPECT_EQ(flagOf(4, 12), 1);
}

TEST_F(TransitoWindow, LeavingAlStartsARunEnterInDalDoesNot)
{
    TFrmStampaCoge &f = openOnMarch();
    ScriptedResponder r;
    f.Dal->setFocus();
    QTest::keyClick(f.Dal, Qt::Key_Return); // Enter moves on as Tab does
    EXPECT_TRUE(f.Al->hasFocus());
    EXPECT_EQ(r.formsShown(), 0);
    previews(r, 3);
    QTest::keyClick(f.Al, Qt::Key_Return); // leaving "al" runs the print type chosen
    EXPECT_EQ(previewsShown, 1);
    EXPECT_TRUE(f.rgTipo->button(0)->hasFocus());
    expectIdle();
    // Back into "al" and out with Tab: another run.
    previews(r, 3);
    f.Al->setFocus();
    QTest::keyClick(f.Al, Qt::Key_Tab);
    EXPECT_EQ(previewsShown, 2);
    EXPECT_TRUE(r.empty());
}

TEST_F(TransitoWindow, ErrorInTheMiddleOfARunEndsItIdleAndTheNextRunSelectsAfresh)
{
    TFrmStampaCoge &f = openOnMarch();
    f.rgTipo->setItemIndex(2);
    {
        ScriptedResponder r;
        // The folder goes away while the report is on screen.
        runWithFile(r, 3, QMessageBox::Yes, [this] { QDir(dest).removeRecursively(); });
        ASSERT_EQ(r.requests().size(), 2u);
        EXPECT_EQ(r.last().icon, QMessageBox::Critical);
        // The folder as the user chose it, this machine's folder after it.
        EXPECT_TRUE(r.last().text.startsWith(QStringLiteral("Impossibile creare il file C:\\coge\\Coge [%1/Coge]").arg(dest)))
            << r.last().text.toStdString();
        expectIdle();
        EXPECT_EQ(marked(), 1);
    }
    QDir().mkpath(dest);
    coge(1, 40, QDate(2026, 3, 25), 1);
    ScriptedResponder r;
    runWithFile(r, 4);
    EXPECT_EQ(texts(r).last(), QStringLiteral("Generazione effettuata!"));
    EXPECT_EQ(marked(), 5);
}

TEST_F(TransitoWindow, LineThatDoesNotFitIsRefusedThroughTheErrorReport)
{
    coge(1, 123456, QDate(2026, 3, 10), 1);
    TFrmStampaCoge &f = openOnMarch();
    f.rgTipo->setItemIndex(2);
    ScriptedResponder r;
    runWithFile(r, 4);
    ASSERT_EQ(r.requests().size(), 2u);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("il campo NumeroRegistrazione (123456)"))) << r.last().text.toStdString();
    EXPECT_FALSE(texts(r).contains(QStringLiteral("Generazione effettuata!")));
    EXPECT_TRUE(filesIn(dest).isEmpty());
    EXPECT_EQ(marked(), 1);
    expectIdle();
}

// A definitive run killed after its marking committed: LedgerFeed's start puts its file in
// place and tells the user.
TEST_F(TransitoWindow, StartCompletesARunKilledAfterItsMarkingAndSaysSo)
{
    header();
    lines();
    sql(QStringLiteral("UPDATE Coge SET Flag = 1 WHERE NumeroRegistrazione <> 9")); // March's lines
    const QByteArray runFile = QByteArray("record della stampa interrotta\r\n").repeated(3);
    putFile(QDir(dest).absoluteFilePath(QStringLiteral(".Coge-Tmp001")), runFile);
    putFile(QDir(dest).absoluteFilePath(QStringLiteral("Coge")), "vecchio");
    RunRecord run;
    run.cartella = dest;
    run.righe = 3;
    run.impronta = QString::fromLatin1(platform::digestOf(runFile));
    addRun(run);
    ScriptedResponder r;
    open();
    ASSERT_EQ(r.requests().size(), 1u);
    EXPECT_EQ(r.last().title, kTitolo);
    EXPECT_TRUE(r.last().text.contains(QStringLiteral("è stata completata"))) << r.last().text.toStdString();
    EXPECT_EQ(cogeIn(dest), runFile);
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
    EXPECT_EQ(runsInProgress(), 0);
}

TEST_F(TransitoWindow, LeftoverOfAKilledRunIsRemovedAndSaidBeforeTheEnd)
{
    TFrmStampaCoge &f = openOnMarch();
    putFile(QDir(dest).absoluteFilePath(QStringLiteral(".Coge-Ab12Cd")), "righe di un periodo");
    ScriptedResponder r;
    f.rgTipo->setItemIndex(1);
    runWithFile(r, 3);
    const QStringList said = texts(r);
    ASSERT_EQ(said.size(), 3); // the question, the leftover, the end
    EXPECT_TRUE(said.at(1).contains(QStringLiteral(".Coge-Ab12Cd"))) << said.at(1).toStdString();
    EXPECT_EQ(said.at(2), QStringLiteral("Generazione effettuata!"));
    EXPECT_EQ(filesIn(dest), QStringList{"Coge"});
}

TEST_F(TransitoWindow, HelpPanelAndUscita)
{
    header();
    TFrmStampaCoge &f = open();
    QTest::mouseMove(f.BarraDiStato, QPoint(760, 12));
    EXPECT_EQ(f.BarraDiStato->cursor().shape(), Qt::WhatsThisCursor);
    QTest::mouseMove(f.BarraDiStato, QPoint(300, 12));
    EXPECT_EQ(f.BarraDiStato->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(f.BarraDiStato, Qt::RightButton, {}, QPoint(760, 12));
    EXPECT_TRUE(!platform::Help::window() || !platform::Help::window()->isVisible());
    QTest::mouseClick(f.BarraDiStato, Qt::LeftButton, {}, QPoint(760, 12));
    ASSERT_TRUE(platform::Help::window());
    EXPECT_TRUE(platform::Help::window()->isVisible());
    platform::Help::window()->close();
    // Closing the window with the focus in "al" is no exit from it: no run starts.
    ScriptedResponder r;
    f.Al->setFocus();
    f.Color95Button1->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(r.formsShown(), 0);
    EXPECT_TRUE(r.empty());
}

// The period of a run is the two dates shown, completed as leaving their fields would
// complete them: a date still being typed when the print button (which takes no focus) is
// clicked or its key pressed, and a date that gives none.
TEST_F(TransitoWindow, ARunUsesTheDatesShownCompletedOrRefusesNeverTheZeroDate)
{
    const struct {
        const char *caso;
        std::function<void(TFrmStampaCoge &)> avvia;
    } casi[] = {
        {"click", [](TFrmStampaCoge &f) { QTest::mouseClick(f.btSTampa, Qt::LeftButton); }},
        {"Alt+S", [](TFrmStampaCoge &f) { QTest::keyClick(f.Dal, Qt::Key_S, Qt::AltModifier); }},
    };
    header();
    lines();
    for (const auto &c : casi) {
        SCOPED_TRACE(c.caso);
        TFrmStampaCoge &f = open();
        period(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
        ScriptedResponder r;
        typeInto(f.Dal, QStringLiteral("0903"));
        ASSERT_TRUE(f.Dal->hasFocus());
        QString titolo;
        r.onForm([&](QDialog &d) {
            auto &p = dynamic_cast<ReportPreview &>(d);
            titolo = p.report().title();
            EXPECT_EQ(dm.QCoge.recordCount(), 2); // the 9th and the 20th, not the 2nd nor February
            p.accept();
        });
        c.avvia(f);
        EXPECT_EQ(r.formsShown(), 1);
        EXPECT_EQ(titolo, QStringLiteral("Registrazioni di Contabilità di Agenzia Generale effettuate dal 09/03/2026 "
                                         "al 31/03/2026"));
        EXPECT_EQ(f.Dal->Text(), QStringLiteral("09/03/2026"));
        EXPECT_TRUE(r.empty());
        expectIdle();
        form.reset();
    }

    // A date that gives none: said, today's in its place, and no run.
    TFrmStampaCoge &f = open();
    period(QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"));
    ScriptedResponder r;
    typeInto(f.Al, QStringLiteral("3102"));
    QTest::mouseClick(f.btSTampa, Qt::LeftButton);
    EXPECT_EQ(texts(r), QStringList{QStringLiteral("Data non valida")});
    EXPECT_EQ(r.formsShown(), 0);
    EXPECT_EQ(openings, 0);
    EXPECT_EQ(f.Al->Text(), QStringLiteral("20/03/2026"));
    EXPECT_TRUE(f.Al->hasFocus());
    expectIdle();

    // Fields the user never filled (an agency without its row) are completed as leaving
    // them completes an empty field, to today: never the zero date.
    form.reset();
    dm.QCoge.afterOpen = nullptr;
    sql(QStringLiteral("DELETE FROM IntestazioneAgenzia"));
    open();
    ASSERT_TRUE(form->Dal->isEmptyMask());
    ScriptedResponder vuoto;
    QDate dal, al;
    vuoto.onForm([&](QDialog &d) {
        dal = dm.QCoge.paramByName(QStringLiteral("dal")).value().toDateTime().date();
        al = dm.QCoge.paramByName(QStringLiteral("al")).value().toDateTime().date();
        d.reject();
    });
    QTest::mouseClick(form->btSTampa, Qt::LeftButton);
    EXPECT_EQ(vuoto.formsShown(), 1);
    EXPECT_EQ(dal, today);
    EXPECT_EQ(al, today);
    EXPECT_EQ(form->Dal->Text(), QStringLiteral("20/03/2026"));
}

// The boxes shown for real: after "La data finale..." the focus is in "al", which alone
// has the focus colour; "dal" was left (and completed) when the box took the focus.
TEST_F(TransitoWindow, AfterTheEndBeforeStartBoxOnlyAlHasTheFocusColour)
{
    TFrmStampaCoge &f = openOnMarch();
    ScriptedResponder r;
    r.setShowBoxes(true);
    const QColor aqua(0, 255, 255), silver(192, 192, 192);
    auto colore = [](TVelDateEdit *e) { return e->grab().toImage().pixelColor(e->width() - 25, e->height() / 2); };
    typeInto(f.Dal, QStringLiteral("0104"));
    ASSERT_EQ(colore(f.Dal), aqua);
    QTest::mouseClick(f.btSTampa, Qt::LeftButton);
    ASSERT_EQ(texts(r), QStringList{"La data finale non può essere inferiore alla data iniziale!"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isActiveWindow() && f.Al->hasFocus(); }, 3000));
    EXPECT_EQ(f.Dal->Text(), QStringLiteral("01/04/2026"));
    EXPECT_EQ(colore(f.Al), aqua);
    EXPECT_EQ(colore(f.Dal), silver);
    EXPECT_EQ(r.formsShown(), 0);
    expectIdle();

    // Leaving "al" by Tab under the same box: the box shows, the run ends, "al" is entered
    // again and the radio group never counts as left into.
    r.clear();
    QTest::keyClick(f.Al, Qt::Key_Tab);
    ASSERT_EQ(texts(r), QStringList{"La data finale non può essere inferiore alla data iniziale!"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isActiveWindow() && f.Al->hasFocus(); }, 3000));
    EXPECT_EQ(colore(f.Al), aqua);
    EXPECT_EQ(colore(f.Dal), silver);
    expectIdle();
}

} // namespace
