#include "Uabout.h"
#include "Ugeneral.h"
#include "main_window_fixture.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

// Every caption, label and button text fits its control at the font it is drawn in: the faces
// that the system offers for the window's face lay it out, offscreen with the tests' fonts and,
// under Wine with the windows platform, with Windows' own.
class TextFit : public MainWindowTest
{
protected:
    // The text's room in its control, and what it needs there.
    void expectFits(const QWidget *control, const QString &text, const QRect &room)
    {
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(control->font());
        int width = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const int height = metrics.height() + (int(lines.size()) - 1) * metrics.lineSpacing();
        ++m_checked;
        EXPECT_LE(width, room.width())
            << control->objectName().toStdString() << " «" << text.toStdString() << "» in "
            << QFontInfo(control->font()).family().toStdString() << " "
            << QFontInfo(control->font()).pixelSize() << " px";
        EXPECT_LE(height, room.height())
            << control->objectName().toStdString() << " «" << text.toStdString() << "»";
    }

    void expectTextsFit(const QWidget *window)
    {
        for (const QWidget *control : window->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(window))
                continue;
            QStyleOptionButton option;
            option.initFrom(control);
            if (const auto *radio = qobject_cast<const QRadioButton *>(control)) {
                option.text = radio->text();
                expectFits(control, radio->text(),
                    control->style()->subElementRect(
                        QStyle::SE_RadioButtonContents, &option, control));
            } else if (const auto *push = qobject_cast<const QPushButton *>(control)) {
                option.text = push->text();
                expectFits(control, push->text(),
                    control->style()->subElementRect(
                        QStyle::SE_PushButtonContents, &option, control));
            } else if (const auto *tool = qobject_cast<const QToolButton *>(control)) {
                // A speed button draws its caption over the whole button.
                expectFits(control, tool->text(), tool->rect());
            } else if (const auto *label = qobject_cast<const QLabel *>(control)) {
                QString text = label->text();
                if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)) {
                    QTextDocument document;
                    document.setHtml(text);
                    text = document.toPlainText();
                }
                expectFits(control, text, label->contentsRect());
            } else if (const auto *group = qobject_cast<const QGroupBox *>(control)) {
                // The caption stands 6 pixels in, with 2 pixels of room either side.
                expectFits(control, group->title(), group->rect().adjusted(8, 0, -8, 0));
            }
            if (const auto *grid = qobject_cast<const ValueListEditor *>(control)) {
                const QHeaderView *header = nullptr;
                for (const QHeaderView *found : grid->findChildren<QHeaderView *>()) {
                    if (found->orientation() == Qt::Horizontal)
                        header = found;
                }
                ASSERT_NE(header, nullptr);
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin);
                const QStringList captions = grid->titleCaptions();
                for (int column = 0; column < captions.size(); ++column) {
                    expectFits(header, captions.at(column),
                        QRect(0, 0, header->sectionSize(column) - 2 * margin, header->height()));
                }
            }
        }
    }

    // A label sized to its text must not run into the next one.
    void expectLabelsApart(const QWidget *window)
    {
        const QList<QLabel *> labels = window->findChildren<QLabel *>();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            for (qsizetype j = i + 1; j < labels.size(); ++j) {
                const QLabel *a = labels.at(i);
                const QLabel *b = labels.at(j);
                if (a->isVisibleTo(window) && b->isVisibleTo(window)
                    && a->parentWidget() == b->parentWidget() && !a->text().isEmpty()
                    && !b->text().isEmpty()) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " «" << a->text().toStdString()
                        << "» runs into " << b->objectName().toStdString() << " «"
                        << b->text().toStdString() << "»";
                }
            }
        }
    }

    int m_checked = 0;
};

TEST_F(TextFit, EveryTextOfTheMainWindowFitsItsControl)
{
    createWindow();
    showWindow();
    expectTextsFit(m_form.get());
    expectLabelsApart(m_form.get());
    // The currency group's caption and items, the grid's two titles, the four buttons and the
    // total's label.
    EXPECT_GE(m_checked, 10);
}

TEST_F(TextFit, EveryTextOfTheAboutWindowFitsItsControl)
{
    createWindow();
    showWindow();
    TAboutForm about(m_form.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    expectTextsFit(&about);
    expectLabelsApart(&about);
    EXPECT_GE(m_checked, 8);
}

} // namespace
