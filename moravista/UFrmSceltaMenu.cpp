/*
 * Lets the user choose between the application bar and the window menu, and stores the choice in
 * the local-machine registry. The constructor lays out the fixed-size dialog and then calls
 * FormCreate, which opens the key and checks the radio button that matches the stored value. Each
 * radio button, when checked, writes "0" or "1" into m_menuType, so the value that OK writes
 * always matches the checked button. OK reuses the key that FormCreate opened and closes it after
 * writing.
 */
#include "UFrmSceltaMenu.h"
#include "Stile.h"

#include "platform/Application.h"
#include "platform/WindowFrame.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kChiaveMenu = QStringLiteral("Software\\Moravista\\Menu");
const QString kTipoMenu = QStringLiteral("TipoMenu");
} // namespace

TFrmSceltaMenu::TFrmSceltaMenu(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_chiave(platform::Registry::Root::LocalMachine)
{
    setObjectName(QStringLiteral("FrmSceltaMenu"));
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(172, 131);
    // No button on the title bar, as described.
    platform::WindowFrame::setTitleButtons(this, platform::WindowFrame::TitleButtons::None);
    setFont(moravista::msSansSerif());

    GroupBox1 = new QGroupBox(QStringLiteral("Tipo visualizzazione menu"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(6, 8, 159, 83);

    rbBarra = new QRadioButton(QStringLiteral("Barra applicazioni"), GroupBox1);
    rbBarra->setObjectName(QStringLiteral("rbBarra"));
    rbBarra->setGeometry(28, 24, 111, 17);
    rbmenu = new QRadioButton(QStringLiteral("Menu finestra"), GroupBox1);
    rbmenu->setObjectName(QStringLiteral("rbmenu"));
    rbmenu->setGeometry(28, 58, 103, 17);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(7, 98, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annulla"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(89, 98, 75, 25);

    // Only the checked side acts, because the other button's toggled(false) would otherwise
    // overwrite the value just set.
    connect(rbBarra, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_menuType = QStringLiteral("0");
    });
    connect(rbmenu, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_menuType = QStringLiteral("1");
    });
    connect(OKBtn, &QPushButton::clicked, this, &TFrmSceltaMenu::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFrmSceltaMenu::reject);

    platform::Application::setHelpContext(this, 3);
    FormCreate();
}

void TFrmSceltaMenu::FormCreate()
{
    // Held open until OK, as the choice is written there.
    m_chiave.openKey(kChiaveMenu, true);
    // Any stored value other than "0" selects the window menu.
    m_menuType = m_chiave.readString(kTipoMenu);
    // Checking a choice counts as choosing it: the value is "0" or "1" from here on.
    if (m_menuType == u"0")
        rbBarra->setChecked(true);
    else
        rbmenu->setChecked(true);
}

void TFrmSceltaMenu::OKBtnClick()
{
    try {
        // With no key open the path is empty, so the key is opened again here; a second failure is
        // raised and handled by the catch below.
        if (m_chiave.currentPath().isEmpty() && !m_chiave.openKey(kChiaveMenu, true))
            throw platform::RegistryError(QStringLiteral("Impossibile aprire la chiave %1").arg(kChiaveMenu));
        m_chiave.writeString(kTipoMenu, m_menuType);
        m_chiave.closeKey();
    } catch (const std::exception &e) {
        // Not written: the dialog stays, so the user may try again or cancel.
        platform::Application::handleException(e);
        return;
    }
    done(mrOk);
}

void TFrmSceltaMenu::reject()
{
    // exec() then returns 2, not QDialog::Rejected (0), so results must be compared with the Esito
    // values.
    done(mrCancel);
}

void TFrmSceltaMenu::showEvent(QShowEvent *e)
{
    // Centred before the base class shows the dialog, so it first appears in place.
    moravista::centraSulloSchermo(this);
    QDialog::showEvent(e);
}
