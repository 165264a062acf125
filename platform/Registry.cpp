/*
 * Stores the registry as one text file per root, made of "[path]" sections holding lines of a
 * quoted name, '=' and either a quoted text or "hex:" bytes. load parses a file into a Model keyed
 * by lower-case path, and save writes a Model back through QSaveFile. mutate wraps load, change
 * and save under an exclusive flock on a ".lock" file beside the data file. The Registry methods
 * read the file afresh on each call and change it only through mutate, directly or via writeValue.
 * The open key is just the path in m_current, so a key removed meanwhile reads as empty and a
 * later write creates it again.
 */
#include "Registry.h"
#include "Paths.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One named value: binary chooses whether text or data holds it, and the other member stays empty.
struct Value {
    QString name;
    bool binary = false;
    QString text;
    QByteArray data;
};

// path keeps the spelling the key was created with; values stay in insertion order, which is the
// order save writes them.
struct Key {
    QString path;
    QList<Value> values;

    // Linear, case-insensitive search; the pointer points into values and is only good until that
    // list changes.
    Value *find(const QString &name)
    {
        for (Value &v : values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }
};

using Model = QMap<QString, Key>; // by lower-case path

QString normalize(const QString &path)
{
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    QStringList clean;
    for (const QString &p : parts) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            clean << t;
    }
    return clean.join(u'\\');
}

// Lower-cased paths are the map keys, which makes key lookup case-insensitive while Key::path
// keeps the original case.
QString lookupKey(const QString &path)
{
    return path.toLower();
}

// Adds a key and every key above it.
void addKey(Model &m, const QString &path)
{
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    QString acc;
    // The root entry is always present, so the root lookup that load and the Registry methods rely
    // on never fails.
    if (!m.contains(QString()))
        m.insert(QString(), Key{QString(), {}});
    for (const QString &p : parts) {
        // Each prefix is added in the caller's spelling; existing ancestors keep theirs, since
        // insertion happens only when the lower-case key is missing.
        acc = acc.isEmpty() ? p : acc + u'\\' + p;
        const QString k = lookupKey(acc);
        if (!m.contains(k))
            m.insert(k, Key{acc, {}});
    }
}

// Escapes backslash, quote and control characters so every value fits on one line and unquote
// reads it back: a"b is written as "a\"b", a tab as \t, other codes below 0x20 as \x plus two hex
// digits.
QString quote(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing one.
bool unquote(const QString &line, int &pos, QString &out)
{
    if (pos >= line.size() || line.at(pos) != u'"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (c == u'"')
            return true;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line.at(pos++);
        switch (e.unicode()) {
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        // Exactly two hex digits, matching what quote writes.
        case 'x': {
            bool ok = false;
            const int code = line.mid(pos, 2).toInt(&ok, 16);
            if (!ok)
                return false;
            out += QChar(code);
            pos += 2;
            break;
        }
        default: out += e;
        }
    }
    return false;
}

// A missing, non-regular or unreadable file gives a model holding only the root, so reads see
// empty keys instead of an error. Lines before any section belong to the root.
Model load(const QString &file)
{
    Model m;
    m.insert(QString(), Key{QString(), {}});
    // Only a file is read: a FIFO or a device in its place would hang or feed the reader.
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return m;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return m;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    Key *current = &m[QString()];
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        // A section header makes its key current, creating the key and its ancestors, so a child
        // section listed alone still yields the keys above it.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString path = normalize(t.mid(1, t.size() - 2));
            addKey(m, path);
            current = &m[lookupKey(path)];
            continue;
        }
        int pos = 0;
        Value v;
        if (!unquote(t, pos, v.name) || pos >= t.size() || t.at(pos) != u'=')
            continue; // a damaged line: skip it, keep the rest
        ++pos;
        const QString rest = t.mid(pos);
        if (rest.startsWith(QStringLiteral("hex:"))) {
            v.binary = true;
            v.data = QByteArray::fromHex(rest.mid(4).toLatin1());
        } else {
            int p = 0;
            if (!unquote(rest, p, v.text))
                continue;
        }
        // A name met twice in one section, in any case, keeps the later line's value.
        if (Value *old = current->find(v.name))
            *old = v;
        else
            current->values.append(v);
    }
    return m;
}

// QSaveFile writes to a temporary and commit replaces the file whole, so a failed write leaves the
// old file. QMap iterates in lower-case path order, so parents come before their children.
bool save(const QString &file, const Model &m, const QString &rootName)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The settings of the agency's desk are the owner's alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    out << "; Registro di Moravista: " << rootName << '\n';
    for (const Key &k : m) {
        // An empty root is left out; a root with values is written as "[]", which load normalizes
        // back to the root.
        if (k.path.isEmpty() && k.values.isEmpty())
            continue;
        out << '[' << k.path << "]\n";
        for (const Value &v : k.values) {
            out << quote(v.name) << '=';
            if (v.binary)
                out << "hex:" << QString::fromLatin1(v.data.toHex());
            else
                out << quote(v.text);
            out << '\n';
        }
    }
    out.flush();
    return f.commit();
}

// These names also make up the file names in fileOf.
QString rootName(Registry::Root root)
{
    return root == Registry::Root::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                : QStringLiteral("HKEY_CURRENT_USER");
}

// Changes go through here: one writer at a time across processes, reading the file
// again under the lock so that no other program's change is lost. A file that may not be
// replaced (something else stands in its place) is not written, and `why` says so.
bool mutate(Registry::Root root, const std::function<bool(Model &)> &change, QString *why = nullptr)
{
    Paths::ensure(Paths::registryDir());
    QString file;
    try {
        // The lock and the write both use the path replaceableTarget returns, which for a followed
        // link is the real file.
        file = replaceableTarget(Registry::fileOf(root));
    } catch (const FileError &e) {
        if (why)
            *why = e.message();
        return false;
    }
    const QByteArray lockPath = QFile::encodeName(file + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // flock is retried when a signal interrupts it; the lock goes when the descriptor is
        // closed.
        while (::flock(fd, LOCK_EX) < 0 && errno == EINTR) {
        }
    }
    // Read again under the lock, so changes another process saved since the caller last read are
    // kept.
    Model m = load(file);
    // A change that returns false writes nothing, and mutate returns false.
    bool ok = change(m);
    if (ok)
        ok = save(file, m, rootName(root));
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

Registry::Registry(Root root)
    : m_root(root)
{
}

QString Registry::fileOf(Root root)
{
    return QDir(Paths::registryDir()).absoluteFilePath(rootName(root) + QStringLiteral(".ini"));
}

// With m_current "Software", "Moravista\Menu" gives "Software\Moravista\Menu", while "\Other"
// gives "Other".
QString Registry::resolve(const QString &key) const
{
    if (key.startsWith(u'\\') || m_current.isEmpty())
        return normalize(key);
    return normalize(m_current + u'\\' + key);
}

// An existing key is found case-insensitively and m_current takes its stored spelling; a new key
// keeps the resolved spelling. The check runs without the lock, but addKey adds nothing that
// exists, so a key created meanwhile does no harm.
bool Registry::openKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    const Model m = load(fileOf(m_root));
    const auto it = m.constFind(lookupKey(path));
    if (it != m.constEnd()) {
        m_current = it->path;
        return true;
    }
    if (!canCreate)
        return false;
    if (!mutate(m_root, [&](Model &model) { addKey(model, path); return true; }))
        return false;
    m_current = path;
    return true;
}

void Registry::closeKey()
{
    m_current.clear();
}

bool Registry::keyExists(const QString &key) const
{
    return load(fileOf(m_root)).contains(lookupKey(resolve(key)));
}

// Looks only in the open key; the name is a value name, not a path.
bool Registry::valueExists(const QString &name) const
{
    Model m = load(fileOf(m_root));
    const auto it = m.find(lookupKey(m_current));
    return it != m.end() && it->find(name) != nullptr;
}

QStringList Registry::valueNames() const
{
    QStringList out;
    const Model m = load(fileOf(m_root));
    const auto it = m.constFind(lookupKey(m_current));
    if (it != m.constEnd())
        for (const Value &v : it->values)
            out << v.name;
    return out;
}

QStringList Registry::keyNames() const
{
    QStringList out;
    const Model m = load(fileOf(m_root));
    // Example: open "Software" with keys "Software\A" and "Software\A\B" gives just "A"; at the
    // root the prefix is empty and every top-level key is listed.
    const QString prefix = m_current.isEmpty() ? QString() : lookupKey(m_current) + u'\\';
    for (const Key &k : m) {
        if (k.path.isEmpty())
            continue;
        const QString low = lookupKey(k.path);
        if (!low.startsWith(prefix))
            continue;
        const QString rest = k.path.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(u'\\'))
            out << rest;
    }
    return out;
}

// A missing key or value reads as an empty string, the same as a stored empty text.
QString Registry::readString(const QString &name) const
{
    Model m = load(fileOf(m_root));
    const auto it = m.find(lookupKey(m_current));
    if (it == m.end())
        return QString();
    const Value *v = it->find(name);
    if (!v)
        return QString();
    if (v->binary)
        throw RegistryError(QStringLiteral("Tipo di dati non valido per '%1'").arg(name));
    return v->text;
}

QByteArray Registry::readBinaryData(const QString &name) const
{
    Model m = load(fileOf(m_root));
    const auto it = m.find(lookupKey(m_current));
    if (it == m.end())
        return QByteArray();
    const Value *v = it->find(name);
    if (!v)
        return QByteArray();
    if (!v->binary)
        throw RegistryError(QStringLiteral("Tipo di dati non valido per '%1'").arg(name));
    return v->data;
}

namespace {

// The key and its ancestors are created again if another process removed them; why carries
// replaceableTarget's message into the error.
void writeValue(Registry::Root root, const QString &path, Value nv)
{
    QString why;
    const bool ok = mutate(root, [&](Model &m) {
        addKey(m, path);
        Key &k = m[lookupKey(path)];
        if (Value *old = k.find(nv.name)) {
            nv.name = old->name; // the name keeps the spelling it was created with
            *old = nv;
        } else {
            k.values.append(nv);
        }
        return true;
    }, &why);
    if (!ok)
        throw RegistryError(why.isEmpty() ? QStringLiteral("Impossibile impostare i dati per '%1'").arg(nv.name)
                                          : QStringLiteral("Impossibile impostare i dati per '%1'. %2").arg(nv.name, why));
}

} // namespace

void Registry::writeString(const QString &name, const QString &value)
{
    Value nv;
    nv.name = name;
    nv.text = value;
    writeValue(m_root, m_current, nv);
}

void Registry::writeBinaryData(const QString &name, const QByteArray &data)
{
    Value nv;
    nv.name = name;
    nv.binary = true;
    nv.data = data;
    writeValue(m_root, m_current, nv);
}

// At most one entry matches, since load and writeValue keep names unique regardless of case; when
// nothing matches the change returns false and the file is not rewritten.
bool Registry::deleteValue(const QString &name)
{
    bool found = false;
    const QString path = m_current;
    mutate(m_root, [&](Model &m) {
        const auto it = m.find(lookupKey(path));
        if (it == m.end())
            return false;
        for (int i = 0; i < it->values.size(); ++i)
            if (it->values.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
                it->values.removeAt(i);
                found = true;
                return true;
            }
        return false;
    });
    return found;
}

// The trailing backslash in below keeps deleting "Soft" from touching "Software". m_current is
// left as it is, even when the open key was deleted.
bool Registry::deleteKey(const QString &key)
{
    const QString path = resolve(key);
    if (path.isEmpty())
        return false; // the root stays
    bool found = false;
    mutate(m_root, [&](Model &m) {
        const QString low = lookupKey(path);
        const QString below = low + u'\\';
        for (auto it = m.begin(); it != m.end();) {
            if (it.key() == low || it.key().startsWith(below)) {
                it = m.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
        return found;
    });
    return found;
}

} // namespace platform
