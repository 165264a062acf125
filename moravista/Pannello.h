#pragma once

#include <QPoint>
#include <QWidget>

namespace moravista {

// A panel of the desktop's kind: a face in its colour, an outer and an inner bevel of a
// given width, and optionally a single sunken border. A bordered panel's children are
// placed in its client area, which the border surrounds (see cliente()).
class Pannello : public QWidget {
    Q_OBJECT
public:
    enum Smusso { Nessuno, Rialzato, Incassato };

    explicit Pannello(QWidget *parent = nullptr);

    void setSmussi(Smusso esterno, Smusso interno, int larghezza = 1);
    void setBordoSingolo(bool bordo);

    // Width of the sunken border around the client area (0 without border).
    int bordo() const { return m_bordoSingolo ? 2 : 0; }
    // A point of the client area in the panel's own coordinates.
    QPoint cliente(int x, int y) const { return QPoint(x + bordo(), y + bordo()); }
    // The rectangle that children aligned to an edge share: the client area less the
    // bevels.
    QRect areaAllineamento() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Smusso m_esterno = Rialzato;
    Smusso m_interno = Nessuno;
    int m_larghezza = 1;
    bool m_bordoSingolo = false;
};

} // namespace moravista
