#include "DataLinks.h"

#include "platform/Regional.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

using store::DataSet;
using store::DataSource;
using store::Field;
using store::FieldKind;

TFieldDataLink::TFieldDataLink(QObject *parent)
    : QObject(parent)
{
}

void TFieldDataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
    m_source = source;
    connectSource();
    sourceData();
}

void TFieldDataLink::connectSource()
{
    if (!m_source)
        return;
    m_links << connect(m_source, &DataSource::recordChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(m_source, &DataSource::dataSetChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(m_source, &DataSource::activeChanged, this, &TFieldDataLink::sourceData);
    m_links << connect(m_source, &DataSource::stateChanged, this, &TFieldDataLink::editingChange);
    m_links << connect(m_source, &DataSource::fieldChanged, this, &TFieldDataLink::sourceField);
    m_links << connect(m_source, &DataSource::updateData, this, &TFieldDataLink::updateRecord);
    m_links << connect(m_source, &QObject::destroyed, this, [this] {
        m_links.clear();
        m_modified = false;
        Q_EMIT dataChange();
        Q_EMIT editingChange();
    });
}

void TFieldDataLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    sourceData();
}

void TFieldDataLink::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    Q_EMIT editingChange();
}

DataSet *TFieldDataLink::dataSet() const
{
    return m_source && m_source->enabled() ? m_source->dataSet() : nullptr;
}

bool TFieldDataLink::active() const
{
    const DataSet *ds = dataSet();
    return ds && ds->active();
}

Field *TFieldDataLink::field() const
{
    if (!active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet()->findField(m_fieldName);
}

bool TFieldDataLink::editing() const
{
    const DataSet *ds = dataSet();
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

bool TFieldDataLink::canModify() const
{
    const Field *f = field();
    return f && !m_readOnly && f->role() == Field::Role::Data && f->kind() != FieldKind::AutoInc
        && dataSet()->canModify();
}

bool TFieldDataLink::edit()
{
    if (!canModify())
        return false;
    if (!editing())
        dataSet()->edit();
    return editing();
}

void TFieldDataLink::reset()
{
    m_modified = false;
    Q_EMIT dataChange();
}

void TFieldDataLink::updateRecord()
{
    if (!m_modified || !field())
        return;
    struct Writing {
        bool &flag;
        explicit Writing(bool &f) : flag(f) { flag = true; }
        ~Writing() { flag = false; }
    } writing(m_writing);
    Q_EMIT updateData();
    m_modified = false;
}

void TFieldDataLink::sourceData()
{
    m_modified = false;
    Q_EMIT dataChange();
    Q_EMIT editingChange();
}

void TFieldDataLink::sourceField(Field *f)
{
    if (m_writing || f != field())
        return;
    m_modified = false;
    Q_EMIT dataChange();
}

namespace {

bool isZeroDate(const Field &f)
{
    return (f.kind() == FieldKind::Date || f.kind() == FieldKind::DateTime) && !f.isNull()
        && f.asDate() == platform::zeroDate();
}

} // namespace

QString fieldDisplayText(const Field &field)
{
    return isZeroDate(field) ? QString() : field.displayText();
}

QString fieldEditText(const Field &field)
{
    return isZeroDate(field) ? QString() : field.asString();
}

Qt::Alignment fieldAlignment(const Field &field)
{
    switch (field.kind()) {
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::AutoInc:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

bool fieldAcceptsChar(const Field &field, QChar c)
{
    switch (field.kind()) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return c.isDigit() || c == u'+' || c == u'-';
    case FieldKind::Float:
        return c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E' || c == u'.' || c == u','
            || c == platform::Regional::current().decimalSeparator();
    default:
        return true;
    }
}

void paintLineEditRecord(QLineEdit *edit, QPainter &p, const QString &text, const QColor &base,
                         const QColor &ink, Qt::Alignment alignment, RecordFace &face, QWidget *overlay)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (edit->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    opt.features = QStyleOptionFrame::None;
    opt.palette.setColor(QPalette::Base, base);

    // The face is the same for every record: drawn once for a size and a colour.
    const qreal dpr = edit->devicePixelRatioF();
    const QSize pixels = edit->size() * dpr;
    if (face.pixmap.isNull() || face.pixmap.size() != pixels || face.base != base
        || face.readOnly != edit->isReadOnly()) {
        face.pixmap = QPixmap(pixels);
        face.pixmap.setDevicePixelRatio(dpr);
        face.pixmap.fill(Qt::transparent);
        face.base = base;
        face.readOnly = edit->isReadOnly();
        QPainter fp(&face.pixmap);
        edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &fp, edit);
        if (overlay && overlay->isVisibleTo(edit))
            overlay->render(&fp, overlay->pos(), QRegion(), QWidget::DrawChildren);
    }
    p.drawPixmap(0, 0, face.pixmap);

    // Where QLineEdit puts its line: the contents less the text margins, two pixels in
    // from the sides, centred in height.
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    r = r.marginsRemoved(edit->textMargins());
    const QFontMetrics fm(edit->font());
    const int top = r.y() + (r.height() - fm.height() + 1) / 2;
    QRect line(r.x() + 2, top, r.width() - 4, fm.height());
    if (alignment & Qt::AlignRight)
        line.adjust(0, 0, -1, 0); // QLineEdit keeps a pixel for the cursor
    p.save();
    p.setClipRect(r);
    p.setFont(edit->font());
    p.setPen(ink);
    p.drawText(line, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop), text);
    p.restore();
}

QChar typedChar(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    const QString t = e->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return QChar();
    return t.at(0);
}
