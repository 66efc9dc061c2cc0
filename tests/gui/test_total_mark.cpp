#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "picture_test_support.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const QString kOutdated = QStringLiteral("Итог устарел: нажмите «Калькуляция»");
const QString kMarker = QStringLiteral("устарел");
constexpr double kLegible = 4.5;

// The word that stands in the box beside an out-of-date figure, if it was ever made.
QLabel *markerOf(const QLineEdit *box)
{
    return box->findChild<QLabel *>();
}

// The presses of Calculate, shared by the fixture that shows the window at once and the one that
// sets a palette first.
class TotalWindow : public MainWindowTest
{
public:
    void calculate() { QTest::mouseClick(button("Calculate"), Qt::LeftButton); }

    // A press that must succeed: no exception display opens.
    void calculateWithoutError()
    {
        ModalAnswerer noDialog;
        calculate();
    }
};

class TotalMark : public TotalWindow
{
protected:
    void SetUp() override
    {
        TotalWindow::SetUp();
        createWindow();
        showWindow();
    }

public:
    void deleteRow(int row)
    {
        selectRow(row);
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
    }

    // The mark as the user meets it: the box's tint with the figure in the colour of text, the
    // word beside the figure, the tool tip, what a screen reader reads.
    void expectMark(bool marked, const char *when)
    {
        const QPalette inherited = m_form->palette();
        const QPalette shown = total()->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(shown.color(group, QPalette::Text), inherited.color(group, QPalette::Text))
                << when;
            EXPECT_EQ(shown.color(group, QPalette::Base) != inherited.color(group, QPalette::Base),
                marked)
                << when;
        }
        const QLabel *marker = markerOf(total());
        EXPECT_EQ(marker && marker->isVisible(), marked) << when;
        if (marked && marker) {
            EXPECT_EQ(marker->text(), kMarker) << when;
        }
        EXPECT_EQ(total()->toolTip(), marked ? kOutdated : QString()) << when;
        EXPECT_EQ(total()->accessibleDescription(), marked ? kOutdated : QString()) << when;
    }
};

TEST_F(TotalMark, NoTotalYetMeansNoMark)
{
    expectMark(false, "at start");
    // Changes before the first total leave the "0" unmarked.
    typeCount(1, QStringLiteral("3"));
    deleteRow(3);
    clickCurrency(1);
    expectMark(false, "after changes before any total");
    EXPECT_EQ(total()->text(), QStringLiteral("0"));
}

struct ChangeCase
{
    const char *name;
    std::function<void(TotalMark &)> change;
    // What the next press shows, from 5000 × 2 and whatever the change made of the list.
    const char *recalculated;
};

void PrintTo(const ChangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class Changes : public TotalMark, public testing::WithParamInterface<ChangeCase>
{ };

TEST_P(Changes, MarkTheShownTotalUntilTheNextCalculation)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    ASSERT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(false, "after the first total");

    GetParam().change(*this);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00")) << "the old total is kept as it was";
    expectMark(true, "after the change");

    calculateWithoutError();
    EXPECT_EQ(total()->text(), QString::fromUtf8(GetParam().recalculated));
    expectMark(false, "after the next calculation");
}

const ChangeCase kChanges[] = {
    {"CountTyped", [](TotalMark &t) { t.typeCount(2, QStringLiteral("3")); }, "13000,00"},
    {"CountTypedOnTheSameRow", [](TotalMark &t) { t.typeCount(1, QStringLiteral("3")); },
        "15000,00"},
    {"RowAdded", [](TotalMark &t) { t.addDenomination(QStringLiteral("200")); }, "10000,00"},
    {"RowDeleted", [](TotalMark &t) { t.deleteRow(1); }, "0,00"},
    // ue.dms: 100 and 20, every count 0.
    {"CurrencySwitched", [](TotalMark &t) { t.clickCurrency(1); }, "0,00"},
};

INSTANTIATE_TEST_SUITE_P(Window, Changes, testing::ValuesIn(kChanges),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TotalMark, FailedCalculationKeepsTheOldTotalMarked)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    addDenomination(QStringLiteral("abc"));
    expectMark(true, "after adding a row that cannot convert");
    {
        ModalAnswerer answers;
        answers.addMessageBox();
        calculate();
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.boxes().at(0).text,
            QStringLiteral("'abc' is not a valid floating point value."));
    }
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(true, "after the failed calculation");

    deleteRow(4);
    calculateWithoutError();
    EXPECT_EQ(total()->text(), QStringLiteral("10000,00"));
    expectMark(false, "after the calculation that succeeded");
}

TEST_F(TotalMark, SelectingARowIsNoChange)
{
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    selectRow(3);
    selectRow(2);
    expectMark(false, "after moving between rows");
}

struct PaletteCase
{
    const char *name;
    std::function<QPalette()> palette;
};

void PrintTo(const PaletteCase &c, std::ostream *out)
{
    *out << c.name;
}

// Not a TotalMark: the palette has to be set before the window is first shown.
class MarkRendering : public TotalWindow, public testing::WithParamInterface<PaletteCase>
{ };

// Read back from the box as it is drawn: the figure on its ground, and the word at the right end.
TEST_P(MarkRendering, KeepsTheFigureLegibleAndShowsAWordBesideIt)
{
    const ApplicationPalette palette(GetParam().palette());
    createWindow();
    showWindow();
    typeCount(1, QStringLiteral("2"));
    calculateWithoutError();
    ASSERT_EQ(total()->text(), QStringLiteral("10000,00"));
    const QImage fresh = total()->grab().toImage();

    addDenomination(QStringLiteral("200"));
    ASSERT_FALSE(HasFatalFailure());
    QLabel *marker = markerOf(total());
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->isVisible());
    const QImage outdated = total()->grab().toImage();

    // Inside the frame: the figure stands left of the word, the word at the right end.
    const QRect inside = total()->rect().adjusted(3, 3, -3, -3);
    const QRect figureArea = inside.intersected(QRect(0, 0, marker->x(), total()->height()));
    const QRect markerArea = inside.intersected(marker->geometry());
    ASSERT_FALSE(figureArea.isEmpty());
    ASSERT_FALSE(markerArea.isEmpty());

    const InkOnGround freshFigure = inkOnGround(fresh, figureArea);
    const InkOnGround figure = inkOnGround(outdated, figureArea);
    const InkOnGround word = inkOnGround(outdated, markerArea);
    const double freshContrast = contrastBetween(freshFigure.ink, freshFigure.ground);
    const double figureContrast = contrastBetween(figure.ink, figure.ground);
    const double wordContrast = contrastBetween(word.ink, word.ground);
    std::printf("%s: fresh %s on %s %.1f:1; out of date %s on %s %.1f:1, word %.1f:1\n",
        GetParam().name, qPrintable(freshFigure.ink.name()), qPrintable(freshFigure.ground.name()),
        freshContrast, qPrintable(figure.ink.name()), qPrintable(figure.ground.name()),
        figureContrast, wordContrast);

    EXPECT_GE(freshContrast, kLegible) << "the reading of the rendering is no measure";
    EXPECT_NE(figure.ground, freshFigure.ground) << "the box is not tinted";
    EXPECT_GE(figureContrast, kLegible);
    // The legible level is all the mark may take: from a palette near it, nothing.
    EXPECT_GE(figureContrast, std::min(freshContrast, kLegible * 1.1));
    EXPECT_GT(figure.inkPixels, 0);
    // The word is drawn where the fresh box shows only its ground, and as legibly as the figure.
    EXPECT_EQ(inkOnGround(fresh, markerArea).inkPixels, 0);
    EXPECT_GT(word.inkPixels, 0);
    EXPECT_GE(wordContrast, kLegible);

    // Calculated again to the same figure, the box looks exactly as it did fresh.
    calculateWithoutError();
    ASSERT_EQ(total()->text(), QStringLiteral("10000,00"));
    EXPECT_EQ(total()->grab().toImage(), fresh);
}

// A dark palette of grey text on a grey ground, legible unmarked and only just.
QPalette dimDarkPalette()
{
    QPalette palette = darkPalette();
    palette.setColor(QPalette::Text, QColor(0xa0, 0xa0, 0xa0));
    palette.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    return palette;
}

const PaletteCase kPalettes[] = {
    {"Light", [] { return QApplication::palette(); }},
    {"Dark", darkPalette},
    {"DimDark", dimDarkPalette},
};

INSTANTIATE_TEST_SUITE_P(Window, MarkRendering, testing::ValuesIn(kPalettes),
    [](const auto &info) { return std::string(info.param.name); });

// The columns of the area that hold ink, as offsets from the area's left edge.
std::vector<int> inkColumns(const QImage &image, const QRect &area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QColor ground = inkOnGround(rgb, area).ground;
    std::vector<int> columns;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (QColor(rgb.pixel(x, y)) != ground) {
                columns.push_back(x - area.left());
                break;
            }
        }
    }
    return columns;
}

struct LongTotalCase
{
    const char *name;
    const char *denomination; // added with a count of 1: a total of 19 characters or more
    const char *figure; // nullptr: the total itself; else written into the box over it
};

void PrintTo(const LongTotalCase &c, std::ostream *out)
{
    *out << c.name;
}

class LongTotal : public TotalMark, public testing::WithParamInterface<LongTotalCase>
{ };

// The word gives way, not the figure: marked, the figure stands where it stood, every column of it.
TEST_P(LongTotal, MarkedShowsItsLeadingDigitsWhole)
{
    addDenomination(QString::fromUtf8(GetParam().denomination));
    ASSERT_FALSE(HasFatalFailure());
    typeCount(4, QStringLiteral("1"));
    calculateWithoutError();
    ASSERT_GE(total()->text().size(), 19) << total()->text().toStdString();
    if (GetParam().figure)
        total()->setText(QString::fromUtf8(GetParam().figure));
    const QString figure = total()->text();
    // Only a figure that fits the box unmarked can be whole marked.
    // Inside the frame, with a column of ground on either side of a figure that is not cut.
    const QRect inside = total()->rect().adjusted(2, 3, -2, -3);
    ASSERT_LT(total()->fontMetrics().horizontalAdvance(figure), inside.width() - 4)
        << figure.size() << " characters";
    const std::vector<int> fresh = inkColumns(total()->grab().toImage(), inside);
    ASSERT_FALSE(fresh.empty());
    ASSERT_GT(fresh.front(), 0) << "the figure is cut at its left even unmarked";

    typeCount(1, QStringLiteral("2"));
    // Marked, by the tint and the tool tip whatever room the word finds.
    EXPECT_NE(total()->palette().color(QPalette::Base), m_form->palette().color(QPalette::Base));
    EXPECT_EQ(total()->toolTip(), kOutdated);
    const QLabel *marker = markerOf(total());
    ASSERT_NE(marker, nullptr);
    // What is left of the word, or no word, beside the figure.
    const QRect figureArea = marker->isVisible()
        ? inside.intersected(QRect(0, 0, marker->x(), total()->height()))
        : inside;
    EXPECT_EQ(inkColumns(total()->grab().toImage(), figureArea), fresh)
        << figure.toStdString() << " is shifted or cut";
    EXPECT_EQ(total()->text(), figure);
    if (marker->isVisible()) {
        EXPECT_TRUE(kMarker.startsWith(marker->text().chopped(1)) || marker->text() == kMarker)
            << marker->text().toStdString();
        EXPECT_GT(marker->x(), figureArea.left() + fresh.back()) << "the word covers the figure";
    }
}

INSTANTIATE_TEST_SUITE_P(Window, LongTotal,
    testing::Values(
        // The longest total that a calculation gives: 24 characters.
        LongTotalCase {"LongestCalculated", "-1,23456789012345678E300", nullptr},
        LongTotalCase {"NineteenCharacters", "1234567890123456,5", nullptr},
        LongTotalCase {
            "TwentySixCharacters", "-1,23456789012345678E300", "-1234567890123456789012,34"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
