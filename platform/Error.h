#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Base of the suite's own exceptions: the message is the Italian text the user reads,
// kept as it was written (what() holds it in UTF-8 for code that only knows std).
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
