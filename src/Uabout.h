#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TAboutForm;
}

// The About window: the program's names, version and authors. It is built afresh for every
// showing; whoever creates it shows it modally and destroys it afterwards:
//     AboutForm = new TAboutForm(owner);
//     const auto destroy = qScopeGuard([] { delete AboutForm.data(); });
//     execModal(AboutForm);
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *owner = nullptr);
    ~TAboutForm() override; // defined in Uabout.cpp, where Ui::TAboutForm is complete

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Exit_ButtonClick(QObject *sender);

    std::unique_ptr<Ui::TAboutForm> m_ui; // m_ui->Exit_Button, m_ui->Label1, ..., m_ui->Label9
};

// The About window while it exists; it turns null by itself when the window is destroyed.
extern QPointer<TAboutForm> AboutForm;
