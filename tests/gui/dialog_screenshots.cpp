// Saves pictures of the input box and the About window, for a look at them as a user would see
// them: run under a virtual display, "dark" for a dark palette, e.g.
//     xvfb-run -s "-screen 0 1024x768x24" dialog_screenshots DIR [dark]
#include "Uabout.h"
#include "input_box.h"
#include "picture_test_support.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Saves the dialog that is open once it has been painted, as the screen shows it, and then closes
// it; `first` acts on the dialog before the picture.
void saveWhenShown(
    const QString &dir, const QString &name, const std::function<void(QWidget *)> &first = {})
{
    QTimer::singleShot(500, [dir, name, first] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            std::fprintf(stderr, "dialog_screenshots: no dialog open for %s\n", qPrintable(name));
            QApplication::exit(1);
            return;
        }
        if (first) {
            first(dialog);
            QApplication::processEvents();
        }
        saveWindows({dialog}, QDir(dir).filePath(name + QStringLiteral(".png")));
        dialog->close();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    if (argc > 2 && QByteArray(argv[2]) == "dark")
        QApplication::setPalette(darkPalette());

    saveWhenShown(dir, QStringLiteral("input-box"));
    InputBox::getText(nullptr, QStringLiteral("Ввод нового номинала"),
        QStringLiteral("Введите значение номинала (допускается цифры и запятая)"),
        QStringLiteral("0"));

    // A refused key: its reason under the edit line.
    saveWhenShown(dir, QStringLiteral("input-box-refused"), [](QWidget *dialog) {
        QLineEdit *edit = static_cast<InputBox *>(dialog)->lineEdit();
        for (const QString &key : {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("=")}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
            QApplication::sendEvent(edit, &press);
        }
    });
    InputBox::getText(nullptr, QStringLiteral("Ввод нового номинала"),
        QStringLiteral("Введите значение номинала (допускается цифры и запятая)"),
        QStringLiteral("0"));

    saveWhenShown(dir, QStringLiteral("about"));
    TAboutForm about;
    about.exec();
    return 0;
}
