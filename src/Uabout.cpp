#include "Uabout.h"

#include "application.h"
#include "form.h"
#include "ui_Uabout.h"

#include <QKeyEvent>
#include <QShowEvent>

QPointer<TAboutForm> AboutForm;

namespace {

// The form description gives font sizes in points at 96 pixels per inch, the resolution its pixel
// geometry is laid out at; pixel heights keep text and geometry in proportion on any display.
QFont inPixels(const QFont &designed)
{
    const int pixels
        = designed.pixelSize() > 0 ? designed.pixelSize() : qRound(designed.pointSizeF() * 96 / 72);
    QFont font = formFont(designed.family(), pixels);
    font.setBold(designed.bold());
    return font;
}

void usePixelFonts(QWidget *form)
{
    form->setFont(inPixels(form->font()));
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(inPixels(widget->font()));
    }
}

} // namespace

TAboutForm::TAboutForm(QWidget *owner)
    : QDialog(owner)
    , m_ui(std::make_unique<Ui::TAboutForm>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    usePixelFonts(this);

    // Labels size themselves to their text; the two titles stay centred whatever their width.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    for (QLabel *title : {m_ui->Label1, m_ui->Label9})
        title->move((width() - title->width()) / 2, title->y());

    connect(m_ui->Exit_Button, &QPushButton::clicked, this,
        guarded([this] { Exit_ButtonClick(m_ui->Exit_Button); }));
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // No button is the cancel button, so Escape leaves the window open.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on the screen at every showing, where a dialog would otherwise sit over its owner.
    centreOnScreen(this);
}

void TAboutForm::Exit_ButtonClick(QObject * /*sender*/)
{
    close();
}
