#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A plain panel of the desk windows: filled with its colour, a raised outer bevel, an
// optional raised inner one and single black border, and a caption centred in its font.
class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    void setColor(const QColor &color);
    void setBevelInner(bool raised);
    void setSingleBorder(bool single);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    bool m_inner = false;
    bool m_single = false;
};
