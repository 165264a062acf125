// Each program's main window and dialogs, built on the demo agency, walked as a screen
// reader walks them: no control that takes the focus or can be pressed without a role
// and a name, no grid of data without its rows and cells.
#include "Albero.h"

#include "common/StoreFixture.h"

#include "currencycalc/ConverterForm.h"
#include "ledgerfeed/UDMTransitoCoge.h"
#include "ledgerfeed/UFrmSceltaDrive.h"
#include "ledgerfeed/UFrmStampaCoge.h"
#include "ledgerfeed/UQRStampaCoge.h"
#include "moravista/UDemoBar.h"
#include "moravista/UFrmMenuGenerale.h"
#include "moravista/UFrmSceltaMenu.h"
#include "moravista/UFrmSupportoTecnico.h"
#include "moravista/UPropDlg.h"
#include "rilevo/UDmRilevo.h"
#include "rilevo/UFrmRRCausali.h"
#include "rilevo/UFrmRRProduttori.h"
#include "rilevo/UFrmRRZone.h"
#include "rilevo/UFrmRicercaMovimenti.h"
#include "rilevo/UFrmRilevo.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/PageControl.h"
#include "store/agency/Demo.h"

#include "platform/Dialogs.h"

#include <QDate>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace testsupport;

// Each test starts with a live and a historical archive on the SQLite backend, both filled with
// the demo for the current year. Tests install a handler on responder with onForm to walk and
// close the dialogs a form opens.
class Finestre : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The same demo and year go into both archives; only the historical one gets the flag set.
        store::fillDemo(createLiveArchive(sqliteBackend()), false, anno());
        store::fillDemo(createHistoricalArchive(sqliteBackend()), true, anno());
    }

    static int anno() { return QDate::currentDate().year(); }

    // Walks a window, prints what it found and fails on every fault.
    albero::Esame verifica(QWidget *w, const QString &come = QString())
    {
        albero::Esame e = albero::esamina(w);
        // The label, such as a page's object name, follows the window's name in parentheses, so
        // the summary and each failure tell apart several walks of one window.
        if (!come.isEmpty())
            e.finestra += QStringLiteral(" (") + come + u')';
        std::cout << "[accessibilità] " << e.riassunto().toStdString() << std::endl;
        // Every fault is a non-fatal failure, so one walk reports all of them and the test goes on
        // to the next window.
        for (const QString &s : e.senzaNome)
            ADD_FAILURE() << e.finestra.toStdString() << ": senza nome o ruolo: " << s.toStdString();
        for (const QString &s : e.griglieVuote)
            ADD_FAILURE() << e.finestra.toStdString() << ": griglia " << s.toStdString();
        for (const QString &s : e.incoerenti)
            ADD_FAILURE() << e.finestra.toStdString() << ": albero incoerente: " << s.toStdString();
        return e;
    }

    platform::ScriptedResponder responder;
};

// Matches a whole final segment only: "DBGrid1" finds ".../DBGrid1" but not ".../XDBGrid1". The
// first match wins. The pointer points into e.griglie and lives only as long as e. A missing grid
// is a non-fatal failure returning null, which callers test.
const albero::Griglia *griglia(const albero::Esame &e, const QString &nome)
{
    for (const albero::Griglia &g : e.griglie)
        if (g.dove.endsWith(u'/' + nome))
            return &g;
    ADD_FAILURE() << "nessuna griglia " << nome.toStdString() << " in " << e.finestra.toStdString();
    return nullptr;
}

// The first registration of the demo (desk and number) with rows in each of the detail
// tables named (a bank line: "Banche").
QVariantMap registrazioneCon(const QStringList &tabelle)
{
    // The always-true WHERE lets each table add one more AND EXISTS clause; with an empty list the
    // query returns the first registration of all.
    QString sql = QStringLiteral("SELECT m.Cassa, m.NumeroRegistrazione FROM Movimenti m WHERE 1 = 1");
    for (const QString &t : tabelle) {
        // "Banche" names no table: it asks for rows of Finanziario whose ABICAB is other than
        // '000000001'.
        const bool banca = t == QStringLiteral("Banche");
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 d WHERE d.Cassa = m.Cassa AND d.NumeroRegistrazione = "
                              "m.NumeroRegistrazione AND d.DataRegistrazione = m.DataRegistrazione%2)")
                   .arg(banca ? QStringLiteral("Finanziario") : t,
                        banca ? QStringLiteral(" AND d.ABICAB <> '000000001'") : QString());
    }
    // The ordering makes "first" the lowest desk and number. No match gives an empty map, which
    // the caller asserts against.
    const QList<QVariantMap> r = selectRows(QStringLiteral("Lombrivo"), sql + QStringLiteral(" ORDER BY m.Cassa, m.NumeroRegistrazione LIMIT 1"));
    return r.isEmpty() ? QVariantMap() : r.first();
}

TEST_F(Finestre, RilevoItsSearchAndItsLists)
{
    TDmRilevo dm({});
    TFrmRilevo form(dm);
    bool ricercaVista = false;
    // The search dialog comes up at the form's first activation. The handler checks its type,
    // walks it, and then closes it so the form can continue.
    responder.onForm([&](QDialog &d) {
        auto *ricerca = qobject_cast<TFrmRicercaMovimenti *>(&d);
        ASSERT_TRUE(ricerca);
        ricercaVista = true;
        verifica(ricerca);
        // "&Annulla" of the start: the browser opens on every registration.
        ricerca->Color95Button2->click();
    });
    form.show();
    form.activateWindow();
    // The first activation, search dialog included, is over once PrimaAttivazione clears. The wait
    // lasts ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.PrimaAttivazione; }, 10000));
    ASSERT_TRUE(ricercaVista);
    // The registrations as a table: a row a registration, the grid's titles, the first
    // row's texts as painted.
    const albero::Esame e = albero::esamina(&form);
    if (const albero::Griglia *g = griglia(e, QStringLiteral("DBGrid1"))) {
        EXPECT_EQ(g->righe, dm.TbMovimenti.recordCount());
        EXPECT_EQ(g->intestazioni, QStringList({"Cassa", "Data", "Numero", "Descrizione Operazione", "Movimento",
                                                "Importo Operazione"}));
        EXPECT_EQ(g->primaRiga.size(), 6);
        // LineTexts(0) is trimmed before comparing, so padding in the painted texts does not count
        // against the accessible names.
        EXPECT_EQ(g->primaRiga, [&] {
            QStringList l = form.DBGrid1->LineTexts(0);
            for (QString &t : l)
                t = t.trimmed();
            return l;
        }());
    }


    // Each page shown on a registration that fills its grid: every grid of data a table
    // with its rows.
    struct Pagine {
        QStringList tabelle;
        QList<QWidget *> pagine;
        QStringList griglie;
    };
    // Each round moves the movements table to a registration with rows in every listed table, then
    // makes each page current and walks the form. Since a walk reaches hidden parts too, every
    // listed grid is checked on every page: it must be a table whose dataset has rows.
    const Pagine giri[] = {
        {{"Colonne", "Titoli", "Assegni"},
         {form.Movimenti, form.Colonne, form.Titoli, form.Assegni},
         {"DBGrid1", "GrigliaColonne", "GrigliaPolizze", "GrigliaPGM"}},
        {{"Banche"}, {form.GCF}, {"GrigliaBanche"}},
    };
    for (const Pagine &giro : giri) {
        const QVariantMap reg = registrazioneCon(giro.tabelle);
        ASSERT_FALSE(reg.isEmpty()) << "la demo non ha una registrazione con " << giro.tabelle.join(", ").toStdString();
        // The key fields are separated by semicolons, with their values in the same order.
        ASSERT_TRUE(dm.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"),
                                          {reg.value("Cassa"), reg.value("NumeroRegistrazione")}));
        for (QWidget *pagina : giro.pagine) {
            // A page the form does not offer for this registration ends the test before it is made
            // current.
            ASSERT_TRUE(form.paginaVisibile(pagina)) << pagina->objectName().toStdString();
            form.Pagina->setCurrentWidget(pagina);
            const albero::Esame e = verifica(&form, pagina->objectName());
            for (const QString &n : giro.griglie) {
                if (const albero::Griglia *g = griglia(e, n)) {
                    EXPECT_TRUE(g->righeDati > 0 && g->tabella) << n.toStdString();
                }
            }
        }
    }

    // The lists of codes, open as their buttons open them.
    for (store::Table *t : {&dm.TbCausali, &dm.TbZone, &dm.TbProduttori})
        if (!t->active())
            t->open();
    // The three code lists share one line edit as their destination. Each is shown, walked and
    // hidden before the next, and must expose at least one row.
    QLineEdit destinazione;
    TFrmRRCausali causali(dm, &destinazione);
    TFrmRRZone zone(dm, &destinazione);
    TFrmRRProduttori produttori(dm, &destinazione);
    for (QDialog *d : std::initializer_list<QDialog *>{&causali, &zone, &produttori}) {
        d->show();
        const albero::Esame l = verifica(d);
        if (const albero::Griglia *g = griglia(l, QStringLiteral("DBGrid1"))) {
            EXPECT_GT(g->righe, 0) << d->objectName().toStdString();
        }
        d->hide();
    }
}

TEST_F(Finestre, LedgerFeedItsChooserAndItsPreview)
{
    TDmTransitoCoge dm;
    TFrmStampaCoge form(dm);
    form.show();
    verifica(&form);

    TFrmSceltaDrive scelta(&form);
    scelta.show();
    verifica(&scelta);
    scelta.hide();

    // The selection must open for the whole current year before the report is built, and it is
    // closed after the preview.
    ASSERT_TRUE(dm.ApriSelezione(QDate(anno(), 1, 1), QDate(anno(), 12, 31)));
    bool vista = false;
    responder.onForm([&](QDialog &d) {
        vista = true;
        verifica(&d);
        d.reject();
    });
    TQRStampaCoge stampa(dm);
    // Preview must show its dialog before it returns, since vista is checked right after. The
    // handler walks that dialog and rejects it.
    stampa.Preview(&form);
    EXPECT_TRUE(vista);
    dm.ChiudiSelezione();
}

TEST_F(Finestre, TheWindowMenuWithEveryPanelAndItsDialogs)
{
    TFrmMenuGenerale menu;
    menu.show();
    verifica(&menu);
    // Panels 1 to 8 are shown one after another, each walk labelled with its number. All panels
    // are hidden again before the two dialogs open over the menu.
    for (int numero = 1; numero <= 8; ++numero) {
        menu.SelectedGroup = numero;
        menu.ShowSelectedPanel();
        verifica(&menu, QStringLiteral("pannello %1").arg(numero));
    }
    menu.HideAllPanels();

    TFrmSceltaMenu modo(&menu);
    modo.show();
    verifica(&modo);
    modo.hide();
    TFrmSupportoTecnico supporto(&menu);
    supporto.show();
    verifica(&supporto);
    supporto.hide();
}

TEST_F(Finestre, TheApplicationBarAndItsProperties)
{
    TDemoBar barra;
    barra.show();
    verifica(&barra);
    TPropDlg proprieta(&barra, &barra);
    proprieta.show();
    verifica(&proprieta);
}

TEST_F(Finestre, TheConverter)
{
    currencycalc::ConverterForm form(currencycalc::readRate());
    form.show();
    verifica(&form);
}

} // namespace
