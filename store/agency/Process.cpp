#include "store/agency/Process.h"
#include "store/agency/Schema.h"
#include "store/Connection.h"
#include "store/Session.h"

#include "platform/Regional.h"

#include <QDebug>

namespace store {

void setUpProcess()
{
    platform::Regional::reload();
    Session &session = Session::instance();
    session.reset();
    session.setDisplayFormats(&schemaDisplayFormat);
    session.setOpenedHook([](Connection &c) {
        try {
            if (finishPendingCreation(c))
                qInfo().noquote() << QStringLiteral("Archivio %1: completata la creazione interrotta da un init "
                                                    "(l'alias era già registrato)")
                                         .arg(c.archiveLabel());
        } catch (const std::exception &) {
            // An archive that cannot be written now (read-only, locked) keeps its mark;
            // `lombrivo init` finishes it too.
        }
    });
}

} // namespace store
