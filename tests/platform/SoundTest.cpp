/*
 * Checks that Sound::play resolves a name first as a file, then among the program's own sounds,
 * accepts only wave data, and otherwise returns false with nothing played. The fixture swaps the
 * output for a sink that records the name, the source and the bytes. TearDown puts the default
 * back, so the last test, which has no fixture, goes through the player named in Settings.
 */
#include "platform/Settings.h"
#include "platform/Sound.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using platform::Sound;

namespace {

struct Played {
    QString name;
    Sound::Source source;
    QByteArray wave;
};

struct SinkFixture : ::testing::Test {
    QList<Played> played;
    void SetUp() override
    {
        Sound::setSinkForTesting([this](const QString &n, Sound::Source s, const QByteArray &w) {
            played.append({n, s, w});
        });
    }
    void TearDown() override { Sound::setSinkForTesting({}); }

    // Writes the bytes into the test home folder and returns the path; open and write results are
    // not checked.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(testsupport::home()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray resourceWave()
    {
        QFile f(QStringLiteral(":/sounds/bip"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

using SoundPlay = SinkFixture;

TEST_F(SoundPlay, AWaveFileIsPlayed)
{
    const QByteArray wave = resourceWave();
    ASSERT_TRUE(Sound::isWave(wave));
    const QString path = write(QStringLiteral("bip.wav"), wave);
    EXPECT_TRUE(Sound::play(path));
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].name, path);
    EXPECT_EQ(played[0].source, Sound::Source::File);
    EXPECT_EQ(played[0].wave, wave);
}

TEST_F(SoundPlay, ANameThatIsNoFileIsLookedForInTheProgramsSounds)
{
    EXPECT_TRUE(Sound::play(QStringLiteral("bip")));
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].source, Sound::Source::Resource);
    EXPECT_EQ(played[0].wave, resourceWave());

    // A file of that name in the working folder comes first.
    const QString saved = QDir::currentPath();
    // A relative name is looked for in the working folder, so the test moves there and restores it
    // before asserting, so a failing assertion cannot leave the folder changed.
    QDir::setCurrent(testsupport::home());
    write(QStringLiteral("bip"), resourceWave());
    EXPECT_TRUE(Sound::play(QStringLiteral("bip")));
    QDir::setCurrent(saved);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played[1].source, Sound::Source::File);
}

TEST_F(SoundPlay, NothingIsHeardForAnythingElse)
{
    const QString notWave = write(QStringLiteral("note.wav"), "RIFF....WAVEjunk");
    const QString text = write(QStringLiteral("note.txt"), "plain text");
    // The names cover an empty name, a name with neither file nor sound, a missing path, a
    // RIFF/WAVE header with a junk body, plain text and a folder.
    for (const QString &name : {QString(), QStringLiteral("nessuno"), QStringLiteral("/no/such/file.wav"),
                                notWave, text, QStringLiteral("nonsuono"), testsupport::home()}) {
        EXPECT_FALSE(Sound::play(name)) << name.toStdString();
    }
    EXPECT_TRUE(played.isEmpty());
}

TEST(Sound, RecognisesWaveData)
{
    QFile f(QStringLiteral(":/sounds/bip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wave = f.readAll();
    EXPECT_TRUE(Sound::isWave(wave));
    EXPECT_FALSE(Sound::isWave(wave.left(30)));          // format chunk cut short
    // A bare 12-byte header has no chunks at all.
    EXPECT_FALSE(Sound::isWave(QByteArray("RIFF\0\0\0\0WAVE", 12)));
    QByteArray avi = wave;
    // Bytes 8 to 11 hold the RIFF form type, so "AVI " makes it another kind of RIFF file.
    avi.replace(8, 4, "AVI ");
    EXPECT_FALSE(Sound::isWave(avi));
}

TEST(Sound, PlaysThroughThePlayerOfTheSettings)
{
    // A player that leaves a copy of what it was given, so the test can see it arrive.
    const QString home = testsupport::home();
    const QString script = QDir(home).filePath(QStringLiteral("player.sh"));
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The script copies to a temporary name and then renames it, so heard.wav never appears
    // half-written while the test polls its size.
    s.write("#!/bin/sh\nd=$(dirname \"$0\")\ncp \"$1\" \"$d/heard.tmp\" && mv \"$d/heard.tmp\" \"$d/heard.wav\"\n");
    s.close();
    // The script must be executable by its owner for the player setting to run it.
    s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    platform::Settings::setValue(QStringLiteral("Sound/Player"), script);

    EXPECT_TRUE(Sound::play(QStringLiteral("bip")));
    const QString heard = QDir(home).filePath(QStringLiteral("heard.wav"));
    // The player runs apart from the test, which polls for the copy for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(heard).size() > 0, 20000);
    QFile h(heard);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    QFile r(QStringLiteral(":/sounds/bip"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(h.readAll(), r.readAll());
}

} // namespace
