#pragma once

// The counting window. Data flows one way: a handler reads the controls, calls a plain function of
// denomination_files or totals, and writes the controls. The grid's list is the only working copy
// of the denominations; the files are read when a currency is chosen and written by the handlers
// that add and close.

#include "application.h"
#include "denomination_files.h"

#include <QWidget>

#include <memory>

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

    void fitOuterSize();

    std::unique_ptr<Ui::TGeneralForm> m_ui;
    // How the last load of the selected currency's file went.
    LoadResult m_lastLoad = LoadResult::NotLoaded;
    // What the selected currency's file held at its load and what was added to it since.
    KnownDenominations m_known;
    bool m_shown = false;
    // The window system may tell the frame's size only after the window is mapped.
    bool m_framePending = false;
};

extern TGeneralForm *GeneralForm;
