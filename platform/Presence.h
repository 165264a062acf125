#pragma once

#include <QString>

namespace platform {

// A program is present under its title while it holds the title's lock file in the
// runtime folder. The lock is the operating system's, so it goes with the process: a
// program that crashed never blocks a restart. Several copies of a program may hold the
// same title at once.
class Presence {
public:
    // Holds the title for the object's lifetime (nothing is held for an empty title).
    explicit Presence(const QString &title);
    ~Presence();
    Presence(const Presence &) = delete;
    Presence &operator=(const Presence &) = delete;

    QString title() const { return m_title; }
    bool held() const { return m_fd >= 0; }

    // Whether any process holds the title now.
    static bool isPresent(const QString &title);
    static QString lockFile(const QString &title);

private:
    QString m_title;
    int m_fd = -1;
};

} // namespace platform
