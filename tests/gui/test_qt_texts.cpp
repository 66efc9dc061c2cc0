/*
 * Checks that Qt's own captions turn Russian once createWindow() has run, while the program's own
 * texts stay the same. An edit line's context menu stands for Qt's texts; the main window, About,
 * a message box and the input box stand for the program's. The test records both kinds before
 * createWindow(), records them again after it, and compares the lists. At the end it destroys the
 * window and the application object and expects the first menu captions back.
 */
#include "Uabout.h"
#include "Ugeneral.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "message_box.h"
#include "value_list_editor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

bool hasCyrillic(const QString &text)
{
    for (const QChar c : text) {
        // The range runs from U+0410 (А) to U+044F (я), so Ё and ё lie outside it. One letter
        // within it is enough.
        if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            return true;
    }
    return false;
}

// The captions of an edit line's own context menu, which Qt makes.
QStringList editMenuTexts()
{
    QLineEdit edit(QStringLiteral("100"));
    // The caller owns this menu, which is also a child of the edit line. Declared after it, the
    // menu is destroyed first; the other way round it would be deleted twice.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // A separator has no caption and would fail the later check for Cyrillic letters.
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Every text a window and its controls show, named by the control.
QStringList textsOf(const QWidget *window)
{
    QStringList texts {window->windowTitle()};
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        QString text;
        if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            text = button->text();
        else if (const auto *label = qobject_cast<const QLabel *>(control))
            text = label->text();
        else if (const auto *group = qobject_cast<const QGroupBox *>(control))
            text = group->title();
        else if (const auto *edit = qobject_cast<const QLineEdit *>(control))
            text = edit->text();
        if (const auto *grid = qobject_cast<const ValueListEditor *>(control))
            text = grid->titleCaptions().join(QLatin1Char('|'));
        // A control without texts still adds an entry, such as "Add=||", so one that appears,
        // vanishes or changes place also breaks the comparison.
        texts << control->objectName() + QLatin1Char('=') + text + QLatin1Char('|')
                + control->toolTip() + QLatin1Char('|') + control->accessibleName();
    }
    return texts;
}

struct ShownTexts
{
    QStringList window;
    QStringList about;
    QStringList messageBoxButtons;
    QStringList inputBoxButtons;
};

class QtTexts : public MainWindowTest
{
protected:
    // The main window shown, About, a message box and the input box of «Добавить...».
    ShownTexts shownTexts(TGeneralForm &form)
    {
        ShownTexts shown;
        shown.window = textsOf(&form);
        TAboutForm about(&form);
        shown.about = textsOf(&about);
        ModalAnswerer answers;
        // Both answers are registered before either dialog opens, in the order of opening.
        answers.addMessageBox();
        answers.add([&](QWidget *dialog) {
            for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                shown.inputBoxButtons << button->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        showMessageBox(QStringLiteral("Файл не удается открыть"));
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("Add")), Qt::LeftButton);
        EXPECT_EQ(answers.answered(), 2);
        // The expectation above does not stop the test, so front() needs its own guard against an
        // empty list.
        if (!answers.boxes().empty())
            shown.messageBoxButtons = answers.boxes().front().buttons;
        return shown;
    }
};

TEST_F(QtTexts, QtsOwnAreRussianAndTheProgramsOwnStayAsTheyAre)
{
    // Without the application object Qt speaks English.
    const QStringList english = editMenuTexts();
    // An empty list would let the loops over the captions pass without checking anything.
    ASSERT_FALSE(english.isEmpty());
    for (const QString &text : english)
        ASSERT_FALSE(hasCyrillic(text)) << text.toStdString();
    ShownTexts before;
    {
        TGeneralForm plain;
        plain.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
        before = shownTexts(plain);
        plain.hide();
    }
    // Pins the starting value, so that the later comparison cannot succeed on two empty lists.
    ASSERT_EQ(before.messageBoxButtons, QStringList({QStringLiteral("OK")}));

    createWindow();
    showWindow();
    const QStringList russian = editMenuTexts();
    ASSERT_EQ(russian.size(), english.size());
    for (const QString &text : russian)
        EXPECT_TRUE(hasCyrillic(text)) << "not in Russian: " << text.toStdString();
    const ShownTexts after = shownTexts(*m_form);
    EXPECT_EQ(after.window, before.window);
    EXPECT_EQ(after.about, before.about);
    EXPECT_EQ(after.messageBoxButtons, before.messageBoxButtons);
    EXPECT_EQ(after.inputBoxButtons, before.inputBoxButtons);

    // The run's end takes Qt's Russian texts along.
    m_form.reset();
    m_application.reset();
    EXPECT_EQ(editMenuTexts(), english);
}

} // namespace
