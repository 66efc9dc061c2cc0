/*
 * Checks the About window's layout, colours, position, modal behaviour and ways of closing. Tests
 * of plain layout read the form without showing it, while those that depend on drawing show it
 * first. Whatever needs the modal event loop goes through showAbout, which queues an action, runs
 * exec and reports how the showing ended. The tables of cases feed the parametrised tests, one
 * test for each row, and every test builds its own form.
 */
#include "Uabout.h"
#include "click_through_window.h"
#include "picture_test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int kClientWidth = 315;
constexpr int kClientHeight = 215;
// Left edge of the value labels; the captions start at 12 and have to end before this column.
constexpr int kValueColumn = 108;
const QColor kNavy(0, 0, 128);

using Action = std::function<void(TAboutForm &form)>;

// The outcome of one modal showing. The result starts at -1, which is neither Rejected (0) nor
// Accepted (1), so a value that was never set cannot pass for a real one.
struct Showing
{
    // True only if the form was already hidden when the action returned; the closing that
    // showAbout does itself does not count.
    bool closedByAction = false;
    int result = -1;
};

// Shows the window modally and runs the action from inside its event loop. A window the action
// leaves open is closed afterwards, so that the modal display ends.
Showing showAbout(TAboutForm &form, const Action &action)
{
    Showing showing;
    // Queued before exec is called, since exec blocks: the timer fires inside its event loop,
    // while the locals captured by reference are still alive.
    QTimer::singleShot(0, [&] {
        // Without this check the action could run on a form that is not modal. Closing the form
        // lets exec return, so the test fails instead of hanging.
        if (QApplication::activeModalWidget() != &form) {
            ADD_FAILURE() << "the About window is not the modal window";
            form.close();
            return;
        }
        // Actions that press keys on the focus widget need the form to be active, as there is no
        // focus widget before that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        action(form);
        // Read before the form is closed below, or each action would seem to have closed it.
        showing.closedByAction = !form.isVisible();
        if (form.isVisible())
            form.close();
    });
    showing.result = form.exec();
    return showing;
}

QPushButton *exitButton(const TAboutForm &form)
{
    return form.findChild<QPushButton *>(QStringLiteral("Exit_Button"));
}

QScreen *screenOf(const QWidget &widget)
{
    return widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
}

// Where a window of this outer size stands when centred on its screen: half the free space on
// each side, in whole pixels.
QPoint centredOn(const QScreen &screen, QSize outer)
{
    // Uses the whole screen, not the part that panels leave free. On a 1024x768 screen a 315x215
    // window stands at (354, 276), as 709 / 2 and 553 / 2 are cut to whole numbers. A window
    // larger than the screen is expected at its top left corner.
    const QRect area = screen.geometry();
    return area.topLeft()
        + QPoint(qMax(0, (area.width() - outer.width()) / 2),
            qMax(0, (area.height() - outer.height()) / 2));
}

TEST(AboutWindow, HoldsItsControlsInDeclarationOrder)
{
    TAboutForm form;
    QStringList names;
    // children() lists the direct children in the order they were created, as long as none is
    // raised or lowered. Children that are not widgets are passed over.
    for (QObject *child : form.children()) {
        if (child->isWidgetType())
            names << child->objectName();
    }
    const QStringList expected = {"Exit_Button", "Label1", "Version_Label", "Label2", "Label3",
        "Bevel2", "Label4", "Label5", "Label7", "Label8", "Label9"};
    EXPECT_EQ(names, expected);
}

TEST(AboutWindow, IsAFixedWindowWithOnlyACloseButton)
{
    TAboutForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(form.size(), QSize(kClientWidth, kClientHeight));
    // A form whose size is fixed ignores this request, so the same size must be read back.
    form.resize(400, 300);
    EXPECT_EQ(form.size(), QSize(kClientWidth, kClientHeight));

    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

TEST(AboutWindow, HasTheOkButtonInCyrillicBelowTheFrame)
{
    TAboutForm form;
    QPushButton *button = exitButton(form);
    ASSERT_NE(button, nullptr);
    // Cyrillic capital O (U+041E) and KA (U+041A), not the Latin "OK".
    EXPECT_EQ(button->text(), QString::fromUtf16(u"\u041E\u041A"));
    EXPECT_EQ(button->geometry(), QRect(120, 184, 75, 25));

    auto *bevel = form.findChild<QFrame *>(QStringLiteral("Bevel2"));
    ASSERT_NE(bevel, nullptr);
    EXPECT_EQ(bevel->geometry(), QRect(4, 1, 309, 172));
    EXPECT_EQ(bevel->frameShape(), QFrame::Panel);
    EXPECT_EQ(bevel->frameShadow(), QFrame::Sunken);
    // bottom() is the last row inside the rectangle, here 1 + 172 - 1 = 172, above the button's
    // top at 184.
    EXPECT_LT(bevel->geometry().bottom(), button->y());

    // The button is the one control that can take the focus.
    for (QWidget *child : form.findChildren<QWidget *>()) {
        if (child != button) {
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
        }
    }
}

// What one label must look like, with its position in pixels of the client area.
struct LabelCase
{
    const char *name;
    const char *text;
    int left; // -1: centred in the client area
    int top;
    int pixelSize;
    bool title; // bold and navy
};

const LabelCase kLabelCases[] = {
    {"Label1", "Таливо", -1, 4, 13, true},
    {"Label9", "Tallivo", -1, 24, 19, true},
    {"Version_Label", "Версия", 12, 72, 11, false},
    {"Label2", "v.1.0b", kValueColumn, 72, 11, false},
    {"Label7", "Год выпуска:", 12, 92, 11, false},
    {"Label8", "2026", kValueColumn, 92, 11, false},
    {"Label3", "Правообладатель:", 12, 112, 11, false},
    {"Label5", "Разработчики Таливо", kValueColumn, 112, 11, false},
    {"Label4", "Сайт:", 12, 132, 11, false},
};

class AboutLabel : public testing::TestWithParam<LabelCase>
{ };

TEST_P(AboutLabel, ShowsItsWholeTextInPlace)
{
    const LabelCase &c = GetParam();
    TAboutForm form;
    // Showing the form settles its style and fonts, so the sizes read below are those a user gets.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *label = form.findChild<QLabel *>(QString::fromLatin1(c.name));
    ASSERT_NE(label, nullptr);

    EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->y(), c.top);
    // Twice the label's middle is compared with the client width of 315. A label 101 wide fits
    // exactly at x = 107; one 100 wide is off by one at either 107 or 108.
    if (c.left < 0) {
        // Centred: as much room on the left as on the right, give or take the odd pixel.
        EXPECT_LE(std::abs(2 * label->x() + label->width() - kClientWidth), 1);
        EXPECT_TRUE(label->alignment().testFlag(Qt::AlignHCenter));
    } else {
        EXPECT_EQ(label->x(), c.left);
    }

    const QFont font = label->font();
    // This is the family the label asks for; the system may draw with another where that one is
    // not installed.
    EXPECT_EQ(font.families().value(0), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(font.bold(), c.title);
    // Works both ways: a title must be navy, and any other label must not be.
    EXPECT_EQ(label->palette().color(QPalette::WindowText) == kNavy, c.title);

    // Nothing cut: the text fits its label, the label stays inside the frame, and a caption ends
    // before the value column.
    const QFontMetrics metrics(font);
    EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
    EXPECT_GE(label->height(), metrics.height());
    auto *bevel = form.findChild<QFrame *>(QStringLiteral("Bevel2"));
    ASSERT_NE(bevel, nullptr);
    // Shrunk by a pixel on each side to keep labels off the frame's outer line: x from 5 to 311
    // and y from 2 to 171, edges included.
    EXPECT_TRUE(bevel->geometry().adjusted(1, 1, -1, -1).contains(label->geometry()))
        << "label at " << label->x() << "," << label->y() << " size " << label->width() << "x"
        << label->height();
    // Only captions start at 12. Their last pixel may be at 107 at most, since values begin at
    // 108.
    if (c.left == 12) {
        EXPECT_LE(label->geometry().right(), kValueColumn - 1)
            << "the caption is " << label->width() << " pixels wide";
    }
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AboutWindow, AboutLabel, testing::ValuesIn(kLabelCases),
    [](const auto &info) { return std::string(info.param.name); });

struct TitlePaletteCase
{
    const char *name;
    // A function rather than a palette, because the table is built before main creates the
    // QApplication; the palette is asked for when the test runs.
    std::function<QPalette()> palette;
    // The colour expected of the titles: navy, the palette's own link colour, or one that equals
    // neither the link nor the text colour.
    enum { Navy, Link, LinkTowardsText } colour;
};

// GoogleTest finds this by argument type when it prints a parameter; without it the output would
// be the raw bytes of the struct.
void PrintTo(const TitlePaletteCase &c, std::ostream *out)
{
    *out << c.name;
}

class AboutTitles : public testing::TestWithParam<TitlePaletteCase>
{ };

// Read back from the titles as they are drawn on the window colour.
TEST_P(AboutTitles, ReadOnTheWindowColour)
{
    const TitlePaletteCase &c = GetParam();
    const QPalette chosen = c.palette();
    // Installed before the form is built and, being declared first, restored only after the form
    // is gone.
    const ApplicationPalette palette(chosen);
    TAboutForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QColor window = form.palette().color(QPalette::Window);
    // If the form did not take the palette over, the comparisons below would say nothing about it.
    ASSERT_EQ(window, chosen.color(QPalette::Window));

    for (const char *name : {"Label1", "Label9"}) {
        auto *title = form.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(title, nullptr);
        const QColor colour = title->palette().color(QPalette::Active, QPalette::WindowText);
        // The colour must not change when the window loses the activation.
        EXPECT_EQ(title->palette().color(QPalette::Inactive, QPalette::WindowText), colour) << name;
        switch (c.colour) {
        case TitlePaletteCase::Navy:
            EXPECT_EQ(colour, kNavy) << name;
            break;
        case TitlePaletteCase::Link:
            EXPECT_EQ(colour, chosen.color(QPalette::Link)) << name;
            break;
        case TitlePaletteCase::LinkTowardsText:
            EXPECT_NE(colour, chosen.color(QPalette::Link)) << name;
            EXPECT_NE(colour, chosen.color(QPalette::WindowText)) << name;
            break;
        }
        // The palette only says what the label is meant to draw; the grabbed picture shows what it
        // did draw.
        const InkOnGround seen = inkOnGround(title->grab().toImage(), title->rect());
        EXPECT_EQ(seen.ground, window) << name;
        EXPECT_EQ(seen.ink, colour)
            << name << ": the stems are drawn in " << qPrintable(seen.ink.name());
        // 4.5:1 is the least contrast that accessibility guidelines ask for text of normal size.
        EXPECT_GE(contrastBetween(seen.ink, seen.ground), 4.5)
            << name << ": " << qPrintable(seen.ink.name()) << " on " << qPrintable(window.name());
    }
    // Nothing else changes: the other texts keep the palette's colour of text.
    auto *version = form.findChild<QLabel *>(QStringLiteral("Version_Label"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->palette().color(QPalette::WindowText), chosen.color(QPalette::WindowText));
}

// The dark palettes' link colours read at 6.0:1 and at 3.5:1 on their window colour.
const TitlePaletteCase kTitlePalettes[] = {
    {"Light", [] { return QApplication::palette(); }, TitlePaletteCase::Navy},
    {"DarkWithReadableLink", darkPalette, TitlePaletteCase::Link},
    {"DarkWithDimLink", darkPaletteWithDimLink, TitlePaletteCase::LinkTowardsText},
};

INSTANTIATE_TEST_SUITE_P(AboutWindow, AboutTitles, testing::ValuesIn(kTitlePalettes),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AboutWindow, NothingStandsBesideTheWebSiteCaption)
{
    TAboutForm form;
    auto *caption = form.findChild<QLabel *>(QStringLiteral("Label4"));
    ASSERT_NE(caption, nullptr);
    // A band across the whole client width at the caption's height, so a label at either side of
    // it is caught.
    const QRect line(0, caption->y(), kClientWidth, caption->height());
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (label != caption) {
            EXPECT_FALSE(label->geometry().intersects(line)) << label->objectName().toStdString();
        }
    }
}

TEST(AboutWindow, NoTwoLabelsOverlap)
{
    TAboutForm form;
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Starting after i takes each pair once and never compares a label with itself: nine
        // labels make 36 pairs.
        for (qsizetype j = i + 1; j < labels.size(); ++j) {
            EXPECT_FALSE(labels[i]->geometry().intersects(labels[j]->geometry()))
                << labels[i]->objectName().toStdString() << " and "
                << labels[j]->objectName().toStdString();
        }
    }
}

struct CloseCase
{
    const char *name;
    Action action;
    // Whether the action alone must close the window, compared with closedByAction.
    bool closes;
};

// QDialog by itself rejects on Escape, so the two Escape rows pass only if the form holds that
// back, whether the key comes to the focus widget or straight to the window.
const CloseCase kCloseCases[] = {
    {"EscapeLeavesItOpen", [](TAboutForm &) { pressOnFocus(Qt::Key_Escape); }, false},
    {"EscapeOnTheWindowLeavesItOpen",
        [](TAboutForm &form) { QTest::keyClick(&form, Qt::Key_Escape); }, false},
    {"ReturnCloses", [](TAboutForm &) { pressOnFocus(Qt::Key_Return); }, true},
    {"KeypadEnterCloses", [](TAboutForm &) { pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier); },
        true},
    {"SpaceCloses", [](TAboutForm &) { pressOnFocus(Qt::Key_Space); }, true},
    {"ClickCloses", [](TAboutForm &form) { QTest::mouseClick(exitButton(form), Qt::LeftButton); },
        true},
    // What the title bar's close button, the system menu's Close and Alt+F4 send.
    {"CloseRequestCloses", [](TAboutForm &form) { form.close(); }, true},
};

class AboutClose : public testing::TestWithParam<CloseCase>
{ };

TEST_P(AboutClose, EndsTheModalDisplayWithTheCancelResult)
{
    TAboutForm form;
    const Showing showing = showAbout(form, [](TAboutForm &shown) {
        // The rows that use pressOnFocus depend on this: their key has to reach the button.
        EXPECT_EQ(QApplication::focusWidget(), exitButton(shown));
        GetParam().action(shown);
    });
    EXPECT_EQ(showing.closedByAction, GetParam().closes);
    // Holds for the Escape rows too, where showAbout closes the window after the action has left
    // it open.
    EXPECT_EQ(showing.result, QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(AboutWindow, AboutClose, testing::ValuesIn(kCloseCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AboutWindow, IsCentredOnTheScreenNotOverItsOwner)
{
    QWidget owner;
    // The owner sits in the screen's corner, so a form centred over it would stand far from the
    // screen's centre.
    owner.setGeometry(0, 0, 282, 394);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    TAboutForm form(&owner);
    showAbout(form, [](TAboutForm &shown) {
        // Checked while the form is shown, and with the outer frame, since a title bar counts
        // towards the size that is centred.
        EXPECT_EQ(shown.frameGeometry().topLeft(),
            centredOn(*screenOf(shown), shown.frameGeometry().size()));
    });
}

TEST(AboutWindow, OwnerTakesNoInputWhileItIsShown)
{
    QWidget owner;
    auto *button = new QPushButton(QStringLiteral("Кнопка"), &owner);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QSignalSpy clicks(button, &QPushButton::clicked);

    TAboutForm form(&owner);
    showAbout(form, [&](TAboutForm &) { clickThroughWindow(button); });
    EXPECT_EQ(clicks.count(), 0);

    // The same click must arrive once the form has closed; otherwise the zero above could just
    // mean that the click never reaches the button.
    clickThroughWindow(button);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(AboutWindow, EachOpeningStartsAfresh)
{
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    // The first window is dragged away before it is closed and destroyed.
    auto first = std::make_unique<TAboutForm>(&owner);
    // A QPointer turns null when its object is destroyed, which shows that the reset below really
    // deletes the form.
    const QPointer<TAboutForm> firstAlive = first.get();
    showAbout(*first, [](TAboutForm &shown) {
        // Moves the form off centre, so a position carried over to the second form would show
        // there.
        shown.move(shown.pos() + QPoint(40, 30));
        QTest::mouseClick(exitButton(shown), Qt::LeftButton);
    });
    first.reset();
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_TRUE(owner.findChildren<TAboutForm *>().isEmpty());

    // The second stands centred again, with the focus on its button, and closes the same way.
    TAboutForm second(&owner);
    const Showing showing = showAbout(second, [](TAboutForm &shown) {
        EXPECT_EQ(shown.frameGeometry().topLeft(),
            centredOn(*screenOf(shown), shown.frameGeometry().size()));
        EXPECT_EQ(QApplication::focusWidget(), exitButton(shown));
        pressOnFocus(Qt::Key_Return);
    });
    // Without this, a Return that did nothing would go unnoticed, as showAbout would have closed
    // the form itself.
    EXPECT_TRUE(showing.closedByAction);
}

} // namespace
