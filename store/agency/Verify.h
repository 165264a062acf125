#pragma once

// The integrity check of an agency archive: what the programs rely on and what they
// write, read in one snapshot of the archive and reported finding by finding. Nothing is
// changed. The checks run one after the other; their findings are handed to a sink as
// they are read, so memory does not grow with the archive.

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace store {

class Connection;

// A finding is a fault when the archive breaks a rule the programs rely on (a link, a
// counter, an index, a row without its registration); a notice when the programs accept
// the data and show it as it is, but an administrator should look at it (a mismatch, a
// code missing from its table).
enum class Severity { Fault, Notice };

struct CheckDescription {
    QString code;        // short code, upper case ("STORNI")
    QString name;        // short Italian name
    QString description; // what it checks, for the help
    bool live = true;       // runs on the live archive
    bool historical = true; // runs on the historical archive
};

// The checks, in the order they run.
const QList<CheckDescription> &archiveChecks();

struct Finding {
    QString check;
    Severity severity = Severity::Fault;
    QString table; // as the layout names it ("Movimenti")
    // The registration it concerns, as stored (a blank desk or number stays null).
    bool hasRegistration = false;
    QVariant cassa, numero;
    QDate data;
    // The row it concerns, when it is one row: its identity field and value.
    QString rowField;
    QVariant row;
    QString problem;                        // what is wrong
    QList<QPair<QString, QVariant>> values; // the values found
    QString remedy;                         // a safe way to mend it, when there is one
};

struct ArchiveFacts {
    bool historical = false;
    int version = 0; // layout version the archive records, 0 when none
};

struct CheckResult {
    const CheckDescription *check = nullptr;
    bool ran = true;
    QString skipped; // why it did not run
    qint64 faults = 0;
    qint64 notices = 0;
};

// Receives the outcome as it is read.
class VerificationSink {
public:
    virtual ~VerificationSink() = default;
    virtual void archiveStarted(const ArchiveFacts &) {}
    virtual void checkStarted(const CheckDescription &) {}
    virtual void finding(const Finding &f) = 0;
    virtual void checkFinished(const CheckResult &) {}
};

struct VerificationOptions {
    // Called with every statement on the archive's data before it runs (the benchmark
    // runs the same ones again through the engine's own interface).
    std::function<void(const QString &sql, const QVariantList &binds)> beforeStatement;
};

struct VerificationTotals {
    ArchiveFacts facts;
    qint64 faults = 0;
    qint64 notices = 0;
};

// What the viewer takes from the live archive whichever archive it shows: the conversion
// rate and the code tables. Read in a snapshot of its own; `unavailable` says why it
// could not be read.
struct LiveReference {
    bool available = false;
    QString unavailable;
    double valoreEuro = 0;
    QSet<QString> causali;
    QSet<qint64> zone;
    QSet<qint64> produttori;
};
LiveReference readLiveReference(Connection &live, const VerificationOptions &options = {});

// Checks the archive at `archive` inside one read transaction. A historical archive takes
// the rate and the codes from the live archive, as the viewer does: `live` gives them,
// asked once when they are first needed; without it those checks do not run. Throws
// DatabaseError when the archive cannot be read or holds no registrations table.
using LiveReferenceSource = std::function<const LiveReference &()>;
VerificationTotals verifyArchive(Connection &archive, VerificationSink &sink, const VerificationOptions &options = {},
                                 const LiveReferenceSource &live = {});

} // namespace store
