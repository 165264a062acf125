#pragma once

// What the menu's tests share: the agency archive with its ledger switch, and finding
// and pressing the menu's buttons the way a user sees them.

#include "common/StoreFixture.h"

#include "moravista/Pannello.h"
#include "moravista/UFrmMenuGenerale.h"

#include "shared/controls/ColorBtns.h"
#include "shared/controls/VelColorBtns.h"

#include "store/Session.h"
#include "store/Table.h"

#include <QTest>

namespace menutest {

inline const QString kIntestazione = QStringLiteral("IntestazioneAgenzia.DB");

// The live archive on SQLite with its header row and the ledger switch.
inline void creaArchivio(const QString &flagCoge = QStringLiteral("SI"))
{
    testsupport::freshEngine();
    testsupport::createLiveArchive(testsupport::sqliteBackend());
    testsupport::addRow(QStringLiteral("Lombrivo"), kIntestazione,
                        {{"DescrizioneAG", "AGENZIA DI PROVA"}, {"FlagCoge", flagCoge}});
}

// Another desk changes the ledger switch.
inline void impostaFlagCoge(const QString &valore)
{
    store::Table t;
    t.setObjectName(QStringLiteral("AltraCassa"));
    t.setDatabaseName(QStringLiteral("Lombrivo"));
    t.setTableName(kIntestazione);
    t.open();
    t.edit();
    t.fieldByName(QStringLiteral("FlagCoge")).setAsString(valore);
    t.post();
    t.close();
}

template <typename T = TVelColorBtn>
T *trova(const QWidget &parent, const QString &nome)
{
    T *w = parent.findChild<T *>(nome);
    EXPECT_TRUE(w) << "manca " << nome.toStdString();
    return w;
}

// The entry of a panel with that caption.
inline TColor95Button *voce(const QWidget *pannello, const QString &didascalia)
{
    if (!pannello)
        return nullptr;
    for (TColor95Button *b : pannello->findChildren<TColor95Button *>())
        if (b->Caption() == didascalia)
            return b;
    ADD_FAILURE() << "nessuna voce " << didascalia.toStdString() << " in "
                  << pannello->objectName().toStdString();
    return nullptr;
}

// The user goes to another window and comes back: `w` is activated anew.
inline void riattiva(QWidget *w)
{
    QWidget altra;
    altra.show();
    altra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&altra));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

inline void clicca(QWidget *w)
{
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

// The window menu, shown and active, as a user finds it.
class MenuAperto : public ::testing::Test {
protected:
    void apri()
    {
        menu = std::make_unique<TFrmMenuGenerale>();
        menu->show();
        menu->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
    }
    void TearDown() override { menu.reset(); }

    moravista::Pannello *pannello(int numero) const { return menu->pannello(numero); }
    TVelColorBtn *pulsante(const char *nome) const
    {
        return trova(*menu, QString::fromLatin1(nome));
    }

    std::unique_ptr<TFrmMenuGenerale> menu;
};

} // namespace menutest
