#pragma once

#include <QString>

class QLabel;
class QLineEdit;

// Marks the figure in a read-only line edit as outdated: the box tinted amber behind the figure,
// which keeps the colour of text, and a word at its right end that gives way to the figure, so
// that the mark does not rest on colour alone; the note becomes the box's tool tip and
// description.
class OutdatedMark
{
public:
    OutdatedMark(QLineEdit *box, const QString &word, const QString &note);

    bool shown() const { return m_outdated; }
    // Shows the mark (again, fitted to the figure the box holds now), or takes it away.
    void show(bool outdated);

private:
    QLineEdit *m_box;
    QString m_wordText;
    QString m_note;
    QLabel *m_word = nullptr; // made with the first mark
    bool m_outdated = false;
};
