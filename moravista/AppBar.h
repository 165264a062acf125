#pragma once

// The application bar component: a form docked along the top or bottom edge of the
// screen, across its whole width, that reserves its strip of the desktop, can be kept
// above the other windows, slides when it moves and keeps its settings as one binary
// record in the registry.

#include "platform/Registry.h"

#include <QByteArray>
#include <QFlags>
#include <QRect>
#include <QWidget>

#include <optional>

class QPropertyAnimation;
class QTimer;

namespace platform {
class DockWindow;
}

// Every setting of the bar, as the registry record keeps it.
struct TAppBarSettings {
    // The edges of the record; the bar docks at the top or the bottom only.
    enum TAppBarEdge : quint8 { abeLeft, abeTop, abeRight, abeBottom, abeUnknown, abeFloat };
    enum TAppBarFlag : quint8 {
        abfAllowLeft = 0x01,
        abfAllowTop = 0x02,
        abfAllowRight = 0x04,
        abfAllowBottom = 0x08,
        abfAllowFloat = 0x10,
    };
    enum TAppBarTaskEntry : quint8 { abtShow, abtHide, abtFloatDependent };

    static constexpr int kRecordSize = 84;

    TAppBarEdge abEdge = abeBottom;
    quint8 abFlags = abfAllowTop | abfAllowBottom;
    bool bAutoHide = false;
    bool bAlwaysOnTop = false;
    bool bSlideEffect = true;
    qint32 nTimerInterval = 300; // SlideTime, milliseconds
    qint32 szSizeInc[2] = {0, 0}; // horizontal, vertical resizing steps
    qint32 szDockSize[2] = {40, 40}; // vertical (side edges), horizontal (top, bottom)
    qint32 rcFloat[4] = {0, 0, 200, 40}; // floating rectangle: left, top, right, bottom
    qint32 nMinWidth = 0, nMinHeight = 0, nMaxWidth = 800, nMaxHeight = 600;
    qint32 szMinDockSize[2] = {0, 0}; // vertical, horizontal
    qint32 szMaxDockSize[2] = {400, 300};
    TAppBarTaskEntry abTaskEntry = abtShow;

    // The 84-byte record, little-endian: size, edge, flags, the three switches, padding,
    // seventeen 32-bit values from the slide time to the largest horizontal dock size,
    // the task entry, padding.
    QByteArray toRecord() const;
    // A record of exactly 84 bytes that says so in its first field; nothing otherwise.
    static std::optional<TAppBarSettings> fromRecord(const QByteArray &record);

    bool operator==(const TAppBarSettings &) const = default;
};

class TAppBar : public QWidget {
    Q_OBJECT
public:
    using TAppBarEdge = TAppBarSettings::TAppBarEdge;
    using TAppBarTaskEntry = TAppBarSettings::TAppBarTaskEntry;
    static constexpr TAppBarEdge abeTop = TAppBarSettings::abeTop;
    static constexpr TAppBarEdge abeBottom = TAppBarSettings::abeBottom;

    explicit TAppBar(QWidget *parent = nullptr);
    ~TAppBar() override;

    // The edge; setting it docks the bar there at once (sliding, when it is shown) and
    // applies the always-on-top order. Edges other than the allowed ones of top and
    // bottom are refused and leave the bar where it is.
    TAppBarEdge Edge() const { return m_abs.abEdge; }
    void setEdge(TAppBarEdge edge);
    // Whether the bar may dock at an edge: top or bottom, and among the allowed flags.
    bool edgeAllowed(TAppBarEdge edge) const;

    // The other settings take effect at the next UpdateBar().
    quint8 Flags() const { return m_abs.abFlags; }
    void setFlags(quint8 flags) { m_abs.abFlags = flags; }
    bool AlwaysOnTop() const { return m_abs.bAlwaysOnTop; }
    void setAlwaysOnTop(bool on) { m_abs.bAlwaysOnTop = on; }
    bool AutoHide() const { return m_abs.bAutoHide; }
    void setAutoHide(bool on) { m_abs.bAutoHide = on; }
    TAppBarTaskEntry TaskEntry() const { return m_abs.abTaskEntry; }
    void setTaskEntry(TAppBarTaskEntry entry) { m_abs.abTaskEntry = entry; }
    bool SlideEffect() const { return m_abs.bSlideEffect; }
    void setSlideEffect(bool on) { m_abs.bSlideEffect = on; }
    int SlideTime() const { return m_abs.nTimerInterval; }
    void setSlideTime(int ms) { m_abs.nTimerInterval = ms; }
    int HorzSizeInc() const { return m_abs.szSizeInc[0]; }
    void setHorzSizeInc(int v) { m_abs.szSizeInc[0] = v; }
    int VertSizeInc() const { return m_abs.szSizeInc[1]; }
    void setVertSizeInc(int v) { m_abs.szSizeInc[1] = v; }
    int HorzDockSize() const { return m_abs.szDockSize[1]; }
    void setHorzDockSize(int v) { m_abs.szDockSize[1] = v; }
    int VertDockSize() const { return m_abs.szDockSize[0]; }
    void setVertDockSize(int v) { m_abs.szDockSize[0] = v; }
    int MinHorzDockSize() const { return m_abs.szMinDockSize[1]; }
    void setMinHorzDockSize(int v) { m_abs.szMinDockSize[1] = v; }
    int MinVertDockSize() const { return m_abs.szMinDockSize[0]; }
    void setMinVertDockSize(int v) { m_abs.szMinDockSize[0] = v; }
    int MaxHorzDockSize() const { return m_abs.szMaxDockSize[1]; }
    void setMaxHorzDockSize(int v) { m_abs.szMaxDockSize[1] = v; }
    int MaxVertDockSize() const { return m_abs.szMaxDockSize[0]; }
    void setMaxVertDockSize(int v) { m_abs.szMaxDockSize[0] = v; }
    int FloatLeft() const { return m_abs.rcFloat[0]; }
    void setFloatLeft(int v) { m_abs.rcFloat[0] = v; }
    int FloatTop() const { return m_abs.rcFloat[1]; }
    void setFloatTop(int v) { m_abs.rcFloat[1] = v; }
    int FloatRight() const { return m_abs.rcFloat[2]; }
    void setFloatRight(int v) { m_abs.rcFloat[2] = v; }
    int FloatBottom() const { return m_abs.rcFloat[3]; }
    void setFloatBottom(int v) { m_abs.rcFloat[3] = v; }
    int MinWidth() const { return m_abs.nMinWidth; }
    void setMinWidth(int v) { m_abs.nMinWidth = v; }
    int MinHeight() const { return m_abs.nMinHeight; }
    void setMinHeight(int v) { m_abs.nMinHeight = v; }
    int MaxWidth() const { return m_abs.nMaxWidth; }
    void setMaxWidth(int v) { m_abs.nMaxWidth = v; }
    int MaxHeight() const { return m_abs.nMaxHeight; }
    void setMaxHeight(int v) { m_abs.nMaxHeight = v; }

    const TAppBarSettings &settings() const { return m_abs; }

    // Where the record lives: the root and the key, whose default value holds it.
    platform::Registry::Root RootKey() const { return m_rootKey; }
    void setRootKey(platform::Registry::Root root) { m_rootKey = root; }
    QString KeyName() const { return m_keyName; }
    void setKeyName(const QString &key) { m_keyName = key; }

    // Loads the record: true only when exactly 84 bytes were read; the key is not
    // created. A record naming an edge the bar may not take docks it at an allowed one.
    bool LoadSettings();
    // Saves the record, creating the key when it is missing; raises RegistryError when
    // the registry cannot be written.
    void SaveSettings();
    // Docks the bar again with the settings now in force: place, reserved strip,
    // always-on-top order, task entry.
    void UpdateBar();

    // The bar's place at its edge, shown in full.
    QRect dockedRect() const;
    // The height the bar takes at the top or bottom, within its limits.
    int dockedHeight() const;
    bool isSliding() const;
    // An auto-hidden bar out of view, its last pixels left at the edge.
    bool isHiddenAway() const { return m_nascosta; }

    platform::DockWindow *dockWindow() const { return m_dock; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;

private:
    QRect screenRect() const;
    QRect hiddenRect() const;
    void moveTo(const QRect &target, bool slide = true);
    bool onInnerEdge(const QPoint &pos) const;
    void checkAutoHide();

    TAppBarSettings m_abs;
    platform::Registry::Root m_rootKey = platform::Registry::Root::LocalMachine;
    QString m_keyName;
    platform::DockWindow *m_dock = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    QTimer *m_autoHide = nullptr;
    bool m_nascosta = false;
    enum class Trascina { No, Bordo, Misura } m_trascina = Trascina::No;
};
