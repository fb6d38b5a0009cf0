// "Login to Instrument": choose a user level; the two higher ones need their access code.
#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TLoginDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int GroupHeightUserOnly = 57;
    static constexpr int GroupHeightWithPassword = 89;

    explicit TLoginDlg(QWidget* parent = nullptr);
    ~TLoginDlg() override;

    QGroupBox* AdvGroupBox1;
    QComboBox* cbUser;
    QLabel* lblPassword;
    QLineEdit* EPassword;
    QPushButton* btnLogin;
    QPushButton* Button2;

    // The list index of the accepted level; valid after the dialog closed with OK.
    int FUserIndex = 0;

    void cbUserChange();
    void btnLoginClick();
};

extern QPointer<TLoginDlg> LoginDlg;
