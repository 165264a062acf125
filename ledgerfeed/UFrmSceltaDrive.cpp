#include "UFrmSceltaDrive.h"

#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/WindowFrame.h"
#include "platform/Application.h"
#include "shared/Stile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using suite::arial;

QString joinDrive(const QString &parent, const QString &name)
{
    return parent.endsWith(u'\\') ? parent + name : parent + u'\\' + name;
}

} // namespace

// --- directory list -----------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);
    m_list->setObjectName(QStringLiteral("dlLista"));
    m_list->setAccessibleName(QStringLiteral("Cartelle"));
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(16, 14));
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { openRow(m_list->row(item)); });
}

void TDirectoryListBox::setDirectory(const QString &drivePath)
{
    m_directory = drivePath;
    fill();
    Q_EMIT changed(m_directory);
}

QStringList TDirectoryListBox::items() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TDirectoryListBox::openRow(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    setDirectory(m_list->item(row)->data(Qt::UserRole).toString());
}

void TDirectoryListBox::fill()
{
    m_list->clear();
    const QChar letter = platform::Drives::letterOf(m_directory);
    if (letter.isNull())
        return;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The root and the folders down to the current one, each indented one step more.
    QStringList parts = m_directory.mid(3).split(u'\\', Qt::SkipEmptyParts);
    QString path = platform::Drives::root(letter);
    int level = 0;
    QListWidgetItem *current = nullptr;
    auto add = [this](const QString &text, const QString &drivePath, const QIcon &icon, int indent) {
        auto *item = new QListWidgetItem(icon, QString(indent * 3, u' ') + text, m_list);
        item->setData(Qt::UserRole, drivePath);
        return item;
    };
    current = add(path.toLower(), path, open, level);
    for (const QString &p : parts) {
        path = joinDrive(path, p);
        current = add(p, path, open, ++level);
    }
    // The subfolders of the current one; a folder that cannot be read simply shows none.
    const QString host = platform::Drives::isReady(letter) ? platform::Drives::hostPath(m_directory) : QString();
    if (!host.isEmpty()) {
        const QStringList subs = QDir(host).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString &s : subs)
            add(s, joinDrive(m_directory, s), closed, level + 1);
    }
    m_list->setCurrentItem(current);
}

// --- the chooser ----------------------------------------------------------------------------

TFrmSceltaDrive::TFrmSceltaDrive(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmSceltaDrive"));
    setWindowTitle(QStringLiteral("Scelta Destinazione "));
    setModal(true);
    // 423 x 322 with its frame: the client area is what the panel fills.
    setFixedSize(415, 295);
    // No button on the title bar, as described.
    platform::WindowFrame::setTitleButtons(this, platform::WindowFrame::TitleButtons::None);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    font.setPixelSize(11);
    setFont(font);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x40, 0x80));
    setPalette(pal);

    auto *Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 415, 295);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(2);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(6, 7, 397, 36);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setFont(arial(15, true));
    Label1->setStyleSheet(QStringLiteral("color: #FFFF00;"));
    Label1->setText(QStringLiteral("Selezionare la directory di destinazione\ndegli archivi e premere OK"));

    cbdr = new QComboBox(Panel1);
    cbdr->setObjectName(QStringLiteral("cbdr"));
    cbdr->setGeometry(6, 46, 397, 19);
    cbdr->view()->setAccessibleName(QStringLiteral("Unità"));
    dl = new TDirectoryListBox(Panel1);
    dl->setObjectName(QStringLiteral("dl"));
    dl->setGeometry(6, 68, 399, 185);

    btAnnulla = new QPushButton(QStringLiteral("&Annulla"), Panel1);
    btAnnulla->setObjectName(QStringLiteral("btAnnulla"));
    btAnnulla->setGeometry(6, 258, 63, 25);
    Button1 = new QPushButton(QStringLiteral("&Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(342, 258, 61, 25);
    for (QPushButton *b : {btAnnulla, Button1})
        b->setAutoDefault(false);

    setTabOrder(cbdr, dl);
    setTabOrder(dl, btAnnulla);
    setTabOrder(btAnnulla, Button1);

    connect(Button1, &QPushButton::clicked, this, &TFrmSceltaDrive::Button1Click);
    connect(btAnnulla, &QPushButton::clicked, this, &TFrmSceltaDrive::btAnnullaClick);
    // F1: the page of the trial and definitive runs, which write the file.
    platform::Application::setHelpContext(this, 22);
    FormCreate();
}

TFrmSceltaDrive::~TFrmSceltaDrive() = default; // puts the program's error report back

void TFrmSceltaDrive::FormCreate()
{
    for (QChar l : platform::Drives::letters()) {
        const QString folder = platform::Drives::folder(l);
        // What the user picks, the letter, and the folder it stands for in brackets.
        QString text = QString(l.toLower()) + u':';
        if (l == u'A')
            text += QStringLiteral("  Supporto rimovibile");
        if (!folder.isEmpty())
            text += QStringLiteral("  [") + QDir::toNativeSeparators(folder) + u']';
        cbdr->addItem(text, QVariant(QString(l)));
    }
    try {
        selezionaDrive(u'A');
    } catch (const std::exception &) {
        // No medium in the removable drive (or none at all): C: without a word.
        try {
            selezionaDrive(u'C');
        } catch (const std::exception &) {
        }
    }
    connect(cbdr, &QComboBox::activated, this, &TFrmSceltaDrive::cbdrChange);
    // With no drive ready (C: set to a folder that is gone) there is nothing to choose.
    Button1->setEnabled(!dl->Directory().isEmpty());
    connect(dl, &TDirectoryListBox::changed, this, [this](const QString &d) { Button1->setEnabled(!d.isEmpty()); });
    m_gestore = std::make_unique<platform::ScopedErrorHandler>([this](const std::exception &e) { AppException(e); });
}

void TFrmSceltaDrive::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not on the window that opens it.
    const QScreen *screen = this->screen();
    if (screen && !event->spontaneous()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QChar TFrmSceltaDrive::driveCorrente() const
{
    return m_drive;
}

void TFrmSceltaDrive::selezionaDrive(QChar lettera)
{
    platform::Drives::checkReady(lettera);
    m_drive = lettera.toUpper();
    const int index = cbdr->findData(QVariant(QString(m_drive)));
    cbdr->setCurrentIndex(index);
    dl->setDirectory(platform::Drives::root(m_drive));
}

void TFrmSceltaDrive::cbdrChange(int index)
{
    const QString letter = cbdr->itemData(index).toString();
    if (letter.isEmpty() || letter.at(0) == m_drive)
        return;
    try {
        selezionaDrive(letter.at(0));
    } catch (const std::exception &e) {
        // What the program does not catch goes to its error handler: while this dialog
        // exists that is AppException.
        platform::Application::handleException(e);
    }
}

void TFrmSceltaDrive::AppException(const std::exception &)
{
    platform::Dialogs::showMessage(QStringLiteral("Inserire un dischetto nel drive prima di selezionarlo."), this);
    try {
        selezionaDrive(u'C');
    } catch (const std::exception &) {
        // C: not ready either: the list stays where it was.
        const int index = cbdr->findData(QVariant(QString(m_drive)));
        if (index >= 0)
            cbdr->setCurrentIndex(index);
    }
}

void TFrmSceltaDrive::Button1Click()
{
    done(Ok);
}

void TFrmSceltaDrive::btAnnullaClick()
{
    done(Annulla);
}

void TFrmSceltaDrive::reject()
{
    // Escape, or any other way of closing, counts as Annulla.
    done(Annulla);
}
