#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// The suite's push button: paints its face itself in a colour and a style, carries an
// optional picture (glyph) and a caption, lights up while the mouse is over it and plays
// an optional sound on hover and on click.
//
// ColorButtonBase holds the whole behaviour; TColor95Button and TVelColorBtn are the two
// classes the windows use.
class ColorButtonBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QImage Glyph READ Glyph WRITE setGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(TButtonLayout Layout READ Layout WRITE setLayout)
    Q_PROPERTY(int Margin READ Margin WRITE setMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE setSpacing)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(TClr95ButtonStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(TButtonOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(QString SoundClick READ SoundClick WRITE setSoundClick)
    Q_PROPERTY(QString SoundMouseOver READ SoundMouseOver WRITE setSoundMouseOver)
    Q_PROPERTY(int MnemonicIndex READ MnemonicIndex WRITE setMnemonicIndex)

public:
    // The face styles the suite's windows use.
    enum TClr95ButtonStyle { bsNew, bsGradient };
    Q_ENUM(TClr95ButtonStyle)
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(TButtonLayout)
    enum TButtonOption {
        boShowMouseFocus = 0x1,      // light up while the mouse is over the button
        boDitherPattern = 0x2,       // dither a latched button (no window latches one)
        boAutoBlackWhiteText = 0x4,  // black caption on a light face, white otherwise
    };
    Q_DECLARE_FLAGS(TButtonOptions, TButtonOption)
    Q_FLAG(TButtonOptions)

    // The visual state; `Down` is the latched state of a grouped button, which no window
    // of the suite uses.
    enum class ButtonState { Up, Disabled, Pressed, Down };

    explicit ColorButtonBase(QWidget *parent = nullptr);
    ~ColorButtonBase() override;

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QImage Glyph() const { return m_glyph; }
    void setGlyph(const QImage &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int n);
    TButtonLayout Layout() const { return m_layout; }
    void setLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    void setMargin(int margin);
    int Spacing() const { return m_spacing; }
    void setSpacing(int spacing);
    QColor Color() const { return m_color; }
    void setColor(const QColor &color);
    TClr95ButtonStyle Style() const { return m_style; }
    void setStyle(TClr95ButtonStyle style);
    TButtonOptions Options() const { return m_options; }
    void setOptions(TButtonOptions options);
    QString SoundClick() const { return m_soundClick; }
    void setSoundClick(const QString &name);
    QString SoundMouseOver() const { return m_soundMouseOver; }
    void setSoundMouseOver(const QString &name);
    // A letter of the caption that selects the button among its neighbours, given apart
    // from the caption's own accelerator: its position in the caption, -1 for none. The
    // caption keeps its text; the letter is underlined only while the window is worked
    // from the keyboard (keyboard cues), and the owner acts on it.
    int MnemonicIndex() const { return m_mnemonicIndex; }
    void setMnemonicIndex(int index);
    // That letter, or the caption's accelerator letter; null without either.
    QChar mnemonicLetter() const;
    // The caption as read aloud: without the accelerator marks.
    QString plainCaption() const;

    ButtonState state() const { return m_state; }
    bool isHovered() const { return m_hover; }
    // The button has the focus and shows it: the focus came from the keyboard.
    bool showsFocus() const;
    // Whether the click being raised came from the keyboard (its accelerator, Space or
    // Enter on the focused button, or assistive technology), not from the mouse. An owner
    // that opens something on the click gives that the focus in the same way.
    bool keyboardClick() const { return m_keyboardClick; }

    // Keyboard cues of a window: on while the user works it from the keyboard (the focus
    // moved by a key), off after a click of the mouse. A focused button shows its focus
    // with the face it has under the mouse, and letters given apart from the captions
    // are underlined, only while they are on.
    static void setKeyboardCues(QWidget *window, bool on);
    static bool keyboardCues(const QWidget *w);

    QSize sizeHint() const override { return QSize(25, 25); }

    // Colour arithmetic of the faces: n added to (or taken from) each channel, clamped.
    static QColor shifted(const QColor &c, int n);
    // Grey value (20 R + 50 G + 30 B) / 100, to the nearest whole number.
    static int greyValue(const QColor &c);
    static bool isLight(const QColor &c) { return greyValue(c) >= 128; }

public Q_SLOTS:
    // Plays the click sound and raises clicked(), as a completed click does.
    void click();
    // The same, for a click of the keyboard (see keyboardClick()).
    void keyboardClickNow();

Q_SIGNALS:
    // Raised by a completed click or by the accelerator (the windows' OnClick).
    void clicked();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

    // What the mouse entering and leaving does to the glyph (nothing here).
    virtual void mouseEnteredGlyph() {}
    virtual void mouseLeftGlyph() {}
    // A windowed button paints its whole rectangle; a graphic one leaves what its face
    // does not cover to its parent.
    virtual bool paintsWholeRect() const { return false; }

private:
    void paintFace(class QPainter &p, bool pressedLook);
    void paintGlyph(QPainter &p, const QPoint &at, bool pressedLook);
    void paintCaption(QPainter &p, const QRect &r);
    // The button's font, made smaller when the caption would not fit in `room` pixels.
    QFont fittedFont(const QString &caption, int room) const;
    QSize glyphSize() const;
    QSize captionSize() const;

    QString m_caption;
    QImage m_glyph;
    int m_numGlyphs = 1;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    QColor m_color;
    TClr95ButtonStyle m_style = bsNew;
    TButtonOptions m_options = TButtonOptions(boShowMouseFocus | boDitherPattern | boAutoBlackWhiteText);
    QString m_soundClick;
    QString m_soundMouseOver;

    ButtonState m_state = ButtonState::Up;
    bool m_hover = false;
    bool m_tracking = false;
    bool m_keyboardClick = false;
    int m_shortcutId = 0;
    int m_mnemonicIndex = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ColorButtonBase::TButtonOptions)

// The colour button as a graphic control: it takes no keyboard focus unless its window
// gives it a focus policy (the window menu's entries), and then Space or Enter clicks it.
class TColor95Button : public ColorButtonBase {
    Q_OBJECT
public:
    explicit TColor95Button(QWidget *parent = nullptr);
};
