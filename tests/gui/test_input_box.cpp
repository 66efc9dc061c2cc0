#include "click_through_window.h"
#include "input_box.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

const QString kCaption = QStringLiteral("Ввод нового номинала");
const QString kPrompt = QStringLiteral("Введите значение номинала (допускается цифры и запятая)");
const QString kDefault = QStringLiteral("0");

using Answer = std::function<void(InputBox &box)>;

// Opens the box through InputBox::getText and answers it from inside its event loop, as a user
// would. A box that the answer leaves open is a failure and is cancelled, so no test hangs.
std::optional<QString> answerInputBox(
    const Answer &answer, const QString &prompt = kPrompt, QWidget *parent = nullptr)
{
    bool answered = false;
    QTimer::singleShot(0, [&] {
        const QPointer<InputBox> box = qobject_cast<InputBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no modal input box is open";
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        answered = true;
        answer(*box);
        if (box && box->isVisible()) {
            ADD_FAILURE() << "the answer left the input box open";
            box->reject();
        }
    });
    std::optional<QString> result = InputBox::getText(parent, kCaption, prompt, kDefault);
    EXPECT_TRUE(answered);
    return result;
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

Answer typeThenEnter(const QString &text)
{
    return [text](InputBox &) {
        typeOnFocus(text);
        pressOnFocus(Qt::Key_Return);
    };
}

Answer pasteThenEnter(const QString &clip)
{
    return [clip](InputBox &) {
        QGuiApplication::clipboard()->setText(clip);
        pressOnFocus(Qt::Key_V, Qt::ControlModifier);
        pressOnFocus(Qt::Key_Return);
    };
}

struct AnswerCase
{
    const char *name;
    Answer answer;
    std::optional<QString> result; // nothing: the box reports a cancel
};

const AnswerCase kAnswerCases[] = {
    {"EnterConfirmsTheDefault", [](InputBox &) { pressOnFocus(Qt::Key_Return); }, kDefault},
    {"OkButtonConfirmsTheDefault",
        [](InputBox &box) { QTest::mouseClick(box.okButton(), Qt::LeftButton); }, kDefault},
    {"TypingReplacesTheSelectedDefault", typeThenEnter("500"), QStringLiteral("500")},
    {"KeypadEnterConfirms",
        [](InputBox &) {
            typeOnFocus("7");
            pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
        },
        QStringLiteral("7")},
    {"BackspaceThenEnterConfirmsAnEmptyText",
        [](InputBox &) {
            pressOnFocus(Qt::Key_Backspace);
            pressOnFocus(Qt::Key_Return);
        },
        QString()},
    {"SpacesAreKeptExactly", typeThenEnter("  100 5 "), QStringLiteral("  100 5 ")},
    // The list and the file end a denomination at its first "=".
    {"TypedEqualsIsRefused", typeThenEnter("100=5"), QStringLiteral("1005")},
    {"PasteWithEqualsIsRefusedWhole", pasteThenEnter("100=5"), kDefault},
    {"CyrillicCommaAndPointAreKept", typeThenEnter("1,5 руб."), QStringLiteral("1,5 руб.")},
    // 78 sevens then an eight: the eight is the 79th character and must not arrive.
    {"The79thCharacterIsRefused", typeThenEnter(QString(78, QLatin1Char('7')) + QLatin1Char('8')),
        QString(78, QLatin1Char('7'))},
    {"PasteOfTheLongestTextIsTaken", pasteThenEnter(QString(78, QChar(u'ж'))),
        QString(78, QChar(u'ж'))},
    // Not cut to the first 78: refused whole, as the paste of a character the file cannot hold.
    {"LongerPasteIsRefusedWhole", pasteThenEnter(QString(100, QLatin1Char('5'))), kDefault},
    {"PasteThatWouldMakeTheTextTooLongIsRefusedWhole",
        [](InputBox &) {
            typeOnFocus(QString(70, QLatin1Char('1')));
            QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
            pressOnFocus(Qt::Key_V, Qt::ControlModifier);
            pressOnFocus(Qt::Key_Return);
        },
        QString(70, QLatin1Char('1'))},
    {"PasteWithoutLineBreakIsTaken", pasteThenEnter(" 5 "), QStringLiteral(" 5 ")},
    // The box holds one line: a paste with a line break leaves the selected default untouched.
    {"PasteWithLineBreakIsRefused", pasteThenEnter("12\n34"), kDefault},
    {"PasteWithCarriageReturnIsRefused", pasteThenEnter("12\r"), kDefault},
    // A Ctrl-Z would end the file for every later read.
    {"PasteWithCtrlZIsRefused", pasteThenEnter("12\x1a"), kDefault},
    {"PasteWithTabIsRefused", pasteThenEnter("1\t2"), kDefault},
    // The file would receive "?" for a character that Windows-1251 does not hold.
    {"TypedCharactersOutsideTheCodePageAreRefused", typeThenEnter(QStringLiteral("5€ 日本")),
        QStringLiteral("5€ ")},
    {"TypedCharacterOutsideTheBasicPlaneIsRefused", typeThenEnter(QString::fromUtf8("5\U0001F4B0")),
        QStringLiteral("5")},
    {"TypedLatinAccentIsRefused", typeThenEnter(QStringLiteral("café")), QStringLiteral("caf")},
    {"PasteWithACharacterOutsideTheCodePageIsRefusedWhole", pasteThenEnter("5€ 日本"), kDefault},
    {"PasteOfAnEmojiIsRefusedWhole", pasteThenEnter("\U0001F4B0"), kDefault},
    {"TypedEuroNumeroAndCyrillicAreKept", typeThenEnter(QStringLiteral("5€ №1 ЁжИк")),
        QStringLiteral("5€ №1 ЁжИк")},
    {"PasteOfEuroNumeroAndCyrillicIsTaken", pasteThenEnter("€ № руб ґ"),
        QStringLiteral("€ № руб ґ")},
    {"EscCancels",
        [](InputBox &) {
            typeOnFocus("500");
            pressOnFocus(Qt::Key_Escape);
        },
        std::nullopt},
    {"CancelButtonCancels",
        [](InputBox &box) {
            typeOnFocus("500");
            QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
        },
        std::nullopt},
    // What the title bar's close button and Alt+F4 do: a close request to the window.
    {"ClosingCancels",
        [](InputBox &box) {
            typeOnFocus("500");
            box.close();
        },
        std::nullopt},
};

class InputBoxAnswer : public testing::TestWithParam<AnswerCase>
{ };

TEST_P(InputBoxAnswer, GivesTheTextAsTypedOrReportsCancel)
{
    const std::optional<QString> result = answerInputBox(GetParam().answer);
    ASSERT_EQ(result.has_value(), GetParam().result.has_value());
    if (result) {
        EXPECT_EQ(result->toStdString(), GetParam().result->toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(InputBox, InputBoxAnswer, testing::ValuesIn(kAnswerCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InputBox, OpensWithCaptionPromptAndTheDefaultSelected)
{
    answerInputBox([](InputBox &box) {
        EXPECT_EQ(box.windowTitle(), kCaption);
        EXPECT_EQ(box.promptLabel()->text(), kPrompt);
        EXPECT_LT(box.promptLabel()->geometry().bottom(), box.lineEdit()->geometry().top());
        EXPECT_EQ(focused(), box.lineEdit());
        EXPECT_EQ(box.lineEdit()->text(), kDefault);
        EXPECT_EQ(box.lineEdit()->selectedText(), kDefault);
        EXPECT_EQ(box.okButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(box.cancelButton()->text(), QStringLiteral("Отмена"));
        EXPECT_TRUE(box.okButton()->isDefault());
        // The whole prompt fits on its line.
        EXPECT_GE(box.promptLabel()->width(),
            box.promptLabel()->fontMetrics().horizontalAdvance(kPrompt));
        box.reject();
    });
}

TEST(InputBox, ShowsMarkupInThePromptAsText)
{
    const QString markup = QStringLiteral("<b>жирный</b> &amp; <i>курсив</i>");
    answerInputBox(
        [&](InputBox &box) {
            EXPECT_EQ(box.promptLabel()->textFormat(), Qt::PlainText);
            EXPECT_EQ(box.promptLabel()->text(), markup);
            // Rendered as markup, or with "&" taken as a shortcut mark, characters would vanish
            // and the line would be narrower.
            EXPECT_GE(box.promptLabel()->sizeHint().width(),
                box.promptLabel()->fontMetrics().horizontalAdvance(markup));
            box.reject();
        },
        markup);
}

TEST(InputBox, ParentWindowTakesNoInputWhileItIsOpen)
{
    QWidget parent;
    auto *button = new QPushButton(QStringLiteral("Кнопка"), &parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicks(button, &QPushButton::clicked);

    answerInputBox(
        [&](InputBox &box) {
            EXPECT_EQ(box.parentWidget(), &parent);
            clickThroughWindow(button);
            box.reject();
        },
        kPrompt, &parent);
    EXPECT_EQ(clicks.count(), 0);

    // The same click reaches the button once the box is gone.
    clickThroughWindow(button);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(InputBox, SurvivesItsParentBeingDestroyedWhileOpen)
{
    auto *parent = new QWidget;
    parent->show();
    const std::optional<QString> result = answerInputBox(
        [&](InputBox &) {
            typeOnFocus("500");
            delete parent;
        },
        kPrompt, parent);
    EXPECT_FALSE(result.has_value());
}

} // namespace
