/*
 * Answers whether the database engine knows an alias: it activates the shared session if needed
 * and asks it under this component's configuration mode.
 */
#include "AliasEd.h"

#include "store/Session.h"

TAliasEditor::TAliasEditor(QObject *parent)
    : QObject(parent)
{
}

bool TAliasEditor::lookUp(store::Session &session, const QString &name)
{
    return session.isAlias(name);
}

bool TAliasEditor::AliasExists(const QString &name)
{
    store::Session &session = store::Session::instance();
    if (!session.active())
        session.setActive(true);
    // Puts back the session's earlier mode once the lookup has returned or thrown.
    struct ModeKeeper {
        store::Session &session;
        store::ConfigModes kept;
        ~ModeKeeper() { session.setConfigMode(kept); }
    } keeper{session, session.configMode()};
    session.setConfigMode(m_configMode);
    return lookUp(session, name);
}
