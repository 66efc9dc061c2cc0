#pragma once

// The counting window. Data flows one way: a handler reads the controls, calls a plain function of
// denomination_files, totals or count_sheet, and writes the controls (or the clipboard, or a
// printer). The grid's list is the only working copy of the denominations; the files are read when
// a currency is chosen and written by the handlers that add and close.

#include "application.h"
#include "denomination_files.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QToolButton;
class OutdatedMark;
struct CountSheet;

namespace Ui {
class TGeneralForm;
}

class TGeneralForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGeneralForm(QWidget *parent = nullptr);
    ~TGeneralForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void MoneyClick(QObject *sender);
    void CalculateClick(QObject *sender);
    void FormShow(QObject *sender);
    void ListMoneyKeyPress(QObject *sender, QChar &key);
    void AddClick(QObject *sender);
    void DeleteClick(QObject *sender);
    void AboutClick(QObject *sender);
    void FormClose(QObject *sender, CloseAction &action);
    void CopySheetClick(QObject *sender);
    void PrintSheetClick(QObject *sender);

    void fitOuterSize();
    // A window shortcut that runs a button's handler as its click does; the button keeps taking
    // no focus, and its tool tip and description name the keys.
    void addButtonShortcut(QToolButton *button, const QList<QKeySequence> &keys,
        const QString &keyNames, void (TGeneralForm::*handler)(QObject *));
    // The list as a count sheet; fails as a calculation of it would.
    CountSheet countSheet() const;
    void showSheetMenu(QWidget *control, const QPoint &position);
    // After a total was shown, a change to the list or the currency may no longer match it.
    void outdateTotal();

    std::unique_ptr<Ui::TGeneralForm> m_ui;
    // Window commands, reached by their shortcuts and from the context menu of the grid and of
    // the total box.
    QAction *m_copySheet = nullptr;
    QAction *m_printSheet = nullptr;
    QMenu *m_sheetMenu = nullptr;
    // How the last load of the selected currency's file went; nothing before the first.
    std::optional<FileResult> m_lastLoad;
    // What the selected currency's file held at its load and what was added to it since.
    KnownDenominations m_known;
    bool m_shown = false;
    // A calculation has written a total; the "0" of the description is no total.
    bool m_totalShown = false;
    std::unique_ptr<OutdatedMark> m_outdatedMark;
    // The window system may tell the frame's size only after the window is mapped.
    bool m_framePending = false;
};
