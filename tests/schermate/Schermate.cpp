// The suite's main windows on the demo archive, grabbed offscreen as PNG pictures, and the
// comparison of two sets of them pixel for pixel: a change that should leave what the user
// sees as it was is checked with confronta.sh, which grabs with two builds.
//
//   schermate CARTELLA                  grabs every window into CARTELLA
//   schermate --confronta A B [DIFF]    compares the pictures of A and B; DIFF receives a
//                                       picture of each difference (red where they differ)
//
// The grab is repeatable: the demo agency is the same at every run, the clock stands still
// at a fixed moment (the clocks of the status bars show it once their timer has ticked),
// the text cursors do not blink, and nothing of the user's settings is read (a fresh
// MORAVISTA_HOME of its own).
#include "currencycalc/ConverterForm.h"
#include "ledgerfeed/UDMTransitoCoge.h"
#include "ledgerfeed/UFrmStampaCoge.h"
#include "moravista/Avvio.h"
#include "rilevo/UDmRilevo.h"
#include "rilevo/UFrmRilevo.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Regional.h"
#include "store/agency/Demo.h"
#include "store/agency/Process.h"
#include "store/agency/Schema.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The demo's year and its last working day (DataDiLavoro of the live archive).
constexpr int kAnno = 2026;
const QDateTime kAdesso(QDate(kAnno, 6, 24), QTime(10, 30, 0));

int g_errori = 0;

void errore(const QString &testo)
{
    std::fprintf(stderr, "schermate: %s\n", qPrintable(testo));
    ++g_errori;
}

// Events handled for a while: longer than the one-second tick of the status bars' clocks,
// so that every clock shows the frozen moment.
void assesta(int ms = 1500)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents();
    }
}

bool attendi(const std::function<bool()> &fatto, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class Cattura {
public:
    explicit Cattura(const QString &cartella) : m_cartella(cartella) {}

    void salva(QWidget &w, const QString &nome)
    {
        assesta();
        const QString file = m_cartella.absoluteFilePath(nome + QStringLiteral(".png"));
        if (!w.grab().save(file))
            errore(QStringLiteral("non riesco a scrivere %1").arg(file));
        else
            std::printf("%s\n", qPrintable(file));
    }

private:
    QDir m_cartella;
};

void mostra(QWidget &w)
{
    w.show();
    w.activateWindow();
    if (!attendi([&w] { return QApplication::activeWindow() == &w; }))
        errore(QStringLiteral("la finestra %1 non diventa attiva").arg(w.objectName()));
}

// The demo archives, live and historical, in the run's own home.
void creaArchivi()
{
    const QDir casa(qEnvironmentVariable("MORAVISTA_HOME"));
    store::createArchive(QStringLiteral("Lombrivo"),
                         QStringLiteral("sqlite:") + casa.absoluteFilePath(QStringLiteral("lombrivo.db")), false,
                         [](store::Connection &c) { store::fillDemo(c, false, kAnno); });
    store::createArchive(QStringLiteral("LombrivoStorico"),
                         QStringLiteral("sqlite:") + casa.absoluteFilePath(QStringLiteral("storico.db")), true,
                         [](store::Connection &c) { store::fillDemo(c, true, kAnno); });
}

void menu(Cattura &c)
{
    std::unique_ptr<QWidget> w = moravista::CreaFormPrincipale(moravista::Aspetto::Finestra);
    mostra(*w);
    c.salva(*w, QStringLiteral("moravista-menu"));
}

// The viewer as the program starts it: the search of its first activation (grabbed, then
// cancelled), then a registration with rows on every page, each page in turn.
void rilevo(Cattura &c)
{
    platform::Application::setTitle(QString());
    TDmRilevo dm(QStringList{});
    TFrmRilevo form(dm);
    int ricerche = 0;
    platform::Dialogs::setFormResponder([&](QDialog &d) {
        if (ricerche++ == 0)
            c.salva(d, QStringLiteral("rilevo-ricerca"));
        else
            errore(QStringLiteral("modulo inatteso: %1").arg(d.objectName()));
    });
    mostra(form);
    if (!attendi([&] { return ricerche > 0 && !form.PrimaAttivazione; }))
        errore(QStringLiteral("Rilevo non mostra la ricerca all'avvio"));
    platform::Dialogs::setFormResponder([](QDialog &d) { errore(QStringLiteral("modulo inatteso: %1").arg(d.objectName())); });

    auto *pagine = form.findChild<QTabWidget *>(QStringLiteral("Pagina"));
    if (!pagine) {
        errore(QStringLiteral("Rilevo senza pagine"));
        return;
    }
    auto tutteVisibili = [pagine] {
        for (int i = 0; i < pagine->count(); ++i)
            if (!pagine->isTabVisible(i))
                return false;
        return true;
    };
    int numero = 1;
    for (; numero < 200; ++numero)
        if (dm.TbMovimenti.locate(QStringLiteral("Cassa;NumeroRegistrazione"), {1, numero}) && tutteVisibili())
            break;
    if (numero == 200) {
        errore(QStringLiteral("nessuna registrazione della cassa 1 con righe in ogni pagina"));
        return;
    }
    for (int i = 0; i < pagine->count(); ++i) {
        pagine->setCurrentIndex(i);
        c.salva(form, QStringLiteral("rilevo-%1-%2").arg(i + 1).arg(pagine->widget(i)->objectName().toLower()));
    }
}

void ledgerFeed(Cattura &c)
{
    platform::Application::setTitle(QStringLiteral("Transito Moravista/Coge"));
    TDmTransitoCoge dm;
    dm.ControllaArchivio();
    TFrmStampaCoge form(dm);
    mostra(form);
    c.salva(form, QStringLiteral("ledgerfeed"));
}

void currencyCalc(Cattura &c)
{
    platform::Application::setTitle(QStringLiteral("Currency Calc"));
    currencycalc::ConverterForm form(currencycalc::readRate());
    mostra(form);
    c.salva(form, QStringLiteral("currencycalc"));
}

int cattura(const QString &cartella)
{
    if (!QDir().mkpath(cartella)) {
        errore(QStringLiteral("non riesco a creare %1").arg(cartella));
        return 2;
    }
    QTemporaryDir casa;
    qputenv("MORAVISTA_HOME", casa.path().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", QDir(casa.path()).absoluteFilePath(QStringLiteral("etc-xdg")).toLocal8Bit());
    platform::Regional::reload();
    platform::Clock::set(kAdesso);
    // A box nobody expects is a fault of what is grabbed: said, and answered as closed.
    platform::Dialogs::setMessageResponder([](const platform::MessageRequest &r) {
        errore(QStringLiteral("messaggio inatteso: %1").arg(r.text));
        return platform::Dialogs::escapeButton(r.buttons) != QMessageBox::NoButton
            ? platform::Dialogs::escapeButton(r.buttons) : r.defaultButton;
    });
    platform::Application::setExitFunction([](int code) { errore(QStringLiteral("uscita chiesta (%1)").arg(code)); });
    QApplication::setCursorFlashTime(0);

    Cattura c(cartella);
    try {
        store::setUpProcess();
        creaArchivi();
        menu(c);
        rilevo(c);
        ledgerFeed(c);
        currencyCalc(c);
    } catch (const std::exception &e) {
        errore(QString::fromLocal8Bit(e.what()));
    }
    return g_errori ? 2 : 0;
}

QStringList immagini(const QDir &d)
{
    return d.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Every picture of either folder: the same size and the same pixels, or a line saying what
// differs (and, with a DIFF folder, the picture greyed with the differing pixels in red).
int confronta(const QString &a, const QString &b, const QString &diff)
{
    const QDir da(a), db(b);
    QStringList nomi = immagini(da) + immagini(db);
    nomi.removeDuplicates();
    nomi.sort();
    if (nomi.isEmpty()) {
        errore(QStringLiteral("nessuna immagine in %1 né in %2").arg(a, b));
        return 2;
    }
    if (!diff.isEmpty())
        QDir().mkpath(diff);
    int diverse = 0;
    for (const QString &nome : nomi) {
        const QImage ia = QImage(da.absoluteFilePath(nome)).convertToFormat(QImage::Format_ARGB32);
        const QImage ib = QImage(db.absoluteFilePath(nome)).convertToFormat(QImage::Format_ARGB32);
        if (ia.isNull() || ib.isNull()) {
            std::printf("DIVERSA  %s: manca in %s\n", qPrintable(nome), qPrintable(ia.isNull() ? a : b));
            ++diverse;
            continue;
        }
        if (ia.size() != ib.size()) {
            std::printf("DIVERSA  %s: %dx%d contro %dx%d\n", qPrintable(nome), ia.width(), ia.height(), ib.width(),
                        ib.height());
            ++diverse;
            continue;
        }
        QImage segni = ib.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        QRect zona;
        qint64 punti = 0;
        for (int y = 0; y < ia.height(); ++y) {
            const auto *ra = reinterpret_cast<const QRgb *>(ia.constScanLine(y));
            const auto *rb = reinterpret_cast<const QRgb *>(ib.constScanLine(y));
            auto *rs = reinterpret_cast<QRgb *>(segni.scanLine(y));
            for (int x = 0; x < ia.width(); ++x)
                if (ra[x] != rb[x]) {
                    ++punti;
                    zona |= QRect(x, y, 1, 1);
                    rs[x] = qRgb(255, 0, 0);
                }
        }
        if (punti == 0) {
            std::printf("uguale   %s\n", qPrintable(nome));
            continue;
        }
        ++diverse;
        std::printf("DIVERSA  %s: %lld pixel, nel rettangolo %d,%d %dx%d\n", qPrintable(nome), punti, zona.x(),
                    zona.y(), zona.width(), zona.height());
        if (!diff.isEmpty())
            segni.save(QDir(diff).absoluteFilePath(nome));
    }
    std::printf("%s: %lld immagini, %d diverse\n", diverse ? "DIVERSE" : "UGUALI", qint64(nomi.size()), diverse);
    return diverse ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args.size() <= 4 && args.first() == u"--confronta")
        return confronta(args.at(1), args.at(2), args.value(3));
    if (args.size() == 1 && !args.first().startsWith(u'-'))
        return cattura(args.first());
    std::fprintf(stderr, "uso: schermate CARTELLA | schermate --confronta A B [DIFF]\n");
    return 2;
}
