/*
 * Checks the count sheet from a list of rows to its finished plain text and HTML. Case tables feed
 * three parameterised suites: the text form, the errors that stop a sheet from being built, and
 * the HTML form. In each of them sheetOf fills a ValueList and hands it to buildCountSheet, and
 * the result is compared whole with text written out in the table. A last test looks for fragments
 * instead, to show that markup characters in the input come out escaped.
 */
#include "count_sheet.h"
#include "exceptions.h"
#include "test_support.h"
#include "value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = DenominationRow;

// The date goes in as ready text, so the expected sheets can hold it literally and do not depend
// on the clock or the locale.
const QString kDate = QStringLiteral("19.12.2026 07:30");
const QString kRuble = QStringLiteral("рубль");

CountSheet sheetOf(const std::vector<Row> &rows, QChar separator = QLatin1Char(','),
    const QString &currency = kRuble)
{
    // The list ends with this function while callers still render the sheet, so a sheet must not
    // refer back to its list.
    ValueList list;
    fill(list, rows);
    return buildCountSheet(list, currency, kDate, separator);
}

struct SheetCase
{
    const char *name;
    std::vector<Row> rows;
    // Has to match the decimal sign used in the rows: "0.5" converts under a point and is an error
    // under a comma.
    QChar separator;
    const char *text;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SheetCase &c, std::ostream *out)
{
    *out << c.name;
}

class SheetText : public testing::TestWithParam<SheetCase>
{ };

TEST_P(SheetText, ListsEveryRowWithItsSumAndTheTotal)
{
    // Both sides are compared as UTF-8 bytes, so the tabs, the line ends and the final newline of
    // the expected text count as well.
    const SheetCase &c = GetParam();
    EXPECT_EQ(countSheetText(sheetOf(c.rows, c.separator)).toStdString(), c.text);
}

// Each sum and the total are what the total box would show for the row alone and for the list.
const SheetCase kSheets[] = {
    {"Typical", {{"5000", "3"}, {"1000", "0"}, {"500", "12"}}, QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "5000\t3\t15000,00\n1000\t0\t0,00\n500\t12\t6000,00\n"
        "ИТОГО:\t\t21000,00\n"},
    // 0,5 × 3 = 1,5; 0,05 × 7 = 0,35; 0,125 rounds half up to 0,13; sum 1,975 + 0 = 1,98.
    {"DecimalDenominations", {{"0,5", "3"}, {"0,05", "7"}, {"0,125", "1"}, {"0,01", "0"}},
        QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "0,5\t3\t1,50\n0,05\t7\t0,35\n0,125\t1\t0,13\n0,01\t0\t0,00\n"
        "ИТОГО:\t\t1,98\n"},
    {"PointSeparator", {{"0.5", "4"}, {"100", "1"}}, QLatin1Char('.'),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "0.5\t4\t2.00\n100\t1\t100.00\n"
        "ИТОГО:\t\t102.00\n"},
    // The texts stand as typed; the sums are of what they convert to.
    {"TextsAsTyped", {{" 50 ", "2"}, {"1000", "-3"}, {"0,5", "$10"}}, QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        " 50 \t2\t100,00\n1000\t-3\t-3000,00\n0,5\t$10\t8,00\n"
        "ИТОГО:\t\t-2892,00\n"},
    // A repeated denomination is multiplied by each row's own count.
    {"RepeatedDenomination", {{"100", "5"}, {"100", "7"}}, QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "100\t5\t500,00\n100\t7\t700,00\n"
        "ИТОГО:\t\t1200,00\n"},
    // 10^9 × 10^9 reaches the exponent form, in a row's sum as in the total.
    {"ExponentForm", {{"1000000000", "1000000000"}}, QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "1000000000\t1000000000\t1E18\n"
        "ИТОГО:\t\t1E18\n"},
    {"EmptyList", {}, QLatin1Char(','),
        "Опись наличных\n19.12.2026 07:30\nВалюта: рубль\nНоминал\tКол-во, шт\tСумма\n"
        "ИТОГО:\t\t0,00\n"},
};

// The case name becomes part of the test name, so it must be unique within its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetText, testing::ValuesIn(kSheets),
    [](const auto &info) { return std::string(info.param.name); });

// Rows whose sheet cannot be built, with the exact message of the first error. With "abc" in the
// second row and "x" in the third, the message names "abc". Overflow can also come from the sum
// alone: 1E308 and 9E307 each fit a double, but together make 1.9E308, above the largest one,
// about 1.797E308.
struct FailureCase
{
    const char *name;
    std::vector<Row> rows;
    const char *message;
};

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class SheetFailure : public testing::TestWithParam<FailureCase>
{ };

TEST_P(SheetFailure, FailsWithTheCalculationsError)
{
    const FailureCase &c = GetParam();
    try {
        const CountSheet sheet = sheetOf(c.rows);
        // Reached only when nothing was thrown; without it a sheet built from bad rows would let
        // the case pass.
        ADD_FAILURE() << "a sheet was built: " << countSheetText(sheet).toStdString();
    } catch (const Exception &error) {
        // Caught by the common base, so conversion errors and overflows are told apart by their
        // message alone.
        EXPECT_EQ(error.message().toStdString(), c.message);
    }
}

// The rows before the failing one convert; the error is still the failing row's.
const FailureCase kFailures[] = {
    {"DenominationOnALaterRow", {{"1000", "3"}, {"abc", "1"}, {"x", "y"}},
        "'abc' is not a valid floating point value"},
    {"CountOnALaterRow", {{"1000", "3"}, {"500", "2147483648"}},
        "'2147483648' is not a valid integer value"},
    {"DenominationBeforeItsCount", {{"abc", "x"}}, "'abc' is not a valid floating point value"},
    {"SplitAtTheEqualsSign", {{"5=5", "0"}}, "'5=0' is not a valid integer value"},
    {"PointUnderTheComma", {{"0.5", "1"}}, "'0.5' is not a valid floating point value"},
    {"SumPastTheLargestDouble", {{"1E308", "1"}, {"9E307", "1"}}, "Floating point overflow"},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SheetFailure, testing::ValuesIn(kFailures),
    [](const auto &info) { return std::string(info.param.name); });

struct HtmlCase
{
    const char *name;
    std::vector<Row> rows;
    // UTF-8 text, varied here because the HTML puts it into a line of its own paragraph together
    // with the date.
    const char *currency;
    const char *html;
};

void PrintTo(const HtmlCase &c, std::ostream *out)
{
    *out << c.name;
}

class SheetHtml : public testing::TestWithParam<HtmlCase>
{ };

// The whole document is compared, so a changed attribute or line break fails as surely as a wrong
// sum. In the typical case 5000 × 3, 0,5 × 2 and 0,05 × 10 give 15000,00, 1,00 and 0,50, and the
// total 15001,50.
TEST_P(SheetHtml, IsATableUnderItsHeadingsWithTheTotalInBold)
{
    const HtmlCase &c = GetParam();
    EXPECT_EQ(countSheetHtml(sheetOf(c.rows, QLatin1Char(','), QString::fromUtf8(c.currency)))
                  .toStdString(),
        c.html);
}

// Denominations on the left, counts and sums on the right; one collapsed black line between
// cells.
const HtmlCase kHtmlSheets[] = {
    {"Typical", {{"5000", "3"}, {"0,5", "2"}, {"0,05", "10"}}, "условная единица",
        "<html><head><meta charset=\"utf-8\"><title>Опись наличных</title></head><body>\n"
        "<h2>Опись наличных</h2>\n"
        "<p>19.12.2026 07:30<br>Валюта: условная единица</p>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
        "style=\"border-collapse: collapse; border-style: solid; border-color: black\">\n"
        "<thead><tr><th align=\"left\">Номинал</th><th align=\"right\">Кол-во, шт</th>"
        "<th align=\"right\">Сумма</th></tr></thead>\n"
        "<tr><td>5000</td><td align=\"right\">3</td><td align=\"right\">15000,00</td></tr>\n"
        "<tr><td>0,5</td><td align=\"right\">2</td><td align=\"right\">1,00</td></tr>\n"
        "<tr><td>0,05</td><td align=\"right\">10</td><td align=\"right\">0,50</td></tr>\n"
        "<tr><td colspan=\"2\"><b>ИТОГО:</b></td>"
        "<td align=\"right\"><b>15001,50</b></td></tr>\n"
        "</table>\n</body></html>\n"},
    {"EmptyList", {}, "рубль",
        "<html><head><meta charset=\"utf-8\"><title>Опись наличных</title></head><body>\n"
        "<h2>Опись наличных</h2>\n"
        "<p>19.12.2026 07:30<br>Валюта: рубль</p>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
        "style=\"border-collapse: collapse; border-style: solid; border-color: black\">\n"
        "<thead><tr><th align=\"left\">Номинал</th><th align=\"right\">Кол-во, шт</th>"
        "<th align=\"right\">Сумма</th></tr></thead>\n"
        "<tr><td colspan=\"2\"><b>ИТОГО:</b></td>"
        "<td align=\"right\"><b>0,00</b></td></tr>\n"
        "</table>\n</body></html>\n"},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SheetHtml, testing::ValuesIn(kHtmlSheets),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SheetMarkup, EscapesEveryTextFromOutside)
{
    // A separator that is a markup character puts one into denominations and sums alike.
    ValueList list;
    // With "&" as the decimal sign this denomination reads as one half, and three of them make
    // 1.5, shown as "1&50" in the row and again in the total.
    list.append(QStringLiteral("0&5"), QStringLiteral("3"));
    const CountSheet sheet = buildCountSheet(
        list, QStringLiteral("<b>руб</b>"), QStringLiteral("\"19\" <i>12</i>"), QLatin1Char('&'));
    const std::string html = countSheetHtml(sheet).toStdString();
    EXPECT_NE(
        html.find("<p>&quot;19&quot; &lt;i&gt;12&lt;/i&gt;<br>Валюта: &lt;b&gt;руб&lt;/b&gt;</p>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>0&amp;5</td><td align=\"right\">3</td>"
                        "<td align=\"right\">1&amp;50</td>"),
        std::string::npos)
        << html;
    // The bold tags here are the sheet's own around the total, so they stay as markup while the
    // sum inside them is escaped.
    EXPECT_NE(html.find("<b>1&amp;50</b>"), std::string::npos) << html;
    // The reverse check, that no raw form is left anywhere. It looks for "<b>руб" and not for
    // "<b>" alone, which the total's own tags would match. An escaped "0&amp;5" does not contain
    // "0&5", so correct output passes.
    for (const char *raw : {"<b>руб", "<i>", "0&5", "1&50"})
        EXPECT_EQ(html.find(raw), std::string::npos) << raw << " stands unescaped in " << html;
}

} // namespace
