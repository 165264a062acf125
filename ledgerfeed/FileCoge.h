#pragma once

// The transfer file "Coge" that the general-ledger package imports: fixed-position
// records of 151 characters in the Windows ANSI code page (1252), each ended by CR LF.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace store {
class DataSet;
class Field;
}

// The forms of the record's fields.
// "0" in front up to the width; a text of the width or longer stays whole.
QString RiempiZeri(int larghezza, const QString &testo);
// Blanks behind up to the width; a longer text stays whole.
QString RiempiSpazi(int larghezza, const QString &testo);
// "dd-mm-yyyy"; an empty date is the zero date 30-12-1899.
QString DataConTrattini(const QDate &data);
// "yyyymmdd"; an empty date is 18991230.
QString DataCompatta(const QDate &data);
// Sign and eleven characters: "+00001234,50", "-00000012,30"; exactly zero (or no value)
// is "+00000000,00". The decimal separator is the regional one.
QString ImportoCoge(const QVariant &valore);
QString ImportoCoge(double valore);

namespace ledgerfeed {

constexpr int kLunghezzaRecord = 151;
const QString kNomeFile = QStringLiteral("Coge");

// A line that would not fit its fixed positions: the file would shift every later field
// and the ledger package would read it wrong, so nothing is written.
class RecordRifiutato : public std::runtime_error {
public:
    explicit RecordRifiutato(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The date a date field holds; an invalid date when it is empty. (The field's own date-time
// reading goes through the local time zone at every call, too slow for a million lines.)
QDate dataDi(const store::Field &campo);

// A text in the Windows code page 1252, one byte a character; what the code page lacks
// becomes "?".
QByteArray Windows1252(const QString &testo);

// Builds the records of the selection's lines. It reads the fields of the current line
// of the dataset it was made for (the Coge selection).
class RecordCoge {
public:
    explicit RecordCoge(const store::DataSet &selezione);
    // The 151 bytes of the current line, without the line end; throws RecordRifiutato.
    QByteArray record() const;
    // The same bytes written into `out`, which holds kLunghezzaRecord of them.
    void scrivi(char *out) const;

private:
    void testo(char *&out, const store::Field &f, int larghezza) const;
    void importo(char *&out, const store::Field &f) const;
    [[noreturn]] void rifiuta(const store::Field &f, const QString &valore, const QString &motivo) const;

    const store::Field &m_cassa, &m_numero, &m_data, &m_conto, &m_documento, &m_dataDocumento,
        &m_riferimento, &m_anno, &m_causale, &m_daAv, &m_entrata, &m_uscita, &m_descrizione,
        &m_aggiuntiva, &m_contropartita, &m_abbuono, &m_flag, &m_varie;
    char m_separatore; // the regional decimal separator, as the record holds it
};

} // namespace ledgerfeed
