#pragma once

#include <QString>

// What the registration data module needs of the viewer's main window: the texts it
// writes after every move, the tabs it shows or hides, the page-change handler it calls
// at the end, and the operating desk the reversal books on. The real window implements
// it; tests and the command line implement it without a window.
class RilevoView {
public:
    virtual ~RilevoView() = default;

    enum class Text { edEntrate, edUscite, edTotale, TotColonne, edSQColonne, stTotale, edCassa, edRag, edDistinta };
    enum class Page { Colonne, Titoli, Assegni };

    virtual void setText(Text which, const QString &text) = 0;
    virtual QString text(Text which) const = 0;
    virtual void setPageVisible(Page page, bool visible) = 0;
    virtual void PaginaChange() = 0;
    // The operating cash desk, read from the agency header when the window was created.
    virtual int NumeroCassa() const = 0;
};
