/*
 * Drives the modal input box for a new denomination with real key, mouse, clipboard and drop
 * events, and checks the text it returns, its refusals, its layout and its modality.
 * InputBox::getText blocks in its own event loop, so answerInputBox queues a callback before the
 * call; the callback finds the open box, runs the test's Answer on it and cancels the box if the
 * answer left it open. Two tables feed parameterized tests: one compares the returned text or
 * cancel, the other the reason and the beep after a refusal. The remaining tests cover the opening
 * state, markup in the prompt, the parent window and its destruction.
 */
#include "click_through_window.h"
#include "form.h"
#include "input_box.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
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
// One character that the box opens with and selects. A first key or paste that is taken replaces
// it; one that is refused leaves it, so many refusal cases expect this value back.
const QString kDefault = QStringLiteral("0");

using Answer = std::function<void(InputBox &box)>;

// Opens the box through InputBox::getText and answers it from inside its event loop, as a user
// would. A box that the answer leaves open is a failure and is cancelled, so no test hangs.
std::optional<QString> answerInputBox(
    const Answer &answer, const QString &prompt = kPrompt, QWidget *parent = nullptr)
{
    // Set only once the answer is about to run on an active input box. A getText that returns
    // without opening one therefore fails the check after the call instead of passing unnoticed.
    bool answered = false;
    // Must be queued before getText, which does not return until the box closes. The zero timer
    // fires when the box's event loop starts to run.
    QTimer::singleShot(0, [&] {
        // A guarded pointer, because an answer may destroy the box, as the test that deletes the
        // parent does. It then turns null, and the check after the answer does not touch a dead
        // object.
        const QPointer<InputBox> box = qobject_cast<InputBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no modal input box is open";
            // Some other modal window would keep the call waiting, so it is closed before giving
            // up.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        // Answers send keys to the focus widget, and there is one only while a window of the
        // application is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        answered = true;
        answer(*box);
        // Skipped when the answer confirmed, cancelled or destroyed the box. Otherwise reject()
        // ends the event loop and the test fails rather than waits.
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
    // The text is captured by value: the returned Answer is stored in a static table and runs long
    // after this call's argument is gone. The box parameter is not needed, since the keys go to
    // whatever holds the focus; the edit line must have it from the start.
    return [text](InputBox &) {
        typeOnFocus(text);
        pressOnFocus(Qt::Key_Return);
    };
}

void paste(const QString &clip)
{
    // Fills the clipboard and then presses Ctrl+V, so the text enters by the shortcut a user would
    // press and not by a direct call on the edit line.
    QGuiApplication::clipboard()->setText(clip);
    pressOnFocus(Qt::Key_V, Qt::ControlModifier);
}

Answer pasteThenEnter(const QString &clip)
{
    return [clip](InputBox &) {
        paste(clip);
        pressOnFocus(Qt::Key_Return);
    };
}

// One way to answer the box and what getText must then return. An empty text is a confirmed answer
// and differs from no value, which means cancel.
struct AnswerCase
{
    const char *name;
    Answer answer;
    std::optional<QString> result; // nothing: the box reports a cancel
};

// Copies kDefault while statics are initialized, which happens in order of definition within a
// file, so the table has to stay below the constants it uses.
const AnswerCase kAnswerCases[] = {
    {"EnterConfirmsTheDefault", [](InputBox &) { pressOnFocus(Qt::Key_Return); }, kDefault},
    {"OkButtonConfirmsTheDefault",
        [](InputBox &box) { QTest::mouseClick(box.okButton(), Qt::LeftButton); }, kDefault},
    {"TypingReplacesTheSelectedDefault", typeThenEnter("500"), QStringLiteral("500")},
    {"KeypadEnterConfirms",
        [](InputBox &) {
            typeOnFocus("7");
            // Qt reports the keypad's Enter as Key_Enter, a different key from the Key_Return that
            // the other cases press.
            pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
        },
        QStringLiteral("7")},
    {"BackspaceThenEnterConfirmsAnEmptyText",
        [](InputBox &) {
            // The default is selected, so one Backspace empties the line. The confirmed result is
            // an empty text, not a cancel.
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
            // Nothing is selected after typing, so the paste would add to the 70 ones: 70 + 9 =
            // 79, one over the limit of 78. The expected result has none of the nine, not the
            // first eight.
            paste(QStringLiteral("123456789"));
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
            // Typing first shows that a cancel discards an edited text and not just the untouched
            // default.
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
    // Has to stop the test on a mismatch: the expected value is dereferenced below on the strength
    // of the result having one.
    ASSERT_EQ(result.has_value(), GetParam().result.has_value());
    if (result) {
        // Converted to UTF-8 so that a failure prints the Cyrillic text readably.
        EXPECT_EQ(result->toStdString(), GetParam().result->toStdString());
    }
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits, or underscores.
INSTANTIATE_TEST_SUITE_P(InputBox, InputBoxAnswer, testing::ValuesIn(kAnswerCases),
    [](const auto &info) { return std::string(info.param.name); });

// The reasons are compared with the label character for character, so a change of wording in the
// box has to be repeated here.
const QString kEqualsReason = QStringLiteral("Знак «=» не может быть частью номинала");
const QString kCodePageReason = QStringLiteral("Такой знак нельзя сохранить в файле списка");
const QString kLengthReason = QStringLiteral("Номинал может содержать не более 78 знаков");
const QString kOneLineReason = QStringLiteral("Только одна строка, без управляющих знаков");

struct RefusalCase
{
    const char *name;
    // Must cause exactly one refusal and leave the box open: the test counts one beep and goes on
    // to use the box. Typing 79 fours fits, as 78 are taken and only the last is refused.
    Answer refused; // a key or paste that the box refuses, after what the box already holds
    QString text; // what the edit line holds afterwards
    QString reason;
};

const RefusalCase kRefusalCases[] = {
    {"TypedEquals", [](InputBox &) { typeOnFocus("10="); }, QStringLiteral("10"), kEqualsReason},
    {"PastedEquals", [](InputBox &) { paste("1=2"); }, kDefault, kEqualsReason},
    {"DroppedEquals", [](InputBox &box) { dropText(box.lineEdit(), QStringLiteral("1=2")); },
        kDefault, kEqualsReason},
    {"TypedChineseCharacter", [](InputBox &) { typeOnFocus(QStringLiteral("5日")); },
        QStringLiteral("5"), kCodePageReason},
    // One key with the pair of surrogates, as a keyboard or an emoji picker gives it.
    {"TypedEmoji",
        [](InputBox &) {
            typeOnFocus(QStringLiteral("5"));
            sendKey(focused(), Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\U0001F4B0"));
        },
        QStringLiteral("5"), kCodePageReason},
    {"TypedLatinAccent", [](InputBox &) { typeOnFocus(QStringLiteral("é")); }, kDefault,
        kCodePageReason},
    {"The79thCharacter", [](InputBox &) { typeOnFocus(QString(79, QLatin1Char('4'))); },
        QString(78, QLatin1Char('4')), kLengthReason},
    {"PasteOf100Characters", [](InputBox &) { paste(QString(100, QChar(u'ю'))); }, kDefault,
        kLengthReason},
    {"PasteWithALineBreak", [](InputBox &) { paste(QStringLiteral("1\n2")); }, kDefault,
        kOneLineReason},
};

class InputBoxRefusal : public testing::TestWithParam<RefusalCase>
{ };

// The reason is on screen at once, under the edit line, for a screen reader as well, with one
// beep; the next key that is taken clears it.
TEST_P(InputBoxRefusal, SaysWhyUnderTheEditLineUntilTheNextKey)
{
    int beeps = 0;
    // The handler refers to the local counter, so the previous one must be put back before this
    // test ends.
    const auto previous = setBeepHandler([&] { ++beeps; });
    const std::optional<QString> result = answerInputBox([&](InputBox &box) {
        QLineEdit *edit = box.lineEdit();
        QLabel *reason = box.reasonLabel();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        // A failed ASSERT leaves only this lambda. answerInputBox then cancels the open box, and
        // the beep handler is still restored below.
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), kPrompt);
        EXPECT_TRUE(reason->text().isEmpty());
        // Taken while no reason is shown, to prove later that showing one does not resize the box.
        const QSize size = box.size();

        GetParam().refused(box);
        EXPECT_EQ(edit->text(), GetParam().text);
        EXPECT_EQ(reason->text(), GetParam().reason);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(accessible->text(QAccessible::Description), GetParam().reason);
        EXPECT_TRUE(reason->isVisible());
        EXPECT_EQ(reason->textFormat(), Qt::PlainText);
        // The reason must sit between the edit line and the buttons, and be wide enough for its
        // whole text in the label's font.
        EXPECT_GT(reason->geometry().top(), edit->geometry().bottom());
        EXPECT_LT(reason->geometry().bottom(), box.okButton()->geometry().top());
        EXPECT_GE(reason->width(), reason->fontMetrics().horizontalAdvance(GetParam().reason));
        EXPECT_EQ(box.size(), size) << "the box changed its size";

        // End drops any selection and Backspace then deletes one character. A deletion is a taken
        // edit whatever the case left in the line, even 78 characters.
        pressOnFocus(Qt::Key_End);
        pressOnFocus(Qt::Key_Backspace);
        EXPECT_TRUE(reason->text().isEmpty()) << reason->text().toStdString();
        EXPECT_TRUE(accessible->text(QAccessible::Description).isEmpty());
        // Still the one beep of the refusal: the two taken keys were silent.
        EXPECT_EQ(beeps, 1);
        pressOnFocus(Qt::Key_Escape);
    });
    setBeepHandler(previous);
    EXPECT_FALSE(result.has_value());
}

INSTANTIATE_TEST_SUITE_P(InputBox, InputBoxRefusal, testing::ValuesIn(kRefusalCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InputBox, TakenKeysAndPastesMakeNoBeepAndNoReason)
{
    int beeps = 0;
    const auto previous = setBeepHandler([&] { ++beeps; });
    const std::optional<QString> result = answerInputBox([&](InputBox &box) {
        typeOnFocus(QStringLiteral("1,5 руб."));
        paste(QStringLiteral(" №7"));
        dropText(box.lineEdit(), QStringLiteral("€"));
        EXPECT_TRUE(box.reasonLabel()->text().isEmpty());
        pressOnFocus(Qt::Key_Return);
    });
    // Put back before the ASSERT below, which would leave the test on failure.
    setBeepHandler(previous);
    EXPECT_EQ(beeps, 0);
    ASSERT_TRUE(result.has_value());
    // The 8 typed and 3 pasted characters must come first and unbroken, so the dropped € that the
    // next check finds lies behind them.
    EXPECT_TRUE(result->startsWith(QStringLiteral("1,5 руб. №7"))) << result->toStdString();
    EXPECT_TRUE(result->contains(QStringLiteral("€"))) << result->toStdString();
}

TEST(InputBox, OpensWithCaptionPromptAndTheDefaultSelected)
{
    answerInputBox([](InputBox &box) {
        EXPECT_EQ(box.windowTitle(), kCaption);
        EXPECT_EQ(box.promptLabel()->text(), kPrompt);
        EXPECT_LT(box.promptLabel()->geometry().bottom(), box.lineEdit()->geometry().top());
        EXPECT_EQ(focused(), box.lineEdit());
        EXPECT_EQ(box.lineEdit()->text(), kDefault);
        // The selection is what lets the first key replace the default instead of adding to it.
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
            // Tried while the box is open; the click count is checked after it has closed.
            clickThroughWindow(button);
            box.reject();
        },
        kPrompt, &parent);
    EXPECT_EQ(clicks.count(), 0);

    // The same click reaches the button once the box is gone.
    clickThroughWindow(button);
    // The control for the zero above: the helper's click does hit the button, so it was the open
    // box that kept it away.
    EXPECT_EQ(clicks.count(), 1);
}

TEST(InputBox, SurvivesItsParentBeingDestroyedWhileOpen)
{
    // On the heap because the answer deletes it while getText is still running.
    auto *parent = new QWidget;
    parent->show();
    const std::optional<QString> result = answerInputBox(
        [&](InputBox &) {
            typeOnFocus("500");
            // Deletes the box too, as a child of this window, from inside the box's own event
            // loop. getText must still return.
            delete parent;
        },
        kPrompt, parent);
    // The typed 500 is lost with the box: a destroyed box counts as a cancel.
    EXPECT_FALSE(result.has_value());
}

} // namespace
