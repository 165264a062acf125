/*
 * A test fixture on the live archive. prepare freezes the clock at a fixed working moment and
 * TearDown restores it. The static helpers add a header row, registrations on either alias and
 * detail rows of the live alias, and `extra` overrides their defaults. module builds the data
 * module with the recorder already connected, then opens its tables.
 */
#pragma once

// A small agency for the viewer's data module: the header, a few registrations with
// their detail rows, and a recorder of what the module publishes after every move.
#include "common/StoreFixture.h"

#include "rilevo/UDmRilevo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "store/Connection.h"
#include "store/Error.h"
#include "store/Session.h"

#include <QObject>

namespace rilevotest {

using namespace testsupport;

const QString L = QStringLiteral("Lombrivo");
const QString S = QStringLiteral("LombrivoStorico");

// What the data module publishes, with the texts the window makes of it.
struct Published {
    rilevo::RegistrationSummary summary;
    rilevo::SummaryTexts texts;
    int count = 0;

    void follow(TDmRilevo &dm)
    {
        // With the module as context object, the connection ends when the module is destroyed;
        // each emission replaces the last summary and bumps count.
        QObject::connect(&dm, &TDmRilevo::summaryChanged, &dm, [this](const rilevo::RegistrationSummary &s) {
            summary = s;
            texts = rilevo::summaryTexts(s);
            ++count;
        });
    }
};

class RilevoTest : public LiveArchiveTest {
protected:
    void prepare() override { platform::Clock::set(QDateTime(QDate(2026, 12, 14), QTime(14, 8, 31))); }
    void TearDown() override { platform::Clock::reset(); }

    static void header(const QVariantMap &extra = {})
    {
        QVariantMap v{{"CassaOperativa", 1}, {"DescrizioneAG", "Agenzia Prova"}, {"NumRegCassa1", 40},
                      {"NumRegCassa2", 20}, {"NumRegCassa3", 5}, {"NumRegCassa4", 70}, {"NumRegCassa9", 90},
                      {"DataDiLavoro", QDate(2026, 12, 14)}, {"DataCassa4", QDate(2026, 12, 10)},
                      {"DataCassa9", QDate(2026, 12, 11)}, {"ValoreEuro", 1936.27}, {"FlagCoge", "SI"}};
        // Keys in `extra` replace the defaults of the same name, so a test can change only the
        // field it cares about.
        v.insert(extra);
        addRow(L, QStringLiteral("IntestazioneAgenzia.DB"), v);
    }
    static void reg(const QString &alias, int cassa, int num, const QDate &d, const QVariantMap &extra = {})
    {
        QVariantMap v{{"Cassa", cassa}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d}};
        v.insert(extra);
        addRow(alias, QStringLiteral("Movimenti.db"), v);
    }
    static void detail(const char *table, int cassa, int num, const QDate &d, const QVariantMap &extra)
    {
        QVariantMap v{{"Cassa", cassa}, {"NumeroRegistrazione", num}, {"DataRegistrazione", d}};
        v.insert(extra);
        addRow(L, QString::fromLatin1(table), v);
    }
    static void drawer(int cassa, int num, const QDate &d, const QVariantMap &extra)
    {
        QVariantMap v{{"ABICAB", "000000001"}, {"NumeroCC", "00000000000000000000"}};
        v.insert(extra);
        // Finanziario rows keyed like the registration they belong to, on the live alias only.
        detail("Finanziario.Db", cassa, num, d, v);
    }
    static void bank(int cassa, int num, const QDate &d, const QString &abicab, const QVariantMap &extra)
    {
        // The account number is derived from the code: abicab "123" gives NumeroCC "000000123".
        QVariantMap v{{"ABICAB", abicab}, {"NumeroCC", "000000" + abicab}};
        v.insert(extra);
        detail("Finanziario.Db", cassa, num, d, v);
    }

    // A data module on the live archive with the browser open on every registration,
    // booking reversals on `desk`.
    std::unique_ptr<TDmRilevo> module(const QStringList &args = {})
    {
        // Set `desk` before calling, since it is handed to the constructor.
        auto dm = std::make_unique<TDmRilevo>(args, desk);
        // Connected before ApriTabelle, so a summary published while the tables open is already
        // recorded.
        shown.follow(*dm);
        dm->ApriTabelle();
        return dm;
    }
    static bool locate(TDmRilevo &dm, int cassa, int num)
    {
        // Both key fields are named in one ';'-separated string, matched in order by the two
        // values.
        return dm.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"), {cassa, num});
    }

    Published shown;
    int desk = 1;
};

} // namespace rilevotest
