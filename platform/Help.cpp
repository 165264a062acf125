#include "Help.h"
#include "Dialogs.h"
#include "Paths.h"
#include "Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace platform {

namespace {

QPointer<HelpWindow> &theWindow()
{
    static QPointer<HelpWindow> w;
    return w;
}

// The file itself, or a file of the same folder whose name differs only in case.
QString resolveCaseInsensitive(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.absoluteFilePath();
    const QDir dir = fi.absoluteDir();
    if (!dir.exists())
        return QString();
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(e);
    return QString();
}

// A page of the help folder, with the paragraph after '#' when the context names one.
QUrl pageUrl(const QString &folder, const QString &page)
{
    const int hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(QDir(folder).absoluteFilePath(hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

// A modal dialog blocks every other window of the program: a help window asked for from
// it would open behind it, where it can be neither read nor closed. The help window then
// rides on the dialog (transient for it): the toolkit lets it take input, and the window
// manager keeps it above the dialog. Once no dialog is modal it stands on its own again.
void overModalDialog(HelpWindow *w)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == w)
        return;
    QWindow *over = modal ? modal->window()->windowHandle() : nullptr;
    w->winId(); // its window exists, to be told what it stands on
    QWindow *own = w->windowHandle();
    if (!own || own->transientParent() == over)
        return;
    // The window manager reads what a window stands on when it is shown.
    if (w->isVisible())
        w->hide();
    own->setTransientParent(over);
}

} // namespace

HelpFile HelpFile::load(const QString &path)
{
    HelpFile h;
    h.m_path = path;
    const QString real = resolveCaseInsensitive(path);
    if (real.isEmpty())
        return h;
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return h;
    h.m_path = real;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == u"guida" && key.compare(u"Titolo", Qt::CaseInsensitive) == 0) {
            h.m_title = value;
        } else if (section == u"contesti") {
            bool ok = false;
            const int ctx = key.toInt(&ok);
            if (ok && !value.isEmpty())
                h.m_contexts.insert(ctx, value);
        }
    }
    h.m_valid = !h.m_contexts.isEmpty();
    return h;
}

QString HelpFile::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

QString HelpFile::page(int context) const
{
    if (m_contexts.contains(context))
        return m_contexts.value(context);
    if (m_contexts.contains(0))
        return m_contexts.value(0);
    return m_contexts.isEmpty() ? QString() : m_contexts.first();
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto *bar = new QHBoxLayout;
    m_contents = new QToolButton(this);
    m_contents->setText(QStringLiteral("&Sommario"));
    m_back = new QToolButton(this);
    m_back->setText(QStringLiteral("&Indietro"));
    m_forward = new QToolButton(this);
    m_forward->setText(QStringLiteral("&Avanti"));
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("&Chiudi"));
    for (QToolButton *b : {m_contents, m_back, m_forward, close}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(80);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    layout->addLayout(bar);

    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser, 1);

    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    connect(m_contents, &QToolButton::clicked, this, [this] {
        m_browser->setSource(pageUrl(m_file.folder(), m_file.page(0)));
    });
}

void HelpWindow::showHelp(const HelpFile &file, int context)
{
    m_file = file;
    setWindowTitle(file.title().isEmpty() ? QStringLiteral("Guida") : file.title());
    m_browser->setSearchPaths({file.folder()});
    m_browser->setSource(pageUrl(file.folder(), file.page(context)));
}

QString HelpWindow::currentPage() const
{
    return QFileInfo(m_browser->source().toLocalFile()).fileName();
}

bool Help::showContext(const QString &helpFile, int context)
{
    const QString path = helpFile.isEmpty() ? suiteHelpFile() : helpFile;
    const HelpFile file = HelpFile::load(path);
    if (!file.isValid()) {
        Dialogs::show(QStringLiteral("Guida"),
                      QStringLiteral("Impossibile aprire il file della guida \"%1\".\n"
                                     "Verificare che il file esista e sia leggibile.")
                          .arg(QDir::toNativeSeparators(path)),
                      QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    HelpWindow *w = theWindow();
    if (!w) {
        w = new HelpWindow;
        theWindow() = w;
    }
    w->showHelp(file, context);
    overModalDialog(w);
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

QString Help::suiteHelpFile()
{
    const QString configured = Settings::value(QStringLiteral("Help/File")).toString();
    if (!configured.isEmpty())
        return configured;
    const QString name = QStringLiteral("MORAVISTA.HLP");
    const QString folder = Settings::value(QStringLiteral("Help/Folder")).toString();
    if (!folder.isEmpty())
        return QDir(folder).absoluteFilePath(name);
    // The pages installed with the programs, found from where they run.
    return QDir(Paths::dataDir()).absoluteFilePath(QStringLiteral("help/") + name);
}

HelpWindow *Help::window()
{
    return theWindow();
}

} // namespace platform
