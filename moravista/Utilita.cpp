/*
 * Takes a software update announced by a drop file into the registry, builds the last-update
 * message, opens the help and asks the desktop to format a diskette. The drop file is looked for
 * in three folders. RecordUpdateInfo reads the file's first 15 bytes as Windows-1252 and writes a
 * 5-character version, a 10-character date and today's date under the updates key. It then removes
 * the file, except a shared one, which stays and is recorded only when it differs. TFormat maps
 * its capacity, format kind and drive to the two numbers the format dialog takes.
 */
#include "Utilita.h"

#include "shared/NordaLib.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FormatDrive.h"
#include "platform/Paths.h"
#include "platform/Regional.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <stdexcept>

namespace moravista {

namespace {

const QString kChiaveAggiornamenti = QStringLiteral("Software\\Moravista\\Aggiornamenti");
// Five characters of version followed by ten of date; any bytes after these are not read.
const int kCaratteriAggiornamento = 15;

// Windows-1252: Latin-1 except for the printable characters it puts at 0x80-0x9F.
QChar daWindows1252(uchar c)
{
    static const char16_t alti[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Only 0x80 to 0x9F differ from Latin-1, so every other byte maps to the code point with the
    // same value.
    if (c >= 0x80 && c < 0xA0)
        return QChar(alti[c - 0x80]);
    return QChar(c);
}

void segnala(const QString &testo)
{
    // Wrapped in an exception only so that it goes through the application's common error report.
    platform::Application::handleException(std::runtime_error(testo.toStdString()));
}

} // namespace

QStringList FileAggiornamentoPossibili()
{
    const QString nome = QStringLiteral("DatiRegistro.dat");
    return {CartellaProgramma() + nome, QDir(platform::Paths::userDataDir()).absoluteFilePath(nome),
            QDir(platform::Paths::sharedStateDir()).absoluteFilePath(nome)};
}

QString FileAggiornamento()
{
    const QStringList possibili = FileAggiornamentoPossibili();
    for (const QString &file : possibili)
        if (QFileInfo::exists(file))
            return file;
    // With no file anywhere, the menu's folder is returned, so the caller's open fails and reports
    // the missing file.
    return possibili.first();
}

bool RecordUpdateInfo()
{
    const QString file = FileAggiornamento();
    // Shared means the file lies in the administrator's state folder; both paths are compared in
    // absolute form.
    const bool condiviso = QFileInfo(file).absolutePath() == QDir(platform::Paths::sharedStateDir()).absolutePath();
    return RecordUpdateInfo(file, condiviso);
}

bool RecordUpdateInfo(const QString &file, bool condiviso)
{
    QString testo;
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            segnala(QStringLiteral("Impossibile leggere il file dell'aggiornamento %1: %2")
                        .arg(QDir::toNativeSeparators(file), f.errorString()));
            return false;
        }
        const QByteArray dati = f.read(kCaratteriAggiornamento);
        if (dati.size() < kCaratteriAggiornamento) {
            segnala(QStringLiteral("Impossibile leggere il file dell'aggiornamento %1: "
                                   "contiene meno di %2 caratteri.")
                        .arg(QDir::toNativeSeparators(file))
                        .arg(kCaratteriAggiornamento));
            return false;
        }
        for (char c : dati)
            testo += daWindows1252(uchar(c));
    }

    try {
        platform::Registry reg(platform::Registry::Root::LocalMachine);
        // Opened without creating it, so a missing key just means nothing has been recorded yet.
        if (condiviso && reg.openKey(kChiaveAggiornamenti, false)) {
            // The administrator's file stays for the other accounts: recorded once.
            const bool giaRegistrato = reg.readString(QStringLiteral("Versione")) == testo.left(5)
                && reg.readString(QStringLiteral("Data")) == testo.mid(5, 10);
            reg.closeKey();
            if (giaRegistrato)
                return false;
        }
        if (!reg.openKey(kChiaveAggiornamenti, true))
            throw platform::RegistryError(
                QStringLiteral("Impossibile creare la chiave %1").arg(kChiaveAggiornamenti));
        reg.writeString(QStringLiteral("Versione"), testo.left(5));
        reg.writeString(QStringLiteral("Data"), testo.mid(5, 10));
        // The run date uses the current regional short-date format.
        reg.writeString(QStringLiteral("DataEsecuzione"),
                        platform::Regional::current().shortDate(platform::Clock::today()));
        reg.closeKey();
    } catch (const std::exception &e) {
        // Nothing is lost: the drop file stays for the next start.
        platform::Application::handleException(e);
        return false;
    }

    if (condiviso)
        return true;
    // Only once the update is recorded; another menu starting at the same moment may
    // have deleted it first, which is no fault.
    QFile f(file);
    // A failed remove of a file that is already gone counts as removed by another instance. Only a
    // file that is still there is reported, and the update stays recorded either way.
    if (!f.remove() && f.exists())
        segnala(QStringLiteral("Impossibile eliminare il file dell'aggiornamento %1: %2")
                    .arg(QDir::toNativeSeparators(file), f.errorString()));
    return true;
}

QString TestoUltimoAggiornamento()
{
    platform::Registry reg(platform::Registry::Root::LocalMachine);
    QString versione, data, esecuzione;
    // With no key, the three parts stay empty and the sentence is still formed around them.
    if (reg.openKey(kChiaveAggiornamenti, false)) {
        versione = reg.readString(QStringLiteral("Versione"));
        data = reg.readString(QStringLiteral("Data"));
        esecuzione = reg.readString(QStringLiteral("DataEsecuzione"));
        reg.closeKey();
    }
    return QStringLiteral("Aggiornamento versione ") + versione + QStringLiteral(" del ") + data
        + QStringLiteral(" eseguito il ") + esecuzione + u'.';
}

void ShowLastUpdate()
{
    platform::Dialogs::showMessage(TestoUltimoAggiornamento());
}

void ApriGuida(int contesto)
{
    platform::Application::helpContext(contesto);
}

TFormat::TFormat(QObject *owner)
    : QObject(owner)
    , m_finestra(qobject_cast<QWidget *>(owner))
{
}

TFormat::Parametri TFormat::ParametriFormato(bool nt, TCapacity capacity, TFmtType tipo, int drive)
{
    // formato stays 0 except for a low-capacity format outside the NT family. For example, nt
    // false, capLow and drive 1 give formato 3, and fmtBoot then gives opzioni 2. Under NT, only
    // fmtQuick gives 1.
    Parametri p{0, 0};
    if (!nt && capacity == capLow)
        p.formato = drive == 0 ? 5 : 3;
    if (nt)
        p.opzioni = tipo == fmtQuick ? 1 : 0;
    else
        p.opzioni = tipo == fmtQuick ? 0 : tipo == fmtFull ? 1 : 2;
    return p;
}

int TFormat::RunFormatDialog()
{
    const Parametri p = ParametriFormato(m_nt, m_capacity, m_formatType, m_drive);
    // With no window owner, or once the owner is destroyed and the QPointer is null, the active
    // window becomes the parent.
    QWidget *finestra = m_finestra ? m_finestra->window() : QApplication::activeWindow();
    return platform::FormatDrive::run(finestra, m_drive, p.formato, p.opzioni);
}

} // namespace moravista
