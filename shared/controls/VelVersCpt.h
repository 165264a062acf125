#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// Shows one entry of the running program's version information, normally its file
// version, behind its owner form's caption: "Rilevo Registrazione (Vers. 2.0.2.0)".
// The version information is read from the executable file at each computation; a
// program without it keeps the caption its form was designed with.
class TVelVersionCaptionForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(TVelVersionResources VersionResource READ VersionResource WRITE setVersionResource)
    Q_PROPERTY(QString VersionResourceKey READ VersionResourceKey WRITE setVersionResourceKey)
    Q_PROPERTY(QString InfoPrefix READ InfoPrefix WRITE setInfoPrefix)
    Q_PROPERTY(bool ShowInfoPrefix READ ShowInfoPrefix WRITE setShowInfoPrefix)
    Q_PROPERTY(QString LangCharset READ LangCharset WRITE setLangCharset)
    Q_PROPERTY(bool ShowParentheses READ ShowParentheses WRITE setShowParentheses)

public:
    enum TVelVersionResources {
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrOriginalFilename,
        vrProductName,
        vrProductVersion,
        vrComments,
        vrFlags,
    };
    Q_ENUM(TVelVersionResources)

    // The owner is the form whose caption carries the version; its present caption is
    // kept as the base caption.
    explicit TVelVersionCaptionForm(QWidget *owner);

    TVelVersionResources VersionResource() const { return m_resource; }
    void setVersionResource(TVelVersionResources resource);
    QString VersionResourceKey() const { return m_key; }
    void setVersionResourceKey(const QString &key);
    QString InfoPrefix() const { return m_prefix; }
    void setInfoPrefix(const QString &prefix);
    bool ShowInfoPrefix() const { return m_showPrefix; }
    void setShowInfoPrefix(bool show);
    QString LangCharset() const { return m_langCharset; }
    void setLangCharset(const QString &langCharset);
    bool ShowParentheses() const { return m_showParentheses; }
    void setShowParentheses(bool show);

    // The fixed key and prefix of each member.
    static QString keyOf(TVelVersionResources r);
    static QString prefixOf(TVelVersionResources r);

public Q_SLOTS:
    // Recomputes the version text and puts it behind the base caption; a text that
    // reports a failure (in angle brackets) leaves the base caption alone.
    void UpdateCaption();

private:
    void computeVersionText();

    QPointer<QWidget> m_owner;
    TVelVersionResources m_resource = vrCompanyName;
    QString m_key;
    QString m_prefix;
    bool m_showPrefix = false;
    QString m_langCharset;
    bool m_showParentheses = false;
    QString m_versionText;
    QString m_baseCaption;
};
