#pragma once

// The viewer's windows on a small agency: code tables and four registrations, the window
// shown and active as the program shows it, the search answered through the test
// responder, keys sent where the focus is.
#include "RilevoFixture.h"

#include "rilevo/Aspetto.h"
#include "rilevo/UFrmRicercaMovimenti.h"
#include "rilevo/UFrmRilevo.h"
#include "shared/controls/ColorBtns.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/EditNew.h"

#include "platform/Help.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace rilevotest {

// 15/03/2026: 1/10 with everything (two column lines, drawer, bank row, cheque, title) and
// 1/11 with nothing but its drawer; 16/03/2026: 2/5 with a column line; 01/01/2026: 9/0, the
// carry-forward. In the browser's order: 9/0, 1/10, 1/11, 2/5.
inline const QDate d15(2026, 3, 15);
inline const QDate d16(2026, 3, 16);

class Finestra : public RilevoTest {
protected:
    void prepare() override
    {
        RilevoTest::prepare();
        header();
        for (const auto &[causale, descrizione] : {std::pair{"MO01", "INCASSO PREMI"}, {"MO05", "VERSAMENTO IN BANCA"},
                                                   {"MO34", "REGOLAZIONE ANTICIPI AGENTI"}})
            addRow(L, QStringLiteral("CausaliMastrino.DB"), {{"Causale", causale}, {"Descrizione", descrizione}});
        for (int zona : {1, 2, 3})
            addRow(L, QStringLiteral("Zone.db"), {{"CodiceZona", zona}, {"Descrizione", QStringLiteral("ZONA %1").arg(zona)}});
        for (const auto &[codice, nome] : {std::pair{12, "BERTOLI ANDREA"}, {15, "FERRARI GIULIA"}})
            addRow(L, QStringLiteral("Produttori.DB"), {{"Codice", codice}, {"Nominativo", nome}});

        reg(L, 1, 10, d15, {{"CausaleMastrino", "MO01"}, {"Zona", "1"}, {"Agente", "12"}, {"TotaleOperazione", 140.0},
                            {"DescrizioneOperazione", "INCASSO 2 TITOLI"}});
        detail("Colonne.db", 1, 10, d15, {{"Colonna", "AGEN"}, {"ColonnaEntrata", 100.0}, {"ColonnaUscita", 0.0}});
        detail("Colonne.db", 1, 10, d15, {{"Colonna", "PREM"}, {"ColonnaEntrata", 50.0}, {"ColonnaUscita", 10.0}});
        drawer(1, 10, d15, {{"Ragioneria", 3}, {"ContanteEuro", 100.0}, {"AssegnoEuro", 30.0}});
        bank(1, 10, d15, QStringLiteral("030691601"), {{"ContanteEuro", 5.0}});
        detail("Assegni.db", 1, 10, d15, {{"ImportoEuro", 30.0}, {"Banca", "BANCA DI PROVA"}});
        detail("Titoli.db", 1, 10, d15, {{"Polizza", "1234"}, {"Quietanza", "77"}, {"Premio", 150.0}});

        reg(L, 1, 11, d15, {{"CausaleMastrino", "MO34"}, {"Zona", "2"}, {"Agente", "15"}, {"TotaleOperazione", 20.0}});
        drawer(1, 11, d15, {{"ContanteEuro", 20.0}});

        reg(L, 2, 5, d16, {{"CausaleMastrino", "MO05"}, {"Zona", "2"}, {"Agente", "12"}, {"TotaleOperazione", 75.0}});
        detail("Colonne.db", 2, 5, d16, {{"Colonna", "CASS"}, {"ColonnaEntrata", 75.0}});

        reg(L, 9, 0, QDate(2026, 1, 1), {{"CausaleMastrino", "MO00"}, {"DescrizioneOperazione", "RIPORTO SALDI"}});
    }

    void TearDown() override
    {
        form.reset();
        dm.reset();
        if (platform::HelpWindow *guida = platform::Help::window())
            guida->close();
        RilevoTest::TearDown();
    }

    // The viewer as the program starts it: the data module, the window shown and active;
    // `ricerca` answers the search of the start (nothing: "&Annulla").
    void avvia(const std::function<void(TFrmRicercaMovimenti &)> &ricerca = {}, const QStringList &args = {})
    {
        dm = std::make_unique<TDmRilevo>(args);
        form = std::make_unique<TFrmRilevo>(*dm);
        responder.onForm([ricerca](QDialog &d) {
            auto *f = qobject_cast<TFrmRicercaMovimenti *>(&d);
            ASSERT_TRUE(f);
            attiva(f);
            if (ricerca)
                ricerca(*f);
            if (f->isVisible())
                clicca(f->Color95Button2);
        });
        form->show();
        attiva(form.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->PrimaAttivazione; }, 5000));
        ASSERT_EQ(responder.formsShown(), 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); }, 5000));
    }

    // The window becomes the active one (a dialog counts as active already while the window
    // it belongs to is, so its own activation is waited for).
    static void attiva(QWidget *w)
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w->window(); }, 5000));
    }
    static void clicca(QWidget *w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    // Keys where the focus is, as the user types them.
    static void tasto(int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        QTest::keyClick(w, Qt::Key(key), m);
    }
    static void scrivi(const QString &testo)
    {
        for (QChar c : testo) {
            QWidget *w = QApplication::focusWidget();
            ASSERT_TRUE(w);
            QTest::keyClick(w, c.toLatin1());
        }
    }

    // The registration the browser shows now.
    QString corrente() const
    {
        return dm->TbMovimenti.fieldByName("Cassa").asString() + u'/'
               + dm->TbMovimenti.fieldByName("NumeroRegistrazione").asString();
    }
    bool vaiA(int cassa, int numero) { return locate(*dm, cassa, numero); }

    std::unique_ptr<TDmRilevo> dm;
    std::unique_ptr<TFrmRilevo> form;
    platform::ScriptedResponder responder;
};

} // namespace rilevotest
