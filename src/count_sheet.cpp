#include "count_sheet.h"

#include "totals.h"
#include "value_list.h"

namespace {

const QString kTitle = QStringLiteral("Опись наличных");
const QString kCurrencyCaption = QStringLiteral("Валюта: ");
const QString kHeadings[]
    = {QStringLiteral("Номинал"), QStringLiteral("Кол-во, шт"), QStringLiteral("Сумма")};
const QString kTotalCaption = QStringLiteral("ИТОГО:");

// A denomination stands as typed, on the left, where 0,5 and 0,05 start alike; the figures that
// are added up stand on the right, where their two decimals line up.
QString cell(const QString &text, bool figure, bool bold = false)
{
    const QString escaped = text.toHtmlEscaped();
    return (figure ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>"))
        + (bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped)
        + QStringLiteral("</td>");
}

} // namespace

CountSheet buildCountSheet(
    const ValueList &list, const QString &currency, const QString &dateTime, QChar decimalSeparator)
{
    CountSheet sheet;
    sheet.dateTime = dateTime;
    sheet.currency = currency;
    const double total = calculateTotal(list, decimalSeparator, [&](int entry, double product) {
        const ValueList::Entry &row = list.at(entry);
        sheet.rows.push_back({row.key, row.value, FormatTotal(product, decimalSeparator)});
    });
    sheet.total = FormatTotal(total, decimalSeparator);
    return sheet;
}

QString countSheetText(const CountSheet &sheet)
{
    const QChar tab = QLatin1Char('\t');
    const QChar end = QLatin1Char('\n');
    QString text = kTitle + end + sheet.dateTime + end + kCurrencyCaption + sheet.currency + end
        + kHeadings[0] + tab + kHeadings[1] + tab + kHeadings[2] + end;
    for (const CountSheetRow &row : sheet.rows)
        text += row.denomination + tab + row.count + tab + row.sum + end;
    // The total under the sums.
    text += kTotalCaption + tab + tab + sheet.total + end;
    return text;
}

QString countSheetHtml(const CountSheet &sheet)
{
    // One thin black line between cells: without the collapse every cell has a frame of its own
    // inside the table's, drawn in the grey of a raised panel.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + kTitle
        + QStringLiteral("</title></head><body>\n<h2>") + kTitle + QStringLiteral("</h2>\n<p>")
        + sheet.dateTime.toHtmlEscaped() + QStringLiteral("<br>") + kCurrencyCaption
        + sheet.currency.toHtmlEscaped()
        + QStringLiteral(
            "</p>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
            "style=\"border-collapse: collapse; border-style: solid; border-color: black\">\n"
            "<thead><tr><th align=\"left\">")
        + kHeadings[0] + QStringLiteral("</th><th align=\"right\">") + kHeadings[1]
        + QStringLiteral("</th><th align=\"right\">") + kHeadings[2]
        + QStringLiteral("</th></tr></thead>\n");
    for (const CountSheetRow &row : sheet.rows) {
        html += QStringLiteral("<tr>") + cell(row.denomination, false) + cell(row.count, true)
            + cell(row.sum, true) + QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("<tr><td colspan=\"2\"><b>") + kTotalCaption
        + QStringLiteral("</b></td>") + cell(sheet.total, true, true)
        + QStringLiteral("</tr>\n</table>\n</body></html>\n");
    return html;
}
