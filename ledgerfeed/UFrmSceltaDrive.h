#pragma once

#include "platform/Application.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The folder list of a drive, as the desktop's directory list shows it: the drive's root
// and every folder down to the current one, opened, then the current folder's subfolders.
// A double click (or Enter) on a folder makes it the current one.
class TDirectoryListBox : public QWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget *parent = nullptr);

    // The current folder in drive form: "C:\" or "C:\Documenti\Coge".
    QString Directory() const { return m_directory; }
    void setDirectory(const QString &drivePath);
    // The folders shown, in drive form, in their order.
    QStringList items() const;
    QListWidget *list() const { return m_list; }
    // Makes the folder at a row of the list the current one.
    void openRow(int row);

Q_SIGNALS:
    void changed(const QString &directory);

private:
    void fill();
    QListWidget *m_list;
    QString m_directory;
};

// The destination folder chooser of the transit: a drive, then a folder of it. It opens
// on the removable drive A: when it is ready, on C: otherwise. While it exists every error
// the program does not catch is answered by the diskette message.
class TFrmSceltaDrive : public QDialog {
    Q_OBJECT
public:
    enum Esito { Ok = 1, Annulla = 2 };

    explicit TFrmSceltaDrive(QWidget *parent = nullptr);
    ~TFrmSceltaDrive() override;

    QLabel *Label1;
    QComboBox *cbdr;
    TDirectoryListBox *dl;
    QPushButton *btAnnulla;
    QPushButton *Button1;

    // Selects a drive in the combo box; throws platform::DriveNotReady when it is not
    // ready (the list stays where it was).
    void selezionaDrive(QChar lettera);
    QChar driveCorrente() const;

    void AppException(const std::exception &e);

public Q_SLOTS:
    void Button1Click();
    void btAnnullaClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void cbdrChange(int index);
    std::unique_ptr<platform::ScopedErrorHandler> m_gestore;
    QChar m_drive;
};
