#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A modal dialog that asks for one line of text: the caption as its title, the prompt above the
// edit line, OK (the default button, Enter) and Cancel (Esc). Closing it counts as Cancel.
class InputBox : public QDialog
{
    Q_OBJECT
public:
    static constexpr int maxLength = 255;

    InputBox(const QString &caption, const QString &prompt, const QString &defaultText,
        QWidget *parent = nullptr);

    // Shows a box modally over parent; the text exactly as typed when confirmed, nothing when
    // cancelled or closed.
    static std::optional<QString> getText(
        QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText);

    QString text() const;

    QLabel *promptLabel() const { return m_prompt; }
    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLabel *m_prompt;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
