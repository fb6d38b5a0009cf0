/*
 * Builds the login dialog: a list of user levels and, for the two higher levels, an access-code
 * field that appears only while one of them is chosen. Choosing a level switches the group box
 * between its two fixed heights. Login accepts the first level at once and the other two only with
 * the matching code, leaving the chosen index in FUserIndex. The global LoginDlg points at the
 * live dialog and turns null once it is destroyed, which the main window checks so it never opens
 * a second one.
 */
#include "app/LoginDlg.h"

#include "comm/APPDataModule.h"
#include "widgets/MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TLoginDlg> LoginDlg;

namespace {

// The access code shows one "*" per character, whatever bullet the desktop style would use.
class TAsteriskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TLoginDlg::TLoginDlg(QWidget* parent)
    : QDialog(parent), AdvGroupBox1(new QGroupBox(QStringLiteral("Login"), this)),
      cbUser(new QComboBox(AdvGroupBox1)), lblPassword(new QLabel(QStringLiteral("Password:"), AdvGroupBox1)),
      EPassword(new QLineEdit(AdvGroupBox1)), btnLogin(new QPushButton(QStringLiteral("Login"), this)),
      Button2(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Login to Instrument"));
    setObjectName(QStringLiteral("LoginDlg"));
    AdvGroupBox1->setObjectName(QStringLiteral("AdvGroupBox1"));
    cbUser->setObjectName(QStringLiteral("cbUser"));
    EPassword->setObjectName(QStringLiteral("EPassword"));
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    Button2->setObjectName(QStringLiteral("Button2"));

    cbUser->addItems({QStringLiteral("Standard Access"), QStringLiteral("Restricted Access"),
                      QStringLiteral("Protected Access")});
    cbUser->setCurrentIndex(0);
    auto* asterisks = new TAsteriskStyle;
    // setStyle does not take ownership of the style, so parenting it to the field frees it
    // together with the field.
    asterisks->setParent(EPassword);
    EPassword->setStyle(asterisks);
    EPassword->setEchoMode(QLineEdit::Password);

    auto* userLabel = new QLabel(QStringLiteral("User:"), AdvGroupBox1);
    userLabel->setBuddy(cbUser);
    lblPassword->setBuddy(EPassword);
    auto* form = new QFormLayout(AdvGroupBox1);
    form->setContentsMargins(8, 4, 8, 4);
    form->setVerticalSpacing(6);
    form->addRow(userLabel, cbUser);
    form->addRow(lblPassword, EPassword);

    btnLogin->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AdvGroupBox1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(240, 146);

    // Only the user list shows until a level with an access code is chosen.
    AdvGroupBox1->setFixedHeight(GroupHeightUserOnly);
    lblPassword->hide();
    EPassword->hide();

    // Connected after setCurrentIndex(0), so building the dialog does not run cbUserChange.
    connect(cbUser, &QComboBox::currentIndexChanged, this, &TLoginDlg::cbUserChange);
    connect(btnLogin, &QPushButton::clicked, this, &TLoginDlg::btnLoginClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    LoginDlg = this;
}

TLoginDlg::~TLoginDlg() = default;

void TLoginDlg::cbUserChange()
{
    // Indexes 1 and 2 need a code. The field is cleared on each switch so a code typed for one
    // level is not carried over to another.
    if (cbUser->currentIndex() == 1 || cbUser->currentIndex() == 2) {
        AdvGroupBox1->setFixedHeight(GroupHeightWithPassword);
        EPassword->clear();
        lblPassword->show();
        EPassword->show();
    } else {
        lblPassword->hide();
        EPassword->hide();
        AdvGroupBox1->setFixedHeight(GroupHeightUserOnly);
    }
}

void TLoginDlg::btnLoginClick()
{
    const int index = cbUser->currentIndex();
    if (index == 0) {
        FUserIndex = 0;
        accept();
        return;
    }
    // The bounds keep the look-up inside the code table. An index of -1, with nothing chosen,
    // fails both tests and falls through to the wrong-code message.
    if (index > 0 && index < 3 && EPassword->text() == QLatin1String(UserPassword[index])) {
        FUserIndex = index;
        accept();
        return;
    }
    // After a wrong code the dialog stays open, with the field emptied and focused for another
    // try.
    MessageBoxes::Information(this, QStringLiteral("Wrong Password Entered!"));
    EPassword->clear();
    EPassword->setFocus();
}
