#pragma once

#include "DateEdit.h"

// The suite's date entry field: silver while idle, `FocusedColor` while it has the focus,
// and on leaving it completes a partly typed date the way the desk does (ControllaData:
// "1503" is the 15th of March of this year), before the host's exit event sees it.
class TVelDateEdit : public TDateEdit {
    Q_OBJECT
    Q_PROPERTY(QColor FocusedColor READ FocusedColor WRITE setFocusedColor)
    Q_PROPERTY(bool CompletamentoData READ CompletamentoData WRITE setCompletamentoData)

public:
    explicit TVelDateEdit(QWidget *parent = nullptr);

    QColor FocusedColor() const { return m_focusedColor; }
    // Black is refused (the text would vanish); the new colour shows at the next entry.
    void setFocusedColor(const QColor &c);
    bool CompletamentoData() const { return m_completamento; }
    void setCompletamentoData(bool on) { m_completamento = on; }

    // What leaving the field does to its text, with the focus staying: the typed date
    // completed ("Data non valida" and today's date, and false, when it gives none).
    bool Completa() override;

protected:
    void doEnter() override;
    bool doExit() override;

private:
    QColor m_focusedColor;
    bool m_completamento = true;
    QColor m_savedColor;
};
