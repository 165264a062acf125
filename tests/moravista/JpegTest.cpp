// The picture control's JPEG decoding: the menu's own photograph, the colour spaces a
// photograph may come in, and damaged data.
#include "common/TestSupport.h"

#include "moravista/JpegPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

#include <jpeglib.h>

#include <gtest/gtest.h>

using moravista::decodeJpeg;

namespace {

// Reads the photograph from the Qt resources; an unopenable resource gives an empty array, which
// the tests catch as empty data or a null picture.
QByteArray fotografia()
{
    QFile f(QStringLiteral(":/artwork/sfondo.jpg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small JPEG written with libjpeg from 8-bit samples of the given colour space.
QByteArray codifica(int w, int h, int componenti, J_COLOR_SPACE spazio, const std::vector<uchar> &pixel)
{
    // jpeg_std_error's default error handler ends the process on a libjpeg error, so this helper
    // must only be given valid sizes and sample data.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer, jpeg_mem_dest lets libjpeg allocate the output with malloc and grow it;
    // the std::free call below releases it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = componenti;
    cinfo.in_color_space = spazio;
    // jpeg_set_defaults reads in_color_space to choose the stored colour space, so it has to come
    // after the input fields are set.
    jpeg_set_defaults(&cinfo);
    // Quality 100 keeps the round trip close to the input, within the tolerance circaUguale
    // allows.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < h; ++y) {
        // Rows are w * componenti bytes apiece: for w 16 in RGB, row 2 starts at byte 2*16*3 = 96.
        // libjpeg takes non-const rows, though it only reads them.
        JSAMPROW riga = const_cast<uchar *>(pixel.data() + y * w * componenti);
        jpeg_write_scanlines(&cinfo, &riga, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied into the QByteArray before the malloc'd buffer is freed.
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

// The picture as libjpeg itself decodes it, with its defaults: what the menu showed before
// its decoding went through Qt.
QImage decodificaLibjpeg(const QByteArray &dati)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(dati.constData()), static_cast<unsigned long>(dati.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header and starting the decompression, so grey or CMYK data also
    // come out as 3-byte RGB.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // RGB888 stores 3 bytes per pixel, as libjpeg writes RGB, so each scan line can receive a
    // decoded row directly.
    QImage img(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW riga = img.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &riga, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Converted to the same 32-bit format as decodeJpeg's result, so pixel() values compare
    // directly.
    return img.convertToFormat(QImage::Format_RGB32);
}

// A tolerance of 6 per channel absorbs JPEG rounding and chroma subsampling.
void circaUguale(QRgb visto, QColor atteso)
{
    EXPECT_NEAR(qRed(visto), atteso.red(), 6);
    EXPECT_NEAR(qGreen(visto), atteso.green(), 6);
    EXPECT_NEAR(qBlue(visto), atteso.blue(), 6);
}

TEST(Jpeg, TheMenusPhotographDecodesAtItsSize)
{
    // Preset to a non-empty value, so the test also checks that a successful decode clears the
    // reason.
    QString errore = QStringLiteral("x");
    const QImage img = decodeJpeg(fotografia(), &errore);
    ASSERT_FALSE(img.isNull()) << errore.toStdString();
    // 792 x 540 is the photograph's pixel size.
    EXPECT_EQ(img.size(), QSize(792, 540));
    EXPECT_TRUE(errore.isEmpty());
}

TEST(Jpeg, TheMenusPhotographIsPixelForPixelWhatLibjpegDecodes)
{
    const QByteArray dati = fotografia();
    ASSERT_FALSE(dati.isEmpty());
    const QImage img = decodeJpeg(dati);
    const QImage atteso = decodificaLibjpeg(dati);
    ASSERT_EQ(img.size(), atteso.size());
    // Already in the screen's 32-bit pixels: nothing converted when first shown.
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    // Counts the pixels that differ, with no tolerance: the two decodes must match exactly.
    int diversi = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            diversi += img.pixel(x, y) != atteso.pixel(x, y);
    EXPECT_EQ(diversi, 0);
}

TEST(Jpeg, ColourGreyAndAdobeCmykComeOutAsRgb)
{
    // Every image is a single colour, so any pixel inside it stands for the whole.
    const int w = 16, h = 8;
    std::vector<uchar> rgb, grigio, cmyk;
    for (int i = 0; i < w * h; ++i) {
        rgb.insert(rgb.end(), {200, 40, 30});
        grigio.push_back(100);
        // Red as Adobe programs store it: inverted channels (C 0, M 100%, Y 100%, K 0).
        cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    }
    QImage img = decodeJpeg(codifica(w, h, 3, JCS_RGB, rgb));
    ASSERT_EQ(img.size(), QSize(w, h));
    circaUguale(img.pixel(5, 5), QColor(200, 40, 30));
    img = decodeJpeg(codifica(w, h, 1, JCS_GRAYSCALE, grigio));
    ASSERT_EQ(img.size(), QSize(w, h));
    circaUguale(img.pixel(3, 3), QColor(100, 100, 100));
    // The stored samples 255, 0, 0, 255 must decode to red, as the inverted reading described
    // above gives.
    img = decodeJpeg(codifica(w, h, 4, JCS_CMYK, cmyk));
    ASSERT_EQ(img.size(), QSize(w, h));
    circaUguale(img.pixel(3, 3), QColor(255, 0, 0));
}

TEST(Jpeg, DamagedDataGiveNoPictureAndTheReason)
{
    const QByteArray buona = fotografia();
    ASSERT_FALSE(buona.isEmpty());
    // A picture of another kind is no JPEG, however readable.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&b, "png").write(QImage(8, 8, QImage::Format_RGB32)));
    }
    // Five inputs: empty data, plain text, the first 200 bytes of the good photograph, a 12-byte
    // header-only sequence, and a valid PNG; each must give a null picture and a non-empty reason.
    const QByteArray casi[] = {QByteArray(), QByteArray("non è un'immagine"), buona.left(200),
                               QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 12), png};
    for (const QByteArray &dati : casi) {
        QString errore;
        // The input's size is streamed with the failure because it tells the five cases apart.
        EXPECT_TRUE(decodeJpeg(dati, &errore).isNull()) << dati.size();
        EXPECT_FALSE(errore.isEmpty()) << dati.size();
    }
}

TEST(Jpeg, TheControlStretchesReportsClicksAndKeepsItsPictureOnABadLoad)
{
    moravista::JpegPicture foto;
    foto.resize(100, 60);
    ASSERT_TRUE(foto.loadFromData(fotografia()));
    // A failed load returns false and sets errorString, but the picture loaded before it stays, as
    // the size check below confirms.
    EXPECT_FALSE(foto.loadFromData(QByteArray("rotta")));
    EXPECT_FALSE(foto.errorString().isEmpty());
    EXPECT_EQ(foto.picture().size(), QSize(792, 540));
    // A file that does not exist fails the load in the same way.
    EXPECT_FALSE(foto.loadFromFile(QStringLiteral("/nessuna/foto.jpg")));

    foto.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&foto));
    // Stretched: the whole photograph in the control, its bottom-right corner included.
    const QImage vista = foto.grab().toImage();
    // The expected view: the picture scaled to the control's 100 x 60 with its aspect ratio
    // ignored; the bottom-right pixel proves the whole photograph is squeezed in.
    const QImage piccola = foto.picture().scaled(100, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    circaUguale(vista.pixel(99, 59), QColor(piccola.pixel(99, 59)));
    QSignalSpy clic(&foto, &moravista::JpegPicture::clicked);
    // The left click emits clicked and the right click does not, so the signal is counted once.
    QTest::mouseClick(&foto, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&foto, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clic.count(), 1);
}

} // namespace
