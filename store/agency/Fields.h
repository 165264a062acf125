#pragma once

// The names of the agency's tables and fields, each written once. The schema builds its
// tables from these and the programs read fields, write filters and build SQL with them,
// so a misspelt name fails to compile instead of failing on a desk.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace store::agency {

// A name of the schema: a UTF-16 literal, usable in constant expressions. It becomes a
// QString over the literal itself (as QStringLiteral does), with nothing allocated.
class Name {
public:
    constexpr Name() = default; // empty
    template <std::size_t N>
    consteval explicit Name(const char16_t (&text)[N]) : m_text(text), m_size(N - 1) {}

    constexpr QStringView view() const { return QStringView(m_text, m_size); }
    constexpr qsizetype size() const { return m_size; }
    constexpr const char16_t *data() const { return m_text; }
    QString toString() const { return QString::fromRawData(reinterpret_cast<const QChar *>(m_text), m_size); }
    operator QString() const { return toString(); }

    constexpr std::u16string_view text() const { return {m_text, std::size_t(m_size)}; }

    friend constexpr bool operator==(Name a, Name b) { return a.text() == b.text(); }
    friend bool operator==(const QString &s, Name n) { return s == n.view(); }

private:
    const char16_t *m_text = u"";
    qsizetype m_size = 0;
};

// The lists below are the only place the names are spelt; each one becomes a constant
// k<Name> (kMovimenti, kNumeroRegistrazione).
#define STORE_AGENCY_TABLES(X)                                                                                       \
    X(Movimenti) X(Colonne) X(Finanziario) X(Assegni) X(Titoli) X(Coge) X(IntestazioneAgenzia) X(CausaliMastrino)    \
    X(Zone) X(Produttori) X(DsColonne) X(EsitiInSospeso) X(TransitiInCorso) X(SchemaInfo)

#define STORE_AGENCY_FIELDS(X)                                                                                       \
    /* the key of a registration, in every registration table */                                                   \
    X(Cassa) X(NumeroRegistrazione) X(DataRegistrazione) X(Riga)                                                    \
    /* Movimenti */                                                                                                  \
    X(Agente) X(Zona) X(CausaleMastrino) X(CausaleC) X(TotaleOperazione) X(ImpR) X(AliR) X(DataOperazione)          \
    X(OraOperazione) X(DescrizioneOperazione) X(Storno) X(MovimentoStornato) X(Stornato) X(MovimentoCheStorna)      \
    /* Colonne */                                                                                                    \
    X(Colonna) X(Polizza) X(Quietanza) X(ColonnaEntrata) X(ColonnaUscita) X(Spef)                                   \
    /* Finanziario */                                                                                                \
    X(ABICAB) X(NumeroCC) X(Ragioneria) X(DataValuta) X(DataEC) X(ContanteLire) X(ContanteEuro) X(AssegnoLire)      \
    X(AssegnoEuro)                                                                                                   \
    /* Assegni */                                                                                                    \
    X(ABI) X(CAB) X(NumeroAssegno) X(FlagDistinta) X(TipoPagamento) X(DataAssegno) X(Banca) X(Filiale)              \
    X(ImportoLire) X(ImportoEuro)                                                                                    \
    /* Titoli */                                                                                                     \
    X(Premio) X(Ramo) X(Scadenza) X(DataIncasso) X(Mora) X(NumeroIP) X(Cognome) X(R23) X(Esito)                     \
    /* Coge */                                                                                                       \
    X(Conto) X(NumeroDocumento) X(DataDocumento) X(Riferimento) X(Anno) X(Causale) X(DescrizioneCausale)            \
    X(DescrizioneAggiuntiva) X(DaAvConto) X(DaAvContropartita) X(ImportoEntrata) X(ImportoUscita) X(Contropartita)  \
    X(Abbuono) X(Varie) X(Flag)                                                                                      \
    /* IntestazioneAgenzia */                                                                                        \
    X(MastroContoAgenti) X(AnnoDiLavoro) X(CassaOperativa) X(CodiceAgente) X(DescrizioneAG) X(Indirizzo) X(Citta)   \
    X(CAP) X(Provincia) X(CodFisc) X(PIva) X(FlagLettore) X(PortaCom) X(FlagCoge) X(NumRegCassa1) X(NumRegCassa2)   \
    X(NumRegCassa3) X(NumRegCassa4) X(NumRegCassa9) X(DataCassa4) X(DataCassa9) X(DataDiLavoro) X(ValoreEuro)       \
    /* the code tables */                                                                                            \
    X(Descrizione) X(CodiceZona) X(Codice) X(Nominativo)                                                            \
    /* EsitiInSospeso, TransitiInCorso */                                                                            \
    X(Stato) X(IdPostazione) X(Postazione) X(Cartella) X(NomeFile) X(NomeTemporaneo) X(Dal) X(Al) X(Avvio) X(Righe) \
    X(Impronta)                                                                                                      \
    /* SchemaInfo */                                                                                                 \
    X(Chiave) X(Valore)

#define STORE_AGENCY_INDEXES(X) X(IdxRilevo) X(IdxTitoliRegistrazione) X(IdxTitoliPolizza) X(IdxCogeData)

#define STORE_AGENCY_NAME(n) inline constexpr Name k##n{u"" #n};
STORE_AGENCY_TABLES(STORE_AGENCY_NAME)
STORE_AGENCY_FIELDS(STORE_AGENCY_NAME)
STORE_AGENCY_INDEXES(STORE_AGENCY_NAME)
#undef STORE_AGENCY_NAME

#define STORE_AGENCY_ENTRY(n) k##n,
inline constexpr Name kTableNames[] = {STORE_AGENCY_TABLES(STORE_AGENCY_ENTRY)};
inline constexpr Name kFieldNames[] = {STORE_AGENCY_FIELDS(STORE_AGENCY_ENTRY)};
inline constexpr Name kIndexNames[] = {STORE_AGENCY_INDEXES(STORE_AGENCY_ENTRY)};
#undef STORE_AGENCY_ENTRY

inline QStringList nameList(std::initializer_list<Name> names)
{
    QStringList out;
    out.reserve(qsizetype(names.size()));
    for (Name n : names)
        out << n.toString();
    return out;
}

} // namespace store::agency
