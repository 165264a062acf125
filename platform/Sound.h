#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Sounds of the desktop: plays a wave file or a sound built into the program
// asynchronously; for any other name nothing is heard and nothing is reported.
//
// A name that is an existing file is played as a wave file; otherwise the program's
// resource ":/sounds/<name>" is played when it exists. The sound goes to the player
// command of the setting "Sound/Player" (a command line; the file is added as its last
// argument), or else to the first of pw-play, paplay, aplay found on the PATH. A new
// sound replaces one still playing, as the desktop does.
class Sound {
public:
    enum class Source { File, Resource };

    // Starts the sound and returns at once; true when a sound was found and handed on.
    static bool play(const QString &name);

    // Whether `data` is a RIFF wave file with its format and data chunks.
    static bool isWave(const QByteArray &data);

    // Tests receive the sounds instead of the player: the name as given, where it was
    // found and the wave bytes. An empty function gives the sounds back to the player.
    using Sink = std::function<void(const QString &name, Source source, const QByteArray &wave)>;
    static void setSinkForTesting(Sink sink);
};

} // namespace platform
