#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace platform {

// The suite's help: a help file names a title and, for each context number, one of the
// HTML pages that sit beside it:
//
//   [Guida]
//   Titolo=Guida di Moravista
//   [Contesti]
//   0=indice.html
//   1=menu.html
//
// Context 0 is the contents page. A help window shows the pages; one window serves the
// whole program and comes to the front at each request.
class HelpFile {
public:
    // Reads the file; the name is matched without regard to case, as the desktop did.
    static HelpFile load(const QString &path);

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString folder() const;
    QString title() const { return m_title; }
    // The page of a context; an unknown context gives the contents page.
    QString page(int context) const;
    bool hasContext(int context) const { return m_contexts.contains(context); }

private:
    bool m_valid = false;
    QString m_path;
    QString m_title;
    QMap<int, QString> m_contexts;
};

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showHelp(const HelpFile &file, int context);
    QTextBrowser *browser() const { return m_browser; }
    QString currentPage() const;

private:
    QTextBrowser *m_browser;
    QToolButton *m_contents;
    QToolButton *m_back;
    QToolButton *m_forward;
    HelpFile m_file;
};

class Help {
public:
    // Opens the help file at a context. An empty file name means the suite's help. A
    // missing or unreadable help file is reported to the user; the result says whether
    // the help is shown.
    static bool showContext(const QString &helpFile, int context);

    // The suite's help file: the setting Help/File, else MORAVISTA.HLP in the setting
    // Help/Folder, else in help/ of the suite's data (Paths::dataDir).
    static QString suiteHelpFile();

    // The program's help window, when one is open.
    static HelpWindow *window();
};

} // namespace platform
