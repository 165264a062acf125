#pragma once

#include "store/Types.h"

#include <QObject>
#include <QString>

namespace store {
class Session;
}

// Tells whether the database engine knows an alias, looking under the configuration
// modes the component is set to (by default only the stored configuration, so an alias
// the running session added for itself does not count).
class TAliasEditor : public QObject {
    Q_OBJECT
public:
    explicit TAliasEditor(QObject *parent = nullptr);

    store::ConfigModes ConfigMode() const { return m_configMode; }
    void setConfigMode(store::ConfigModes mode) { m_configMode = mode; }

    // The session's own configuration mode is the same afterwards, whatever happens.
    bool AliasExists(const QString &name);

protected:
    // The question put to the session once its mode is set.
    virtual bool lookUp(store::Session &session, const QString &name);

private:
    store::ConfigModes m_configMode = store::ConfigMode::Persistent;
};
