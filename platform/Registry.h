#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

class RegistryError : public Error {
public:
    using Error::Error;
};

// The desktop registry: keys holding named string and binary values, one file per root
// in the registry folder. Key and value names are matched without regard to case and
// keep the case they were created with. Every call reads the file afresh and every
// change is written at once, so several programs share the settings safely.
//
// Key paths use the backslash ("Software\Moravista\Menu"). A path is taken from the root
// when it starts with a backslash or no key is open, otherwise below the open key.
class Registry {
public:
    enum class Root { LocalMachine, CurrentUser };

    explicit Registry(Root root = Root::LocalMachine);

    Root root() const { return m_root; }
    // Opens a key; with canCreate a missing key is created (with the keys above it).
    bool openKey(const QString &key, bool canCreate);
    void closeKey();
    // The open key's path from the root (empty: the root itself).
    QString currentPath() const { return m_current; }

    bool keyExists(const QString &key) const;
    bool valueExists(const QString &name) const;
    QStringList valueNames() const;
    QStringList keyNames() const; // the keys right below the open one

    // A missing value reads as empty; a value of the other type raises RegistryError.
    QString readString(const QString &name) const;
    QByteArray readBinaryData(const QString &name) const;
    void writeString(const QString &name, const QString &value);
    void writeBinaryData(const QString &name, const QByteArray &data);

    bool deleteValue(const QString &name);
    // Deletes a key with every key below it.
    bool deleteKey(const QString &key);

    // The file that holds a root.
    static QString fileOf(Root root);

private:
    QString resolve(const QString &key) const;

    Root m_root;
    QString m_current;
};

} // namespace platform
