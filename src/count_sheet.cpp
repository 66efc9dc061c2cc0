#include "count_sheet.h"

#include "totals.h"
#include "value_list.h"

namespace {

const QString kTitle = QStringLiteral("Опись наличных");
const QString kTotalCaption = QStringLiteral("ИТОГО:");

QString figureCell(const QString &text, bool bold = false)
{
    const QString escaped = text.toHtmlEscaped();
    return QStringLiteral("<td align=\"right\">")
        + (bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped)
        + QStringLiteral("</td>");
}

} // namespace

CountSheet BuildCountSheet(
    const ValueList &list, const QString &currency, const QString &dateTime, QChar decimalSeparator)
{
    CountSheet sheet;
    sheet.dateTime = dateTime;
    sheet.currency = currency;
    const double total = CalculateTotal(list, decimalSeparator, [&](int row, double product) {
        sheet.rows.push_back(
            {list.key(row), list.value(row), FormatTotal(product, decimalSeparator)});
    });
    sheet.total = FormatTotal(total, decimalSeparator);
    return sheet;
}

QString CountSheetText(const CountSheet &sheet)
{
    const QChar tab = QLatin1Char('\t');
    const QChar end = QLatin1Char('\n');
    QString text = kTitle + end + sheet.dateTime + end + sheet.currency + end;
    for (const CountSheetRow &row : sheet.rows)
        text += row.denomination + tab + row.count + tab + row.sum + end;
    // The total under the sums.
    text += kTotalCaption + tab + tab + sheet.total + end;
    return text;
}

QString CountSheetHtml(const CountSheet &sheet)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + kTitle
        + QStringLiteral("</title></head><body>\n<h2>") + kTitle + QStringLiteral("</h2>\n<p>")
        + sheet.dateTime.toHtmlEscaped() + QStringLiteral("<br>") + sheet.currency.toHtmlEscaped()
        + QStringLiteral("</p>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n");
    for (const CountSheetRow &row : sheet.rows) {
        html += QStringLiteral("<tr>") + figureCell(row.denomination) + figureCell(row.count)
            + figureCell(row.sum) + QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("<tr><td colspan=\"2\"><b>") + kTotalCaption
        + QStringLiteral("</b></td>") + figureCell(sheet.total, true)
        + QStringLiteral("</tr>\n</table>\n</body></html>\n");
    return html;
}
