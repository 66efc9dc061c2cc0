#include "message_box.h"

#include "form.h"
#include "termination.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QString &title()
{
    static QString current;
    return current;
}

// The program's boxes: its title, the text as it stands (never markup), modal for the whole
// program.
void prepareBox(QMessageBox &box, QMessageBox::Icon icon, const QString &text)
{
    box.setWindowTitle(applicationTitle());
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
}

void showBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box;
    prepareBox(box, icon, text);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    execModal(&box);
}

} // namespace

QString applicationTitleFromPath(const QString &programPath)
{
    QString name = programFileName(programPath);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.front() + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return title();
}

void setApplicationTitle(const QString &newTitle)
{
    title() = newTitle;
}

QString exceptionDisplayText(const QString &message)
{
    // Every character outside ASCII is a byte of 0x80 or more in the code page, or "?" when the
    // code page lacks it: either way it sorts after ".", as its UTF-16 unit does.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void showMessageBox(const QString &text)
{
    showBox(QMessageBox::NoIcon, text);
}

void showException(const QString &message)
{
    showBox(QMessageBox::Critical, exceptionDisplayText(message));
}

bool askToRetry(
    const QString &text, const QString &detail, const QString &retry, const QString &giveUp)
{
    QMessageBox box;
    prepareBox(box, QMessageBox::Warning, text);
    box.setInformativeText(detail);
    QPushButton *again = box.addButton(retry, QMessageBox::AcceptRole);
    box.addButton(giveUp, QMessageBox::DestructiveRole);
    box.setDefaultButton(again);
    // No escape button: Esc and the box's own close button do nothing, so that giving up is
    // always a deliberate click.
    execModal(&box);
    return box.clickedButton() == again;
}
