#pragma once

#include "platform/Error.h"

namespace store {

// Every failure of the data engine: the message is the one the user reads.
class DatabaseError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace store

namespace store {

// A stored alias that is asked for again (under another case too): the alias is left as
// it was.
class AliasExistsError : public DatabaseError {
public:
    AliasExistsError(const QString &message, QString existing)
        : DatabaseError(message), m_existing(std::move(existing)) {}
    // The alias as it is stored.
    const QString &existing() const { return m_existing; }

private:
    QString m_existing;
};

} // namespace store
