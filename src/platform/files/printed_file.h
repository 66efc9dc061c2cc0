#pragma once

#include <QString>

// The file that a print writes into: whether it was there before the print, whether it holds a
// whole PDF afterwards, and its name as the user's system writes it.
class PrintedFile
{
public:
    // Notes whether the file is there now, before the print.
    explicit PrintedFile(const QString &path);

    // A PDF is written front to back and ends in its cross-reference table, which its last lines
    // point to: a write that stopped short (a full disk, a folder gone) leaves no such end.
    bool isWholePdf() const;
    // What is left of a file that the print made is no sheet: it goes. One that was there before
    // the print stays.
    void removeIfMade() const;
    QString shownName() const;

private:
    QString m_path;
    bool m_existed = false;
};
