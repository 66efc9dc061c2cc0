#include "outdated_mark.h"

#include "contrast.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// The figure's strokes are thinner than a pixel at their edges, so the screen shows a little less
// contrast than the two colours have: the tint keeps a tenth in hand.
constexpr double kTintContrast = kTextContrast * 1.1;

// An amber wash over the box's own base, as strong as the figure's contrast allows: it keeps the
// contrast at the legible level, or where the palette's own is lower, at the palette's own. A
// light amber suits light bases; where it would cost a dark base its contrast with a light text,
// a dark amber deepens the base instead.
QColor outdatedTint(const QColor &base, const QColor &text)
{
    const double required = qMin(kTintContrast, contrastRatio(text, base));
    for (const QColor &amber : {QColor(255, 191, 0), QColor(64, 32, 0)}) {
        for (int percent = 30; percent > 0; percent -= 5) {
            const QColor tint = blend(base, amber, percent / 100.0);
            if (tint != base && contrastRatio(text, tint) >= required)
                return tint;
        }
    }
    return base;
}

// The word's distance from the box's right edge, and from the figure.
constexpr int kMarkerInset = 4;
constexpr int kMarkerGap = 2;

// The width of the line that a line edit without text margins shows its text in, and the width
// that its text needs there to stand whole, as QLineEdit reckons them: a text that needs more is
// scrolled so that its end shows.
int figureLineWidth(const QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame()
        ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    // QLineEdit keeps two pixels on either side of its line.
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() - 4;
}

int figureWidth(const QLineEdit *box)
{
    const QFontMetrics metrics = box->fontMetrics();
    // The caret's pixel and the bearings that reach out of the glyphs' boxes.
    return metrics.horizontalAdvance(box->text()) + 1 + qMax(0, -metrics.minLeftBearing())
        + qMax(0, -metrics.minRightBearing());
}
} // namespace

OutdatedMark::OutdatedMark(QLineEdit *box, const QString &word, const QString &note)
    : m_box(box)
    , m_wordText(word)
    , m_note(note)
{ }

void OutdatedMark::show(bool outdated)
{
    m_outdated = outdated;
    QLineEdit *box = m_box;
    if (outdated) {
        // The figure keeps the colour of text, so that it stays legible; the tinted box and a word
        // at its right end tell the mark, the word also to whom colours look alike.
        QPalette tinted = box->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            tinted.setColor(group, QPalette::Base,
                outdatedTint(
                    tinted.color(group, QPalette::Base), tinted.color(group, QPalette::Text)));
        }
        box->setPalette(tinted);
        if (!m_word) {
            m_word = new QLabel(m_wordText, box);
            m_word->setForegroundRole(QPalette::Text);
            QFont italic = box->font();
            italic.setItalic(true);
            m_word->setFont(italic);
            m_word->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The box's tool tip and context menu, also over the word.
            m_word->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // The word gives way to the figure: shortened to the room that the whole figure leaves,
        // or gone where not a letter of it fits.
        // The label is wider than the word's advance by what its italic letters lean out.
        const QFontMetrics metrics(m_word->font());
        m_word->setText(m_wordText);
        const int lean = m_word->sizeHint().width() - metrics.horizontalAdvance(m_wordText);
        const int room = figureLineWidth(box) - figureWidth(box) - kMarkerGap - lean;
        const QString word = metrics.horizontalAdvance(m_wordText) <= room
            ? m_wordText
            : metrics.elidedText(m_wordText, Qt::ElideRight, qMax(0, room));
        if (word.isEmpty() || word == QStringLiteral("…")) {
            box->setTextMargins(QMargins());
            m_word->hide();
        } else {
            m_word->setText(word);
            const int width = metrics.horizontalAdvance(word) + lean;
            m_word->setGeometry(box->width() - width - kMarkerInset, 0, width, box->height());
            box->setTextMargins(0, 0, width + kMarkerGap, 0);
            m_word->show();
        }
    } else {
        // Back to the palette the box inherits, and to the whole width for the figure.
        box->setPalette(QPalette());
        box->setTextMargins(QMargins());
        if (m_word)
            m_word->hide();
    }
    const QString note = outdated ? m_note : QString();
    box->setToolTip(note);
    box->setAccessibleDescription(note);
}
