#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace moravista {

// Decodes a JPEG picture through Qt's image reader. A damaged or unsupported picture, or
// one too large to hold, gives a null image and the reason in `error`.
QImage decodeJpeg(const QByteArray &data, QString *error = nullptr);

// A picture control for JPEG photographs: decodes them through Qt and paints them,
// stretched to the control or at its top-left corner. It reports clicks and the
// pointer's moves (in its own coordinates) to its owner.
class JpegPicture : public QWidget {
    Q_OBJECT
public:
    explicit JpegPicture(QWidget *parent = nullptr);

    // From a file or a resource (":/..."); false, with the picture unchanged, when the
    // file cannot be read or decoded (errorString() says why).
    bool loadFromFile(const QString &path);
    bool loadFromData(const QByteArray &data);
    QString errorString() const { return m_error; }

    QImage picture() const { return m_picture; }

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);

Q_SIGNALS:
    void clicked();
    void mouseMoved(const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void rescale();

    QImage m_picture;
    QPixmap m_scaled;
    QString m_error;
    bool m_stretch = true;
    bool m_pressed = false;
};

} // namespace moravista
