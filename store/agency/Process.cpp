#include "store/agency/Process.h"
#include "store/agency/Schema.h"
#include "store/Session.h"

#include "platform/Regional.h"

namespace store {

void setUpProcess()
{
    platform::Regional::reload();
    Session &session = Session::instance();
    session.reset();
    session.setDisplayFormats(&schemaDisplayFormat);
}

} // namespace store
