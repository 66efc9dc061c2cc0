#pragma once

#include "list_format.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A modal dialog that asks for one line of text: the caption as its title, the prompt above the
// edit line, OK (the default button, Enter) and Cancel (Esc). Closing it counts as Cancel.
//
// The text becomes one line of a denomination file, so the box refuses what that line could not
// give back as typed: a control character, a character outside the file's code page, "=" (the
// list ends a denomination there) and a text longer than maxLength. A refused key or paste leaves
// the text as it was, beeps, and says why on the line under the edit line until the next key.
class InputBox : public QDialog
{
    Q_OBJECT
public:
    // One byte a character in the file: the longest line that a load gives back whole.
    static constexpr int maxLength = int(kLongestName);

    InputBox(const QString &caption, const QString &prompt, const QString &defaultText,
        QWidget *parent = nullptr);

    // Shows a box modally over parent; the text exactly as typed when confirmed, nothing when
    // cancelled or closed.
    static std::optional<QString> getText(
        QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText);

    QString text() const;

    QLabel *promptLabel() const { return m_prompt; }
    QLineEdit *lineEdit() const { return m_edit; }
    // Why the last key or paste was refused; empty when nothing was.
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReason(const QString &reason);

    QLabel *m_prompt;
    QLineEdit *m_edit;
    QLabel *m_reason;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
