#pragma once

#include <QString>

#include <stdexcept>

namespace store {

// Every failure of the data engine: the message is the one the user reads.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace store
