#include "JpegPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace moravista {

namespace {

// Beyond these the picture is refused rather than allocated.
const int kMaxSide = 16384;
const qint64 kMaxPixels = 64ll * 1024 * 1024;

} // namespace

QImage decodeJpeg(const QByteArray &data, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (data.isEmpty())
        return refuse(QStringLiteral("Immagine vuota"));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Qt's own JPEG reader (libjpeg underneath), for JPEG only, as the file stores it.
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return refuse(QStringLiteral("Immagine JPEG non leggibile: %1").arg(reader.errorString()));
    if (size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        return refuse(QStringLiteral("Dimensioni dell'immagine non ammesse (%1x%2)").arg(size.width()).arg(size.height()));
    QImage image;
    if (!reader.read(&image))
        return refuse(QStringLiteral("Immagine JPEG non leggibile: %1").arg(reader.errorString()));
    // Grey pictures come as 8-bit grey: the screen takes 32-bit pixels, as colour ones come.
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    if (error)
        error->clear();
    return image;
}

JpegPicture::JpegPicture(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

bool JpegPicture::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    return loadFromData(f.readAll());
}

bool JpegPicture::loadFromData(const QByteArray &data)
{
    QString error;
    QImage image = decodeJpeg(data, &error);
    if (image.isNull()) {
        m_error = error;
        return false;
    }
    m_error.clear();
    m_picture = std::move(image);
    m_scaled = QPixmap();
    update();
    return true;
}

void JpegPicture::setStretch(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    m_scaled = QPixmap();
    update();
}

// Made when painted: a picture loaded before the control has its size (as a form is
// built) is scaled once, to the size it is shown at.
void JpegPicture::rescale()
{
    if (m_picture.isNull() || size().isEmpty()) {
        m_scaled = QPixmap();
        return;
    }
    const QSize wanted = m_stretch ? size() : m_picture.size();
    if (!m_scaled.isNull() && m_scaled.size() == wanted)
        return;
    const QImage shown = m_stretch && m_picture.size() != size()
        ? m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : m_picture;
    m_scaled = QPixmap::fromImage(shown);
}

void JpegPicture::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_stretch)
        m_scaled = QPixmap();
}

void JpegPicture::paintEvent(QPaintEvent *)
{
    rescale();
    QPainter p(this);
    // What the picture leaves uncovered shows the owner's colour.
    if (m_scaled.isNull() || m_scaled.size() != size())
        p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_scaled.isNull())
        p.drawPixmap(0, 0, m_scaled);
}

void JpegPicture::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(e);
}

void JpegPicture::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = e->button() == Qt::LeftButton && m_pressed
        && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_pressed = false;
    if (click)
        Q_EMIT clicked();
}

void JpegPicture::mouseMoveEvent(QMouseEvent *e)
{
    Q_EMIT mouseMoved(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

} // namespace moravista
