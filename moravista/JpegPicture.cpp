#include "JpegPicture.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace moravista {

namespace {

// Beyond these the picture is refused rather than allocated.
const unsigned kMaxSide = 16384;
const unsigned long long kMaxPixels = 64ull * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's fatal errors return here instead of ending the program.
[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {} // warnings of a damaged but readable picture: none printed

// Adobe CMYK pictures store their channels inverted; libjpeg hands them over as they are.
void cmykToRgb(const uchar *src, QRgb *dst, unsigned width, bool inverted)
{
    for (unsigned x = 0; x < width; ++x, src += 4) {
        int c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        dst[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Kept apart from the caller's objects: after a longjmp only plain C state of this
// frame is touched, and the image lives in the caller.
bool decodeInto(const QByteArray &data, QImage *out, char *message)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide
        || cinfo.image_height > kMaxSide
        || 1ull * cinfo.image_width * cinfo.image_height > kMaxPixels) {
        std::snprintf(message, JMSG_LENGTH_MAX, "Dimensioni dell'immagine non ammesse (%ux%u)",
                      cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Straight into the 32-bit pixels the screen takes, where the library can: no copy
    // converting three bytes a pixel into four when the picture is first shown.
#if defined(JCS_ALPHA_EXTENSIONS)
    const J_COLOR_SPACE rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    const QImage::Format rgbFormat = QImage::Format_RGB32;
#else
    const J_COLOR_SPACE rgb32 = JCS_RGB;
    const QImage::Format rgbFormat = QImage::Format_RGB888;
#endif
    cinfo.out_color_space = cmyk ? JCS_CMYK : rgb32;
    jpeg_start_decompress(&cinfo);
    const unsigned width = cinfo.output_width;
    *out = QImage(int(width), int(cinfo.output_height), cmyk ? QImage::Format_RGB32 : rgbFormat);
    if (out->isNull()) {
        std::snprintf(message, JMSG_LENGTH_MAX, "Memoria insufficiente per l'immagine");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg's own pool: freed with the decompressor, also after an error.
    JSAMPARRAY row = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                       JPOOL_IMAGE, width * 4, 1)
                          : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW target = cmyk ? row[0] : out->scanLine(y);
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
            break;
        if (cmyk)
            cmykToRgb(row[0], reinterpret_cast<QRgb *>(out->scanLine(y)), width,
                      cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray &data, QString *error)
{
    QImage image;
    char message[JMSG_LENGTH_MAX] = {0};
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("Immagine vuota");
        return QImage();
    }
    if (!decodeInto(data, &image, message)) {
        if (error)
            *error = QString::fromLocal8Bit(message);
        return QImage();
    }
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
