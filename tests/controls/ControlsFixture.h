#pragma once

// What the tests of the data-aware controls share: a small archive with a few column
// lines and registrations, and a window that shows and focuses what it holds.

#include "common/StoreFixture.h"
#include "common/TestSupport.h"

#include "store/DataSource.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace controlstest {

inline const QDate d15(2026, 3, 15);
inline const QString L = QStringLiteral("Lombrivo");

// The colour the user sees at a point of a widget.
inline QColor pixel(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

// The live archive with `lines` column lines of registration 1/7 (Colonna "C01"...,
// entries 1000.5 × n, exits 1) and a few registrations.
inline void fillArchive(int lines)
{
    testsupport::createLiveArchive(testsupport::sqliteBackend());
    for (int i = 1; i <= lines; ++i)
        testsupport::addRow(L, QStringLiteral("Colonne.db"),
                            {{"Cassa", 1}, {"NumeroRegistrazione", 7}, {"DataRegistrazione", d15},
                             {"Colonna", QStringLiteral("C%1").arg(i, 2, 10, QChar(u'0'))},
                             {"DescrizioneOperazione", QStringLiteral("riga %1").arg(i)},
                             {"ColonnaEntrata", 1000.5 * i}, {"ColonnaUscita", 1.0}});
}

// A table of the live archive, opened in the order of `index`, with its data source.
struct OpenTable {
    store::Table table;
    store::DataSource source{&table};

    OpenTable(const QString &name, const QString &file, const QString &index = QString())
    {
        table.setObjectName(name);
        table.setDatabaseName(L);
        table.setTableName(file);
        if (!index.isEmpty())
            table.setIndexFieldNames(index);
        table.open();
    }
};

// A query on the column lines, ordered by Colonna: a dataset that cannot be changed.
struct OpenQuery {
    store::Query query;
    store::DataSource source{&query};

    explicit OpenQuery(const QString &sql = QStringLiteral("select * from Colonne order by Colonna"))
    {
        query.setObjectName(QStringLiteral("QColonne"));
        query.setDatabaseName(L);
        query.setSql(sql);
        query.open();
    }
};

// A window shown and active, so that focus and keys behave as for the user.
struct Form : QWidget {
    Form()
    {
        resize(600, 400);
    }
    void showActive()
    {
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// Counts the keys that reach a form because its controls let them through (Shift and
// Ctrl pressed on their own are left out).
struct KeyCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control)
                ++count;
        }
        return false;
    }
};

struct ArchiveTest : ::testing::Test {
    void SetUp() override
    {
        testsupport::freshEngine();
    }
};

} // namespace controlstest
