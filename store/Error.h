#pragma once

#include "platform/Error.h"

namespace store {

// Every failure of the data engine: the message is the one the user reads.
class DatabaseError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace store
