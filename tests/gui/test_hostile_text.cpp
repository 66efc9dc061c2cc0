#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "message.h"
#include "speed_button.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// How a denomination gets into the list: a line of rus.dms, loaded when the window is first
// shown, or a paste into the box of the Add button (a file line is cut into pieces of 79 bytes).
// Windows-1251 holds no Hebrew, no combining marks and no direction controls, so the box refuses
// them: such a text is put into the grid the way the Add button puts its text, after the box has
// been seen to refuse it.
enum class Source { File, Added, RefusedThenInserted };

struct HostileCase
{
    const char *name;
    QString text;
    Source source;
    // What the grid then shows: the key column, and the count column.
    QString key;
    QString count;
};

void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

QString repeated(char16_t c, int n)
{
    return QString(n, QChar(c));
}

const HostileCase kHostileCases[] = {
    {"BoldMarkup", QStringLiteral("<b>x</b>"), Source::File, QStringLiteral("<b>x</b>"),
        QStringLiteral("0")},
    // The grid splits the text at its first "=": the rest goes to the front of the count.
    {"ImageMarkup", QStringLiteral("<img src=x>"), Source::File, QStringLiteral("<img src"),
        QStringLiteral("x>=0")},
    {"Entities", QStringLiteral("&lt;b&gt;&amp;"), Source::File, QStringLiteral("&lt;b&gt;&amp;"),
        QStringLiteral("0")},
    // 3 + 71 + 4 = 78 characters, as many as the box takes.
    {"LongMarkedUpText", QStringLiteral("<u>") + repeated(u'Ж', 71) + QStringLiteral("</u>"),
        Source::Added, QStringLiteral("<u>") + repeated(u'Ж', 71) + QStringLiteral("</u>"),
        QStringLiteral("0")},
    {"RightToLeft", QStringLiteral("מאה 100 שקל"), Source::RefusedThenInserted,
        QStringLiteral("מאה 100 שקל"), QStringLiteral("0")},
    {"DirectionOverride", QStringLiteral("\u202E100 <b>"), Source::RefusedThenInserted,
        QStringLiteral("\u202E100 <b>"), QStringLiteral("0")},
    {"CombiningMarks", QStringLiteral("5") + repeated(u'\u0301', 40) + QStringLiteral("0\u0336"),
        Source::RefusedThenInserted,
        QStringLiteral("5") + repeated(u'\u0301', 40) + QStringLiteral("0\u0336"),
        QStringLiteral("0")},
};

QImage argb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The text in a cell of Qt's standard table view with its standard delegate, which draws plain
// text, set up as the grid is and placed in the grid's window so that it paints in the same
// state. A grid that rendered markup, or dropped or reordered characters, paints otherwise.
QImage plainCell(const ValueListEditor &grid, const QModelIndex &index, const QString &text)
{
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem(text);
    item->setFlags(index.flags());
    model.setItem(0, 0, item);
    QTableView view(grid.window());
    view.setFocusPolicy(Qt::NoFocus);
    view.setModel(&model);
    view.setFont(grid.font());
    view.setPalette(grid.palette());
    view.setStyle(grid.style());
    view.setLayoutDirection(grid.layoutDirection());
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.setFrameShape(QFrame::NoFrame);
    view.setShowGrid(grid.showGrid());
    view.setGridStyle(grid.gridStyle());
    view.setWordWrap(grid.wordWrap());
    view.setTextElideMode(grid.textElideMode());
    view.setColumnWidth(0, grid.columnWidth(index.column()));
    view.setRowHeight(0, grid.rowHeight(index.row()));
    view.setGeometry(0, 0, grid.columnWidth(index.column()) + 20, grid.rowHeight(index.row()) + 20);
    view.show();
    return argb(view.viewport()->grab(view.visualRect(model.index(0, 0))));
}

class HostileText : public MainWindowTest, public testing::WithParamInterface<HostileCase>
{
protected:
    // The window with the case's text as its one row.
    void start()
    {
        const HostileCase &c = GetParam();
        writeFile("rus.dms", c.source == Source::File ? c.text.toLatin1() + "\r\n" : QByteArray());
        createWindow();
        showWindow();
        if (c.source == Source::Added)
            addByPaste(c.text);
        if (c.source == Source::RefusedThenInserted) {
            refusePaste(c.text);
            if (HasFatalFailure())
                return;
            grid()->insertRow(c.text, QStringLiteral("0"));
        }
    }

    void refusePaste(const QString &text)
    {
        answerAdd([&](InputBox &box) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box.lineEdit(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box.lineEdit()->text(), QStringLiteral("0")) << "the paste was taken";
            QTest::keyClick(box.lineEdit(), Qt::Key_Escape);
        });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        ASSERT_EQ(readFile("rus.dms"), QByteArray()) << "the cancelled box appended";
    }

    void addByPaste(const QString &text)
    {
        answerAdd([&](InputBox &box) {
            // The default "0" is selected, so the paste replaces it.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box.lineEdit(), Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(box.lineEdit()->text(), text) << "the paste did not reach the box";
            QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        });
        if (HasFatalFailure())
            return;
        // The closed box gives the activation back; the next click needs it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
};

TEST_P(HostileText, IsPlainTextInTheGridAndTheExceptionDisplay)
{
    const HostileCase &c = GetParam();
    start();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(grid()->rowCount(), 2);
    const QModelIndex keyCell = grid()->model()->index(0, 0);
    EXPECT_EQ(keyCell.data(Qt::DisplayRole).toString(), c.key);
    EXPECT_EQ(grid()->model()->index(0, 1).data(Qt::DisplayRole).toString(), c.count);
    const QImage painted = argb(grid()->viewport()->grab(grid()->visualRect(keyCell)));
    EXPECT_TRUE(painted == plainCell(*grid(), keyCell, c.key))
        << "the key cell is not painted as the plain text";

    ModalAnswerer answers;
    answers.addMessageBox();
    QTest::mouseClick(button("Calculate"), Qt::LeftButton);
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &shown = answers.boxes().at(0);
    const QString message = QLatin1Char('\'') + c.key + "' is not a valid floating point value.";
    EXPECT_EQ(shown.text, message);
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.labelText, message);
    EXPECT_EQ(shown.labelFormat, Qt::PlainText);
    EXPECT_EQ(total()->text(), QStringLiteral("0"));
}

// The program's own messages are fixed texts; the box must still show any text as it is.
TEST_P(HostileText, IsPlainTextInTheMessageBox)
{
    createWindow();
    ModalAnswerer answers;
    answers.addMessageBox();
    showMessage(GetParam().text);
    ASSERT_EQ(answers.answered(), 1);
    const BoxSeen &shown = answers.boxes().at(0);
    EXPECT_EQ(shown.text, GetParam().text);
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.labelText, GetParam().text);
    EXPECT_EQ(shown.labelFormat, Qt::PlainText);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileText, testing::ValuesIn(kHostileCases),
    [](const auto &info) { return std::string(info.param.name); });

using Entries = std::vector<std::pair<QString, QString>>;

Entries entries(const ValueListEditor &grid)
{
    Entries out;
    for (int row = 1; row <= grid.strings().entryCount(); ++row)
        out.emplace_back(grid.cell(0, row), grid.cell(1, row));
    return out;
}

class HostileBytes : public MainWindowTest
{
protected:
    // The window goes on over the loaded bytes: it paints the rows in view, Calculate fails on the
    // first row's markup, and a switch to the other currency and back loads the same entries.
    void expectTheWindowGoesOn(const Entries &expected)
    {
        grid()->viewport()->grab();
        ModalAnswerer answers;
        answers.addMessageBox();
        QTest::mouseClick(button("Calculate"), Qt::LeftButton);
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.boxes().at(0).text,
            QStringLiteral("'<b>x</b>' is not a valid floating point value."));
        clickCurrency(1);
        clickCurrency(0);
        EXPECT_EQ(entries(*grid()), expected);
    }
};

TEST_F(HostileBytes, FileLoadsByTheReadingRulesAndTheWindowGoesOn)
{
    const QByteArray file = QByteArray("<b>x</b>\r\n")
        + "<B>X</B>\r\n" // equal to the first line but for letter case
        + QByteArray("\0hidden\r\n", 9) + "\a\x1b[31m\b\x7f\r\n" // control characters
        + "\xc0\xff\x98\xb9\r\n" // Windows-1251: А, я, the unassigned byte, №
        + "a=<i>b</i>\r\n" + "\t \t\n" + QByteArray(100, 'W') + "\r\n" + "\x1a" + "after\r\n";
    writeFile("rus.dms", file);
    createWindow();
    {
        ModalAnswerer noMessage; // content is never an error
        showWindow();
    }
    // Line by line: the repeated line joins the first; the zero byte ends its line's text; a line
    // with "=" is split there; LF alone ends a line; 100 bytes are a piece of 79 and one of 21;
    // nothing after Ctrl-Z is read.
    const Entries expected = {
        {QStringLiteral("<b>x</b>"), QStringLiteral("0")},
        {QString(), QStringLiteral("0")},
        {QStringLiteral("\a\x1b[31m\b\x7f"), QStringLiteral("0")},
        {QStringLiteral("Ая\u0098№"), QStringLiteral("0")},
        {QStringLiteral("a"), QStringLiteral("<i>b</i>=0")},
        {QStringLiteral("\t \t"), QStringLiteral("0")},
        {QString(79, QLatin1Char('W')), QStringLiteral("0")},
        {QString(21, QLatin1Char('W')), QStringLiteral("0")},
    };
    EXPECT_EQ(entries(*grid()), expected);
    // Every row painted, control characters and all.
    expectTheWindowGoesOn(expected);
}

TEST_F(HostileBytes, RandomBytesLoadWholeUpToCtrlZ)
{
    // A fixed seed: the same bytes every run. Line ends, CR, zeros, "=" and markup characters come
    // often; Ctrl-Z only where it ends the data.
    std::mt19937 random(20240611);
    const QByteArray frequent("\n\r\0=<>&", 7);
    QByteArray bytes("<b>x</b>\r\n");
    while (bytes.size() < (1 << 18)) {
        const unsigned draw = random();
        char byte = draw % 4 == 0 ? frequent.at(int(draw / 4 % 7)) : char(draw >> 8);
        if (byte == '\x1a')
            byte = '\0';
        bytes += byte;
    }
    bytes += QByteArray("\nLAST\r\n\x1aTAIL\r\n") + bytes;
    writeFile("rus.dms", bytes);
    createWindow();
    {
        ModalAnswerer noMessage;
        showWindow();
    }
    const Entries loaded = entries(*grid());
    ASSERT_GE(loaded.size(), 2u);
    EXPECT_EQ(loaded.front().first, QStringLiteral("<b>x</b>"));
    // The line before Ctrl-Z is the last one read: the whole data was read and nothing after it.
    EXPECT_EQ(loaded.back(), std::make_pair(QStringLiteral("LAST"), QStringLiteral("0")));
    for (const auto &[key, value] : loaded) {
        EXPECT_LE(key.size(), 79);
        for (const QChar forbidden : {u'\n', u'\r', u'\0', u'='})
            EXPECT_FALSE(key.contains(forbidden)) << "a key holds U+" << forbidden.unicode();
        EXPECT_TRUE(value == QStringLiteral("0") || value.endsWith(QStringLiteral("=0")));
    }
    EXPECT_EQ(std::count_if(loaded.begin(), loaded.end(),
                  [](const auto &entry) { return entry.first.contains(QStringLiteral("TAIL")); }),
        0);

    grid()->scrollToBottom();
    expectTheWindowGoesOn(loaded);
}

} // namespace
