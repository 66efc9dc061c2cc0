#include "Uabout.h"

#include "contrast.h"
#include "form.h"
#include "guarded_handler.h"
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

// The titles are navy where navy reads on the window colour; on a dark one they take the palette's
// link colour, brought towards the text colour as far as it needs to read.
void keepLegible(QLabel *title, const QPalette &form)
{
    const QColor ground = form.color(QPalette::Window);
    if (contrastRatio(title->palette().color(QPalette::WindowText), ground) >= kTextContrast)
        return;
    const QColor readable
        = readableOn(ground, form.color(QPalette::Link), form.color(QPalette::WindowText));
    QPalette palette = title->palette();
    for (const QPalette::ColorGroup group :
        {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, readable);
    title->setPalette(palette);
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
    for (QLabel *title : {m_ui->Label1, m_ui->Label9}) {
        title->move((width() - title->width()) / 2, title->y());
        keepLegible(title, palette());
    }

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
