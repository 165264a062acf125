/*
 * Walks a window's accessibility tree depth-first and fills an Esame. esamina asks Qt for the
 * window's interface and hands it to a Visita. Visita's nodo records each focusable or pressable
 * node below the root as a control, passes every grid to griglia, and checks that each child is
 * found again at its index and names its parent. Visita holds only a reference to the Esame, so
 * one Esame collects a whole walk. cliccabile, righeDati and nomeDi classify a node and build the
 * slash-separated path kept in dove.
 */
#include "Albero.h"

#include "shared/controls/ColorBtns.h"
#include "shared/controls/DBGrids.h"
#include "shared/controls/Swdbcgrids.h"
#include "store/DataSet.h"
#include "store/DataSource.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QWidget>

namespace albero {

namespace {

// True when the node offers a press, toggle or show-menu action, or when its object is a
// ColorButtonBase or a QAbstractButton even though it lists none of those actions.
bool cliccabile(QAccessibleInterface *iface)
{
    if (QAccessibleActionInterface *a = iface->actionInterface()) {
        const QStringList azioni = a->actionNames();
        for (const QString &n : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
                                 QAccessibleActionInterface::showMenuAction()})
            if (azioni.contains(n))
                return true;
    }
    QObject *o = iface->object();
    return qobject_cast<ColorButtonBase *>(o) || qobject_cast<QAbstractButton *>(o);
}

// The rows of the dataset a grid shows, -1 for a widget that is no grid of data.
int righeDati(QObject *o)
{
    store::DataSource *ds = nullptr;
    // The two data-grid classes yield their data source. Any other item view counts as a grid with
    // no rows (0), and any other object is no grid (-1).
    if (auto *g = qobject_cast<TDBGrid *>(o))
        ds = g->DataSource();
    else if (auto *g = qobject_cast<TSWDBCtrlGrid *>(o))
        ds = g->DataSource();
    else if (qobject_cast<QAbstractItemView *>(o))
        return 0;
    else
        return -1;
    store::DataSet *d = ds ? ds->dataSet() : nullptr;
    // An active dataset gives its record count, and a source without an active dataset gives 0. A
    // data grid with no source at all gives -1 and is skipped like a non-grid.
    return d && d->active() ? d->recordCount() : (ds ? 0 : -1);
}

// A path segment for a node: its object's name, else its class name, else its accessible name in
// angle brackets for a node with no object, such as a cell.
QString nomeDi(QAccessibleInterface *iface)
{
    QObject *o = iface->object();
    if (o && !o->objectName().isEmpty())
        return o->objectName();
    if (o)
        return QString::fromLatin1(o->metaObject()->className());
    return QStringLiteral("<%1>").arg(iface->text(QAccessible::Name));
}

class Visita {
public:
    explicit Visita(Esame &e) : m_e(e) {}

    void nodo(QAccessibleInterface *iface, const QString &dove, int profondita)
    {
        // Nodes deeper than 40 levels, and everything below them, are not visited, which bounds
        // the recursion.
        if (profondita > 40)
            return;
        QObject *o = iface->object();
        const QAccessible::State stato = iface->state();
        const bool controllo = stato.focusable || cliccabile(iface);
        const int dati = righeDati(o);
        // The root window is never listed as a control. A control with an empty name, no role or
        // the generic Client role also goes into senzaNome, with its role written in hex.
        if (controllo && profondita > 0) {
            Controllo c;
            c.dove = dove;
            c.classe = o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("<cella>");
            c.ruolo = iface->role();
            c.nome = iface->text(QAccessible::Name).trimmed();
            c.visibile = !stato.invisible;
            m_e.controlli << c;
            if (c.nome.isEmpty() || c.ruolo == QAccessible::NoRole || c.ruolo == QAccessible::Client)
                m_e.senzaNome << QStringLiteral("%1 (%2, ruolo 0x%3, nome \"%4\")")
                                     .arg(c.dove, c.classe, QString::number(int(c.ruolo), 16), c.nome);
        }
        // Any righeDati result but -1 records the node as a grid, including 0 for a plain item
        // view.
        if (dati >= 0)
            griglia(iface, dove, dati);

        QAccessibleTableInterface *tabella = iface->tableInterface();
        const int figli = iface->childCount();
        for (int i = 0; i < figli; ++i) {
            QAccessibleInterface *figlio = iface->child(i);
            // A null child below childCount is reported as an inconsistency and skipped, not
            // walked.
            if (!figlio) {
                m_e.incoerenti << QStringLiteral("%1: figlio %2 mancante").arg(dove).arg(i);
                continue;
            }
            // A table's cells are looked at as a grid's, not one by one.
            if (tabella && figlio->tableCellInterface())
                continue;
            if (iface->indexOfChild(figlio) != i)
                m_e.incoerenti << QStringLiteral("%1: %2 non si ritrova al posto %3").arg(dove, nomeDi(figlio)).arg(i);
            // A child whose parent() is some other interface is accepted only when it is a widget
            // that is a window of its own.
            if (figlio->parent() != iface && !(figlio->object() && figlio->object()->isWidgetType()
                                               && static_cast<QWidget *>(figlio->object())->isWindow()))
                m_e.incoerenti << QStringLiteral("%1: %2 non ha lui come genitore").arg(dove, nomeDi(figlio));
            // The child's path is the parent's plus its nomeDi segment, e.g.
            // "form/Pagina/DBGrid1".
            nodo(figlio, dove + u'/' + nomeDi(figlio), profondita + 1);
        }
    }

    // Reads the grid's shape through the table interface, fetching only row 0's cells and every
    // column's description. For a grid whose dataset has rows, it then checks that it is a table,
    // that its row count equals the dataset's, that it has columns, that each first-row cell
    // exists and that the bottom-right cell exists. Only the first failing check is reported.
    void griglia(QAccessibleInterface *iface, const QString &dove, int dati)
    {
        Griglia g;
        g.dove = dove;
        g.nome = iface->text(QAccessible::Name);
        g.righeDati = dati;
        QAccessibleTableInterface *t = iface->tableInterface();
        g.tabella = t != nullptr;
        if (t) {
            g.righe = t->rowCount();
            g.colonne = t->columnCount();
            for (int c = 0; c < g.colonne; ++c) {
                QAccessibleInterface *cella = t->cellAt(0, c);
                g.primaRiga << (cella ? cella->text(QAccessible::Name) : QStringLiteral("<nessuna cella>"));
                g.intestazioni << t->columnDescription(c);
            }
        }
        m_e.griglie << g;
        // A grid with no data rows is recorded but not checked.
        if (dati <= 0)
            return;
        // A grid of data exposes its rows and their cells.
        QString difetto;
        if (!t)
            difetto = QStringLiteral("non è una tabella");
        else if (g.righe != dati)
            difetto = QStringLiteral("%1 righe su %2").arg(g.righe).arg(dati);
        else if (g.colonne == 0)
            difetto = QStringLiteral("nessuna colonna");
        else if (g.primaRiga.contains(QStringLiteral("<nessuna cella>")))
            difetto = QStringLiteral("celle mancanti");
        else if (!t->cellAt(g.righe - 1, g.colonne - 1))
            difetto = QStringLiteral("manca l'ultima cella");
        if (!difetto.isEmpty())
            m_e.griglieVuote << QStringLiteral("%1: %2").arg(dove, difetto);
    }

private:
    Esame &m_e;
};

} // namespace

// Only senzaNome and griglieVuote are counted: inconsistencies are left out of the summary.
QString Esame::riassunto() const
{
    return QStringLiteral("%1: %2 controlli, %3 senza nome o ruolo; %4 griglie, %5 senza righe e celle")
        .arg(finestra)
        .arg(controlli.size())
        .arg(senzaNome.size())
        .arg(griglie.size())
        .arg(griglieVuote.size());
}

Esame esamina(QWidget *finestra)
{
    Esame e;
    e.finestra = finestra->objectName();
    QAccessibleInterface *radice = QAccessible::queryAccessibleInterface(finestra);
    // Without an interface for the window the walk cannot start, so the Esame comes back holding
    // only this one inconsistency.
    if (!radice) {
        e.incoerenti << QStringLiteral("nessuna interfaccia per la finestra");
        return e;
    }
    // Depth 0 keeps the window itself out of the controls, and its object name starts every path.
    Visita(e).nodo(radice, e.finestra, 0);
    return e;
}

} // namespace albero
