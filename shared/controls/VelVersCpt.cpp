/*
 * Builds one version text from the running program's version information and appends it to the
 * owner form's caption. Each setter that changes a value recomputes the text at once, and
 * UpdateCaption recomputes it again before writing the caption. The key picks the string entry,
 * the language and code page pick its table (resolved from the translation entry while they are
 * "-1"), and prefix and parentheses wrap the result. Failures yield texts in angle brackets, which
 * UpdateCaption recognises.
 */
#include "VelVersCpt.h"

#include "platform/VersionInfo.h"

namespace {

struct Entry {
    const char *key;
    const char *prefix;
};

// In the order of TVelVersionResources.
const Entry entries[] = {
    {"CompanyName", "Realizzazione:"},
    {"FileDescription", "Descrizione File:"},
    {"FileVersion", "Versione File:"},
    {"InternalName", "Nome Interno:"},
    {"LegalCopyright", "Copyright:"},
    {"OriginalFilename", "Nome File Originale:"},
    {"ProductName", "Nome Prodotto:"},
    {"ProductVersion", "Versione Prodotto:"},
    {"Comments", "Commenti:"},
    {"Flags", "Flags:"},
};

const char *const noData = "< No Data Available >";
const char *const errorInfo = "< Error retrieving version info >";
const char *const errorTranslation = "< Error retrieving translation info >";
const char *const noInfo = "< No Version Info >";

} // namespace

TVelVersionCaptionForm::TVelVersionCaptionForm(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    // Each setter here recomputes the text; the "-1" makes the first computation resolve the
    // language and code page.
    setShowInfoPrefix(true);
    setLangCharset(QStringLiteral("-1"));
    // The member differs from the initial one, so the key and prefix are set too.
    m_resource = vrCompanyName;
    // The key step first makes "FileVersion" the prefix, then the prefix step replaces it with
    // "Versione File:".
    setVersionResource(vrFileVersion);
    if (owner)
        m_baseCaption = owner->windowTitle();
}

QString TVelVersionCaptionForm::keyOf(TVelVersionResources r)
{
    // Indexes entries by the enum's value, so r must be one of the ten members.
    return QString::fromLatin1(entries[r].key);
}

QString TVelVersionCaptionForm::prefixOf(TVelVersionResources r)
{
    return QString::fromLatin1(entries[r].prefix);
}

void TVelVersionCaptionForm::setVersionResource(TVelVersionResources resource)
{
    m_resource = resource;
    setVersionResourceKey(keyOf(resource));
    // Set after the key, so the fixed prefix replaces the key that setVersionResourceKey made the
    // prefix.
    setInfoPrefix(prefixOf(resource));
}

void TVelVersionCaptionForm::setVersionResourceKey(const QString &key)
{
    // An unchanged key leaves the prefix alone, so a prefix given afterwards survives setting the
    // same key again.
    if (key == m_key)
        return;
    m_key = key;
    // A key of one's own is its own prefix until a prefix is given.
    setInfoPrefix(key);
}

void TVelVersionCaptionForm::setInfoPrefix(const QString &prefix)
{
    if (prefix == m_prefix)
        return;
    m_prefix = prefix;
    computeVersionText();
}

void TVelVersionCaptionForm::setShowInfoPrefix(bool show)
{
    if (show == m_showPrefix)
        return;
    m_showPrefix = show;
    computeVersionText();
}

void TVelVersionCaptionForm::setLangCharset(const QString &langCharset)
{
    if (langCharset == m_langCharset)
        return;
    m_langCharset = langCharset;
    computeVersionText();
}

void TVelVersionCaptionForm::setShowParentheses(bool show)
{
    if (show == m_showParentheses)
        return;
    m_showParentheses = show;
    computeVersionText();
}

void TVelVersionCaptionForm::computeVersionText()
{
    QString text;
    const platform::VersionInfo info = platform::VersionInfo::ofRunningProgram();
    if (info.size() == 0) {
        text = QString::fromLatin1(noData);
    } else if (!info.isReadable()) {
        text = QString::fromLatin1(errorInfo);
    } else if (m_resource == vrFlags) {
        const auto fixed = info.query(QStringLiteral("\\"));
        if (!fixed) {
            text = QString::fromLatin1(errorInfo);
        } else if (fixed->bytes.size() >= 2) {
            // The file-flags word of the fixed information; the mask is not applied.
            QByteArray b = fixed->bytes;
            // A fixed block shorter than 32 bytes is padded with zeros, so flags it does not reach
            // read as clear.
            b.resize(std::max<qsizetype>(b.size(), 32), '\0');
            const uint32_t flags = uint32_t(uchar(b[28])) | (uint32_t(uchar(b[29])) << 8)
                | (uint32_t(uchar(b[30])) << 16) | (uint32_t(uchar(b[31])) << 24);
            static const char *const names[] = {", Debug Build", ", Pre-Release Build",
                                                ", Patched Build", ", Private Build",
                                                ", InfoInferred", ", Special Build"};
            // Bits 0 to 5 follow the order of names; with bits 0 and 3 set the text is ", Debug
            // Build, Private Build", and the leading ", " is then dropped.
            for (int bit = 0; bit < 6; ++bit)
                if (flags & (1u << bit))
                    text += QString::fromLatin1(names[bit]);
            if (text.startsWith(u','))
                text.remove(0, 2);
        }
    } else {
        bool ok = true;
        if (m_langCharset == QLatin1String("-1")) {
            const auto translation = info.query(QStringLiteral("\\VarFileInfo\\Translation"));
            if (!translation || translation->bytes.size() < 4) {
                text = QString::fromLatin1(errorTranslation);
                ok = false;
            } else {
                const QByteArray &t = translation->bytes;
                // Two little-endian 16-bit words: bytes 10 04 E4 04 give 0x0410 and 0x04E4, stored
                // as "041004E4".
                const uint lang = uint(uchar(t[0])) | (uint(uchar(t[1])) << 8);
                const uint cp = uint(uchar(t[2])) | (uint(uchar(t[3])) << 8);
                // Kept for later computations.
                m_langCharset = QStringLiteral("%1%2").arg(lang, 4, 16, QLatin1Char('0'))
                                    .arg(cp, 4, 16, QLatin1Char('0')).toUpper();
            }
        }
        if (ok) {
            // With that value and the default key the path is
            // "\StringFileInfo\041004E4\FileVersion".
            const auto value = info.query(QStringLiteral("\\StringFileInfo\\") + m_langCharset
                                          + u'\\' + m_key);
            if (!value)
                text = QString::fromLatin1(errorInfo);
            else if (value->length < 2 || value->string().isEmpty())
                text = QString::fromLatin1(noInfo);
            else
                text = value->string();
        }
    }
    if (m_showPrefix)
        text = m_prefix + u' ' + text;
    if (m_showParentheses)
        text = u'(' + text + u')';
    m_versionText = text;
}

void TVelVersionCaptionForm::UpdateCaption()
{
    computeVersionText();
    // A destroyed owner leaves the QPointer null; the text is still recomputed.
    if (!m_owner)
        return;
    // Each failure text above contains '<', so any of them leaves the base caption unchanged.
    if (m_versionText.contains(u'<'))
        m_owner->setWindowTitle(m_baseCaption);
    else
        m_owner->setWindowTitle(m_baseCaption + u' ' + m_versionText);
}
