#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The desktop's diskette-format dialog: the disk utility named in the settings
// ("FormatDrive/Command", a command line split into its arguments and run directly,
// never through a shell) is run for the drive and waited for, the way the desktop's
// own dialog was modal. The utility finds what it is asked in its environment:
// MORAVISTA_DRIVE (the drive letter, "A" for drive 0), MORAVISTA_FORMAT_ID and
// MORAVISTA_FORMAT_OPTIONS (the desktop's format identifier and options).
class FormatDrive {
public:
    // The desktop dialog's results besides success, which returns the format identifier.
    enum Result : int { Error = -1, Cancelled = -2, NoFormat = -3 };

    // Runs the utility. With none configured, or one that cannot be started, the user
    // is told so (over `parent`) and NoFormat is returned; a utility that ends with a
    // code other than 0 gives Error.
    static int run(QWidget *parent, int drive, int formatId, int options);

    // The configured utility as program and arguments; empty when none is set.
    static QStringList command();
};

} // namespace platform
