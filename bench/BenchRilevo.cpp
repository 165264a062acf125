// The viewer on a large archive, offscreen: the search by desk and date with the first
// showing of the registration found (pages, totals, drawer), then moves through the
// records grid with the pages following. Each figure is a ratio against the data module
// alone doing the same filter, open and moves with its totals, in the same run. The
// search is the one of the "Ricerca" button of the open window: the window's own first
// showing (creating its native window, laying out and painting all of it once, whatever
// the archive) is printed apart, for information.
#include "BenchSupport.h"
#include "LargeArchive.h"
#include "Timing.h"

#include "platform/Dialogs.h"
#include "rilevo/UDmRilevo.h"
#include "rilevo/UFrmRicercaMovimenti.h"
#include "rilevo/UFrmRilevo.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/EditNew.h"
#include "store/Session.h"
#include "store/agency/Process.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::heapInUse;
using bench::median;
using bench::seconds;

// What the window does with the totals the data module publishes, without widgets: the
// texts are made and kept, the showings counted.
struct BareView {
    rilevo::SummaryTexts texts;
    int shown = 0;
    void follow(TDmRilevo &dm)
    {
        QObject::connect(&dm, &TDmRilevo::summaryChanged, &dm, [this](const rilevo::RegistrationSummary &s) {
            texts = rilevo::summaryTexts(s);
            ++shown;
        });
    }
};

// The day in the middle of the archive: desk 1 has a few hundred registrations on it.
QDate middleDay(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT DataRegistrazione FROM Movimenti WHERE RecId = (SELECT MAX(RecId) / 2 FROM Movimenti)",
                       -1, &st, nullptr);
    QDate day;
    if (sqlite3_step(st) == SQLITE_ROW)
        day = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                                Qt::ISODate);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return day;
}

// Down through the rows found and back up at the end, `moves` steps in all.
template <typename Step>
void pingPong(int moves, int rows, Step step)
{
    bool down = true;
    int at = 0;
    for (int i = 0; i < moves; ++i) {
        if (down && at == rows - 1)
            down = false;
        else if (!down && at == 0)
            down = true;
        step(down);
        at += down ? 1 : -1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The suite's settings of a home of the benchmark's own: no alias of the user's is met.
    QTemporaryDir home;
    qputenv("MORAVISTA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    store::setUpProcess();
    const bench::Options options = bench::parseOptions(app.arguments(), 5, {{QStringLiteral("moves"), 1000}});
    const int moves = options.counts.value(QStringLiteral("moves"));
    bench::prepareLargeArchive(options.archive, options.registrations, options.regenerate);
    store::Session::instance().addAlias(QStringLiteral("Lombrivo"), QStringLiteral("sqlite:") + options.archive);

    const QDate day = middleDay(options.archive);
    const QString filtro = TFrmRicercaMovimenti::costruisciFiltro(QStringLiteral("1"), QString(),
                                                                  day.toString(QStringLiteral("dd/MM/yyyy")),
                                                                  QString(), QString(), QString());

    std::vector<double> eOpen, wFirst, wOpen, eMove, wMove, wMoveUnpainted;
    size_t eHeap = 0, wHeap = 0;
    int rows = 0;
    for (int r = 0; r < options.repeat; ++r) {
        // The data module alone.
        {
            malloc_trim(0);
            const size_t before = heapInUse();
            BareView view;
            TDmRilevo dm({});
            view.follow(dm);
            eOpen.push_back(seconds([&] {
                dm.TbMovimenti.setFilter(filtro);
                dm.TbMovimenti.setFiltered(true);
                dm.ApriTabelle();
            }));
            eHeap = heapInUse() - before;
            rows = dm.TbMovimenti.recordCount();
            eMove.push_back(seconds([&] {
                pingPong(moves, rows, [&](bool down) { down ? dm.TbMovimenti.next() : dm.TbMovimenti.prior(); });
            }));
        }
        // The program's windows: the search of the start answered with desk 1 and the day,
        // the main window shown with the registration found, then Down and Up in its grid.
        {
            malloc_trim(0);
            const size_t before = heapInUse();
            TDmRilevo dm({});
            TFrmRilevo form(dm);
            platform::Dialogs::setFormResponder([&](QDialog &d) {
                auto *ricerca = qobject_cast<TFrmRicercaMovimenti *>(&d);
                if (!ricerca)
                    return;
                ricerca->EdCassa->setText(QStringLiteral("1"));
                ricerca->edData->setDate(day);
                ricerca->Color95Button1Click();
            });
            wFirst.push_back(seconds([&] {
                form.show();
                form.activateWindow();
                if (!QTest::qWaitFor([&] { return !form.PrimaAttivazione; }, 60000))
                    std::fprintf(stderr, "the search of the start did not come\n");
                form.repaint();
            }));
            // The search again from the window shown, on another row, and the registration
            // found painted with its pages and totals.
            form.DBGrid1->setFocus();
            QTest::keyClick(form.DBGrid1, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
            wOpen.push_back(seconds([&] {
                form.btRicercaClick();
                QCoreApplication::processEvents();
            }));
            wHeap = heapInUse() - before;
            if (dm.TbMovimenti.recordCount() != rows || !dm.TbTitoli.active() || dm.TbMovimenti.recNo() != 1) {
                std::fprintf(stderr, "the search found %d registrations, the data module alone %d\n",
                             dm.TbMovimenti.recordCount(), rows);
                return 2;
            }
            form.DBGrid1->setFocus();
            // Every move painted, as keys held down on a screen are; then the same moves
            // painted once at the end, which leaves the widgets' own work.
            wMove.push_back(seconds([&] {
                pingPong(moves, rows, [&](bool down) {
                    QTest::keyClick(form.DBGrid1, down ? Qt::Key_Down : Qt::Key_Up);
                    QCoreApplication::processEvents();
                });
            }));
            wMoveUnpainted.push_back(seconds([&] {
                pingPong(moves, rows, [&](bool down) { QTest::keyClick(form.DBGrid1, down ? Qt::Key_Down : Qt::Key_Up); });
                QCoreApplication::processEvents();
            }));
            platform::Dialogs::setFormResponder(nullptr);
        }
    }

    const double eo = median(eOpen), wf = median(wFirst), wo = median(wOpen), em = median(eMove),
                 wm = median(wMove), wu = median(wMoveUnpainted);
    std::printf("search desk 1 on %s (%d of %d registrations) and the registration found shown: windows %.1f ms, data module %.1f ms, "
                "ratio %.2f\n",
                qPrintable(day.toString(Qt::ISODate)), rows, options.registrations, wo * 1e3, eo * 1e3, wo / eo);
    std::printf("first showing of the window with the search of the start (for information): %.1f ms\n", wf * 1e3);
    std::printf("%d moves through the records grid with the pages following: windows %.1f ms, data module %.1f ms, "
                "ratio %.2f\n",
                moves, wm * 1e3, em * 1e3, wm / em);
    std::printf("the same moves painted once at the end:                      windows %.1f ms, data module %.1f ms, "
                "ratio %.2f\n",
                wu * 1e3, em * 1e3, wu / em);
    std::printf("heap taken by the open viewer: windows %.2f MB, data module %.2f MB\n", wHeap / 1048576.0,
                eHeap / 1048576.0);
    const bool ok = wo / eo <= 2.0 && wm / em <= 2.0;
    std::printf("goal (ratios at most 2): %s\n", ok ? "met" : "NOT met");
    return 0;
}
