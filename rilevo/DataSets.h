#pragma once

// Small helpers shared by the parts of the viewer's data module.
#include "store/DataSet.h"
#include "store/Table.h"
#include "store/agency/Fields.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>

namespace rilevo {

inline const QString kLombrivo = QStringLiteral("Lombrivo");
inline const QString kStorico = QStringLiteral("LombrivoStorico");
inline const QString kRilevo = QStringLiteral("Rilevo");

inline void prepara(store::DataSet &ds, const char *name, const QString &database)
{
    ds.setObjectName(QString::fromLatin1(name));
    ds.setDatabaseName(database);
}

inline void tabella(store::Table &t, const char *name, const QString &database, const char *file)
{
    prepara(t, name, database);
    t.setTableName(QString::fromLatin1(file));
}

// A field of the agency's schema on a dataset.
inline store::Field &campo(const store::DataSet &ds, store::agency::Name name)
{
    return ds.fieldByName(name);
}

inline QDateTime mezzanotte(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// Closes the datasets on every way out, so that a failure leaves none open.
struct ChiudiTutte {
    std::initializer_list<store::DataSet *> datasets;
    ~ChiudiTutte()
    {
        for (store::DataSet *ds : datasets) {
            try {
                ds->close();
            } catch (...) {
            }
        }
    }
};

} // namespace rilevo
