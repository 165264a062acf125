// Entering and leaving the suite's fields when the focus moves while a message box is
// open: the boxes are shown for real (modal, taking the focus and giving it back), the
// fields driven by keys and clicks.
#include "EditNew.h"
#include "FieldFocus.h"
#include "VelDateEdit.h"

#include "common/TestSupport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "shared/NordaLib.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor silver(192, 192, 192);
const QColor aqua(0, 255, 255);

QColor sfondo(QLineEdit *e)
{
    return e->grab().toImage().pixelColor(e->width() - 25, e->height() / 2);
}

// A date field, then two entry fields, and a button that takes no focus.
struct Finestra {
    QWidget form;
    TVelDateEdit *data = new TVelDateEdit(&form);
    TEditN *primo = new TEditN(&form);
    TEditN *secondo = new TEditN(&form);
    QPushButton *pulsante = new QPushButton(QStringLiteral("Avvia"), &form);
    QStringList eventi;

    Finestra()
    {
        form.resize(300, 160);
        data->setGeometry(10, 10, 121, 21);
        primo->setGeometry(10, 40, 121, 21);
        secondo->setGeometry(10, 70, 121, 21);
        pulsante->setGeometry(10, 110, 80, 25);
        pulsante->setFocusPolicy(Qt::NoFocus);
        for (TEditN *e : {primo, secondo})
            e->setColorOnFocus(aqua);
        auto nota = [this](const char *cosa, QObject *chi) {
            return [this, cosa, chi] { eventi << QLatin1String(cosa) + u' ' + chi->objectName(); };
        };
        data->setObjectName(QStringLiteral("data"));
        primo->setObjectName(QStringLiteral("primo"));
        secondo->setObjectName(QStringLiteral("secondo"));
        QObject::connect(data, &TDateEdit::entered, nota("entra", data));
        QObject::connect(data, &TDateEdit::exited, nota("esce", data));
        QObject::connect(primo, &TEditN::entered, nota("entra", primo));
        QObject::connect(primo, &TEditN::exited, nota("esce", primo));
        QObject::connect(secondo, &TEditN::entered, nota("entra", secondo));
        QObject::connect(secondo, &TEditN::exited, nota("esce", secondo));
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // The window's first field was entered as the window came up.
        EXPECT_EQ(eventi, QStringList{QStringLiteral("entra data")});
        eventi.clear();
    }
    // Waits for the window to take the focus back after a box.
    bool attiva() { return QTest::qWaitFor([this] { return form.isActiveWindow(); }, 3000); }
};

struct FieldFocusTest : ::testing::Test {
    void SetUp() override { platform::Clock::set(QDate(2026, 6, 24), QTime(10, 0)); }
};

} // namespace

TEST_F(FieldFocusTest, AFieldTakingTheFocusUnderAMessageBoxIsEnteredAndLeft)
{
    platform::ScriptedResponder risposte;
    risposte.setShowBoxes(true);
    Finestra f;
    f.data->setFocus();
    ASSERT_TRUE(f.data->hasFocus());
    QTest::keyClicks(f.data, QStringLiteral("3102"));
    // Tab: "Data non valida" comes up, for real, while the focus goes to the next field.
    QTest::keyClick(f.data, Qt::Key_Tab);
    ASSERT_TRUE(f.attiva());
    ASSERT_EQ(risposte.requests().size(), 1u);
    EXPECT_EQ(risposte.last().text, QStringLiteral("Data non valida"));
    EXPECT_EQ(f.data->Date(), QDate(2026, 6, 24));
    ASSERT_TRUE(f.primo->hasFocus());
    // The field the focus came to counts as entered: its colours, its enter event.
    EXPECT_EQ(sfondo(f.primo), aqua);
    EXPECT_EQ(sfondo(f.data), silver);
    EXPECT_EQ(f.eventi, (QStringList{QStringLiteral("esce data"), QStringLiteral("entra primo")}));

    // And leaving it runs its exit: the host's check sees it.
    QTest::keyClicks(f.primo, QStringLiteral("MO0"));
    QTest::keyClick(f.primo, Qt::Key_Tab);
    EXPECT_TRUE(f.secondo->hasFocus());
    EXPECT_EQ(sfondo(f.primo), silver);
    EXPECT_EQ(f.eventi.mid(2), (QStringList{QStringLiteral("esce primo"), QStringLiteral("entra secondo")}));
}

TEST_F(FieldFocusTest, TheFocusSetElsewhereUnderABoxLeavesTheFieldItWasIn)
{
    platform::ScriptedResponder risposte;
    risposte.setShowBoxes(true);
    Finestra f;
    // The button takes no focus: its handler says something, then moves the focus on, as
    // a run that refuses its dates does.
    QObject::connect(f.pulsante, &QPushButton::clicked, [&] {
        Messaggio(QStringLiteral("La data finale non può essere inferiore alla data iniziale!"));
        f.secondo->setFocus();
    });
    f.primo->setFocus();
    ASSERT_EQ(sfondo(f.primo), aqua);
    f.eventi.clear();
    QTest::mouseClick(f.pulsante, Qt::LeftButton);
    ASSERT_TRUE(f.attiva());
    ASSERT_EQ(risposte.requests().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secondo->hasFocus(); }, 3000));
    // One field has the focus and its colours; the other is left and silver again.
    EXPECT_EQ(sfondo(f.primo), silver);
    EXPECT_EQ(sfondo(f.secondo), aqua);
    EXPECT_EQ(f.eventi, (QStringList{QStringLiteral("esce primo"), QStringLiteral("entra secondo")}));
}

TEST_F(FieldFocusTest, AnotherWindowOrABoxTakingTheFocusForAWhileIsNoExit)
{
    platform::ScriptedResponder risposte;
    risposte.setShowBoxes(true);
    Finestra f;
    f.primo->setFocus();
    f.eventi.clear();
    QObject::connect(f.pulsante, &QPushButton::clicked, [] { Messaggio(QStringLiteral("Attenzione")); });
    QTest::mouseClick(f.pulsante, Qt::LeftButton);
    ASSERT_TRUE(f.attiva());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.primo->hasFocus(); }, 3000));
    EXPECT_TRUE(f.eventi.isEmpty()) << f.eventi.join(u',').toStdString();
    EXPECT_EQ(sfondo(f.primo), aqua);
}

TEST_F(FieldFocusTest, AnActionReadingTheFocusedFieldTakesItsCompletedValue)
{
    platform::ScriptedResponder risposte;
    Finestra f;
    f.data->setFocus();
    QTest::keyClicks(f.data, QStringLiteral("0106"));
    // The button took no focus: the field is completed where it stands, not left.
    EXPECT_TRUE(CompletaCampoAttivo(f.pulsante));
    EXPECT_EQ(f.data->Date(), QDate(2026, 6, 1));
    EXPECT_EQ(f.data->Text(), QStringLiteral("01/06/2026"));
    EXPECT_TRUE(f.data->hasFocus());
    EXPECT_EQ(sfondo(f.data), aqua);
    EXPECT_TRUE(risposte.empty());

    // A date that gives none is said, replaced by today's, and the action told so.
    f.data->setText(QStringLiteral("3102"));
    EXPECT_FALSE(CompletaCampoAttivo(&f.form));
    ASSERT_EQ(risposte.requests().size(), 1u);
    EXPECT_EQ(risposte.last().text, QStringLiteral("Data non valida"));
    EXPECT_EQ(f.data->Date(), QDate(2026, 6, 24));

    // An entry field completes its own way (the minus sign goes in front).
    f.primo->setEditType(TEditN::etInteger);
    f.primo->setFocus();
    QTest::keyClicks(f.primo, QStringLiteral("12-"));
    EXPECT_TRUE(CompletaCampoAttivo(&f.form));
    EXPECT_EQ(f.primo->text(), QStringLiteral("-12"));
    EXPECT_TRUE(f.primo->hasFocus());
}
