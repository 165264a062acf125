/*
 * Plays wave sounds by handing them to an external player process, one at a time. play() finds the
 * name as a file or as a built-in resource, reads the bytes and checks them with isWave(), then
 * gives them to the test sink when one is set. Otherwise it stops any sound still playing, copies
 * a resource into a temporary file because the player needs a real path, and starts the player
 * without waiting for it. The shared Playing record holds the current process and its temporary
 * file. The process's own signals clear it when the player ends or fails to start, and
 * stopPlaying() clears it when a newer sound takes over.
 */
#include "Sound.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>

namespace platform {

namespace {

// Process-wide function set by setSinkForTesting; while it is empty the player is used.
Sound::Sink &sink()
{
    static Sound::Sink s;
    return s;
}

// The one sound in progress. process is a QPointer, so it turns null once the process object is
// deleted; the temporary file must outlive the player's reading of it.
struct Playing {
    QPointer<QProcess> process;
    std::unique_ptr<QTemporaryFile> file; // a resource's bytes while its player reads them
};

Playing &playing()
{
    static Playing p;
    return p;
}

// A non-blank setting wins and is split like a command line; otherwise the first player found on
// the PATH is used, with aplay given -q. Empty means no player, and play() then returns false.
QStringList playerCommand()
{
    const QString setting = Settings::value(QStringLiteral("Sound/Player")).toString().trimmed();
    if (!setting.isEmpty())
        return QProcess::splitCommand(setting);
    for (const char *name : {"pw-play", "paplay", "aplay"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) {
            QStringList cmd{path};
            if (qstrcmp(name, "aplay") == 0)
                cmd << QStringLiteral("-q");
            return cmd;
        }
    }
    return {};
}

// Disconnecting first keeps the old process's handlers from firing, so the deleteLater here is its
// only deletion. It is killed and given up to 200 ms to exit before its temporary file is dropped.
void stopPlaying()
{
    Playing &p = playing();
    if (p.process) {
        p.process->disconnect();
        p.process->kill();
        p.process->waitForFinished(200);
        p.process->deleteLater();
    }
    p.process = nullptr;
    p.file.reset();
}

// Little-endian 32-bit read; the caller must ensure four bytes exist at `at`.
uint32_t le32(const QByteArray &b, qsizetype at)
{
    return uint32_t(uchar(b[at])) | (uint32_t(uchar(b[at + 1])) << 8)
        | (uint32_t(uchar(b[at + 2])) << 16) | (uint32_t(uchar(b[at + 3])) << 24);
}

} // namespace

// Walks the chunks after the 12-byte RIFF header. Each chunk has a 4-byte id and a little-endian
// size, and the next one starts after the size plus a pad byte when the size is odd: a 17-byte
// chunk at 12 puts the next at 12+8+17+1=38. The walk stops when fewer than 8 bytes remain for a
// header.
bool Sound::isWave(const QByteArray &data)
{
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return false;
    bool format = false, samples = false;
    qsizetype p = 12;
    while (p + 8 <= data.size()) {
        const QByteArray id = data.mid(p, 4);
        const quint64 size = le32(data, p + 4);
        // A format chunk must hold at least 16 bytes and fit in the data, and a later one replaces
        // an earlier one's verdict; a data chunk only has to be present.
        if (id == "fmt ")
            format = size >= 16 && p + 8 + qsizetype(size) <= data.size();
        else if (id == "data")
            samples = true;
        p += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return format && samples;
}

bool Sound::play(const QString &name)
{
    if (name.isEmpty())
        return false;
    Source source;
    QString path;
    QByteArray wave;
    const QFileInfo fi(name);
    // An existing file wins over a resource of the same name.
    if (fi.isFile()) {
        source = Source::File;
        path = fi.absoluteFilePath();
    } else if (QFile::exists(QStringLiteral(":/sounds/") + name)) {
        source = Source::Resource;
        path = QStringLiteral(":/sounds/") + name;
    } else {
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    wave = f.readAll();
    if (!isWave(wave))
        return false;

    // With a test sink, the sound counts as handed on although no process starts.
    if (sink()) {
        sink()(name, source, wave);
        return true;
    }

    const QStringList cmd = playerCommand();
    // The player process needs the application object as its parent.
    if (cmd.isEmpty() || !QCoreApplication::instance())
        return false;
    stopPlaying();
    Playing &p = playing();
    if (source == Source::Resource) {
        // A resource has no path a player can open, so its bytes go to a temporary .wav kept in
        // playing() until the player ends; a failed or short write returns false with nothing
        // playing.
        p.file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/moravista-sound-XXXXXX.wav"));
        if (!p.file->open() || p.file->write(wave) != wave.size() || !p.file->flush()) {
            p.file.reset();
            return false;
        }
        path = p.file->fileName();
    }
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(cmd.first());
    process->setArguments(cmd.mid(1) << path);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Clears the shared record only while this process is still the current one, so a late signal
    // from a replaced player cannot drop the newer sound's file.
    QObject::connect(process, &QProcess::finished, process, [process] {
        if (playing().process == process) {
            playing().process = nullptr;
            playing().file.reset();
        }
        process->deleteLater();
    });
    // Only a failure to start is handled here, because a process that never started emits no
    // finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        if (playing().process == process) {
            playing().process = nullptr;
            playing().file.reset();
        }
        process->deleteLater();
    });
    // Recorded before start(), so that a failure signal finds this process as the current one.
    p.process = process;
    process->start();
    return true;
}

void Sound::setSinkForTesting(Sink s)
{
    sink() = std::move(s);
}

} // namespace platform
