/*
 * Drives TVelBlinkLabel by hand through tick() and through its own timer, and checks visibility,
 * text and font colour in each blink mode across Start and Stop. TransitWindow builds a label that
 * stays hidden when idle and blinks every 500 ms, on a shown form. Other tests build bare labels,
 * parented to a shown form wherever visibility is checked, because a child reports isVisible()
 * true only while its parent is shown. Each test calls Start before tick, then checks what Stop
 * leaves behind: visibility by VisibleOnStop, the text turned back and the colour saved at the
 * last Start.
 */
#include "VelBlinkLabel.h"

#include <QEvent>
#include <QMetaEnum>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The transit window's label: hidden while no run works, every 500 ms while one does.
struct TransitWindow {
    QWidget form;
    // Owned by form through the parent argument, so it goes with the window and needs no delete.
    TVelBlinkLabel *blink;
    TransitWindow()
    {
        form.resize(800, 553);
        blink = new TVelBlinkLabel(QStringLiteral("ATTENDERE......ELABORAZIONE IN CORSO......"), &form);
        blink->setGeometry(100, 300, 600, 24);
        blink->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(16);
        f.setBold(true);
        blink->setFont(f);
        blink->setFontColor(Qt::black);
        // Inactive with VisibleOnStop off: the first test expects the label hidden as soon as the
        // form is shown.
        blink->setActive(false);
        blink->setBlinkMode(TVelBlinkLabel::bmBlink);
        blink->setVisibleOnStop(false);
        blink->setInterval(500);
        // Shown last; without a shown form no child reports isVisible() true, so no phase could be
        // observed.
        form.show();
    }
};

TEST(BlinkLabel, TransitLabelIsHiddenBeforeBlinksDuringAndIsHiddenAfterARun)
{
    TransitWindow w;
    EXPECT_FALSE(w.blink->isVisible());
    EXPECT_EQ(w.blink->Interval(), 500);

    w.blink->Start();
    EXPECT_TRUE(w.blink->Active());
    QList<bool> seen;
    // tick() is called directly rather than waited for, so the phases are exact: the first tick
    // shows the hidden label and each later tick flips it.
    for (int i = 0; i < 4; ++i) {
        w.blink->tick();
        seen << w.blink->isVisible();
    }
    EXPECT_EQ(seen, (QList<bool>{true, false, true, false}));
    // A fifth tick leaves the label shown, so the Stop below meets the shown phase.
    w.blink->tick();
    EXPECT_TRUE(w.blink->isVisible());

    w.blink->Stop(); // stopped while shown
    EXPECT_FALSE(w.blink->Active());
    // VisibleOnStop is off, so Stop hides even a shown label; bmBlink never touched the colour.
    EXPECT_FALSE(w.blink->isVisible());
    EXPECT_EQ(w.blink->fontColor(), QColor(Qt::black));
}

TEST(BlinkLabel, TheTimerTogglesTheLabelWhileActiveOnly)
{
    TransitWindow w;
    int changes = 0;
    // Counts Show and Hide events reaching the label; returning false lets every event go on to
    // the label.
    struct Counter : QObject {
        int *n;
        explicit Counter(int *n) : n(n) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
                ++*n;
            return false;
        }
    } counter(&changes);
    w.blink->installEventFilter(&counter);
    // 20 ms lets the real timer make three toggles well inside QTRY's 10 s limit, which keeps
    // processing events while it polls.
    w.blink->setInterval(20);
    w.blink->Start();
    QTRY_VERIFY_WITH_TIMEOUT(changes >= 3, 10000);
    w.blink->Stop();
    const int atStop = changes;
    QTest::qWait(200);
    // 200 ms is about ten intervals; no further Show or Hide proves the timer stopped with Stop.
    EXPECT_EQ(changes, atStop);
}

TEST(BlinkLabel, StoppedInTheHiddenPhaseWithVisibleOnStopIsShownAgain)
{
    QWidget form;
    TVelBlinkLabel label(QStringLiteral("Attendere"), &form);
    form.show();
    EXPECT_TRUE(label.isVisible()); // VisibleOnStop is true by default
    label.Start();
    // One tick from the shown phase hides the label.
    label.tick();
    EXPECT_FALSE(label.isVisible());
    label.Stop();
    // Stopped while hidden, VisibleOnStop (left at its default) brings it back.
    EXPECT_TRUE(label.isVisible());
}

TEST(BlinkLabel, VisibleOnStopTakesEffectAtTheNextStopOnceStarted)
{
    QWidget form;
    TVelBlinkLabel label(QStringLiteral("Attendere"), &form);
    form.show();
    label.Start();
    // Changed mid-run: the label stays as it is now, and the next Stop obeys the new value.
    label.setVisibleOnStop(false);
    EXPECT_TRUE(label.isVisible());
    label.Stop();
    EXPECT_FALSE(label.isVisible());
    label.setVisibleOnStop(true);
    // Setting it while stopped changes nothing at once; only the following Start and Stop apply
    // it.
    EXPECT_FALSE(label.isVisible());
    label.Start();
    label.Stop();
    EXPECT_TRUE(label.isVisible());
}

TEST(BlinkLabel, BannerMovesTheFirstCharacterToTheEnd)
{
    TVelBlinkLabel label(QStringLiteral("ABC"));
    label.setBlinkMode(TVelBlinkLabel::bmBanner);
    label.Start();
    // One tick turns ABC into BCA; three ticks, the text's length, bring it back to ABC.
    label.tick();
    EXPECT_EQ(label.text(), QStringLiteral("BCA"));
    label.tick();
    label.tick();
    EXPECT_EQ(label.text(), QStringLiteral("ABC"));
    label.Stop();
    EXPECT_EQ(label.text(), QStringLiteral("ABC"));
}

TEST(BlinkLabel, RandomColourComesFromTheTableAndTheStartColourComesBack)
{
    QWidget form;
    TVelBlinkLabel label(QStringLiteral("Attendere"), &form);
    form.show();
    label.setFontColor(QColor(1, 2, 3)); // in no table
    label.setBlinkMode(TVelBlinkLabel::bmRandomColor);
    label.Start();
    for (int i = 0; i < 5; ++i) {
        label.tick();
        // In this mode each tick picks from randomColors() and never hides the label.
        EXPECT_TRUE(TVelBlinkLabel::randomColors().contains(label.fontColor()));
        EXPECT_TRUE(label.isVisible());
    }
    label.Stop();
    EXPECT_EQ(label.fontColor(), QColor(1, 2, 3));
}

TEST(BlinkLabel, RestartingSavesTheColourOfTheMoment)
{
    TVelBlinkLabel label(QStringLiteral("Attendere"));
    label.setFontColor(QColor(1, 2, 3));
    label.setBlinkMode(TVelBlinkLabel::bmRandomColor);
    label.Start();
    label.tick();
    const QColor now = label.fontColor();
    label.Start(); // already active: saves again
    label.tick();
    label.Stop();
    // Stop gives back the colour saved by the second Start, not the (1,2,3) set before the first.
    EXPECT_EQ(label.fontColor(), now);
}

TEST(BlinkLabel, ALabelNeverStartedKeepsItsColourAtStop)
{
    TVelBlinkLabel label(QStringLiteral("Attendere"));
    label.setFontColor(QColor(200, 0, 0));
    label.Stop();
    // Stop without Start leaves the colour as set, since nothing was saved.
    EXPECT_EQ(label.fontColor(), QColor(200, 0, 0));
}

// What one tick must do in a mode: toggles hides the label, moves turns ABC into BCA, colours
// changes the font colour away from (1,2,3).
struct ModeCase {
    TVelBlinkLabel::TBlinkMode mode;
    bool toggles, moves, colours;
};

// Prints the enum key through QMetaEnum so each case is named by its mode; this needs TBlinkMode
// registered with Qt's meta-object system.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << QMetaEnum::fromType<TVelBlinkLabel::TBlinkMode>().valueToKey(c.mode);
}

class BlinkLabelModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BlinkLabelModes, OneTickDoesWhatTheModeSays)
{
    const auto &c = GetParam();
    QWidget form;
    TVelBlinkLabel label(QStringLiteral("ABC"), &form);
    form.show();
    label.setFontColor(QColor(1, 2, 3));
    label.setBlinkMode(c.mode);
    label.Start();
    label.tick();
    EXPECT_EQ(label.isVisible(), !c.toggles);
    EXPECT_EQ(label.text(), c.moves ? QStringLiteral("BCA") : QStringLiteral("ABC"));
    EXPECT_EQ(label.fontColor() != QColor(1, 2, 3), c.colours);
}

// Each combined mode is expected to do exactly the union of its single modes, and bmAll all three.
INSTANTIATE_TEST_SUITE_P(Modes, BlinkLabelModes, ::testing::Values(
    ModeCase{TVelBlinkLabel::bmBlink, true, false, false},
    ModeCase{TVelBlinkLabel::bmBanner, false, true, false},
    ModeCase{TVelBlinkLabel::bmRandomColor, false, false, true},
    ModeCase{TVelBlinkLabel::bmBlinkBanner, true, true, false},
    ModeCase{TVelBlinkLabel::bmBlinkColor, true, false, true},
    ModeCase{TVelBlinkLabel::bmBannerColor, false, true, true},
    ModeCase{TVelBlinkLabel::bmAll, true, true, true}));

TEST(BlinkLabel, RandomColourTable)
{
    const auto &t = TVelBlinkLabel::randomColors();
    ASSERT_EQ(t.size(), 16);
    EXPECT_EQ(t.at(0), QColor(Qt::black));
    EXPECT_EQ(t.at(2), QColor(0, 0, 128));
    EXPECT_EQ(t.at(9), QColor(192, 192, 192));
    EXPECT_EQ(t.at(10), QColor(0, 128, 128));
    EXPECT_EQ(t.at(12), QColor(192, 192, 192));
    // Entries 9 and 12 hold the same grey, so the table has a repeat.
    EXPECT_EQ(t.at(15), QColor(128, 128, 128));
    EXPECT_FALSE(t.contains(QColor(0, 255, 0))); // no lime
}

} // namespace
