/*
 * A dialog for editing serial-port settings, plus a helper that opens it for a port. The
 * constructor builds one combo per setting, each item carrying its value as item data, then fills
 * the port list and selects the given values. A file-system watcher on the device folders rebuilds
 * the port list as adapters come and go. Settings() reads the combos back into a copy of the
 * starting settings, and ShowSetupDialog applies and stores that copy when the dialog is accepted.
 */
#include "panels/ComPortSetupDlg.h"

#include "comm/ComPort.h"
#include "comm/PortCatalogue.h"
#include "widgets/MessageBoxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* AddRow(QFormLayout* form, const QString& caption, const char* name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    auto* label = new QLabel(caption, parent);
    label->setBuddy(combo);
    form->addRow(label, combo);
    return combo;
}

// Leaves the combo's current item as it is when no item carries the value, so a stored value
// absent from the list changes nothing.
void Select(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

TComPortSetupDlg::TComPortSetupDlg(const TComPortSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings), FWatcher(new QFileSystemWatcher(this))
{
    setWindowTitle(QStringLiteral("Port Settings"));
    setObjectName(QStringLiteral("ComPortSetupDlg"));
    auto* form = new QFormLayout;
    cbPort = AddRow(form, QStringLiteral("Port:"), "cbPort", this);
    cbPort->setEditable(true);
    cbPort->setMinimumWidth(420);
    cbBaudRate = AddRow(form, QStringLiteral("Baud rate:"), "cbBaudRate", this);
    cbBaudRate->setEditable(true);
    for (const QString& rate : StandardBaudRates())
        cbBaudRate->addItem(rate, rate.toInt());
    cbDataBits = AddRow(form, QStringLiteral("Data bits:"), "cbDataBits", this);
    // Items show text but carry the enum as an int, which Select matches and Settings() casts back
    // to the enum type.
    for (auto bits : {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7, QSerialPort::Data8})
        cbDataBits->addItem(DataBitsText(bits), int(bits));
    cbParity = AddRow(form, QStringLiteral("Parity:"), "cbParity", this);
    for (auto parity : {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                        QSerialPort::MarkParity, QSerialPort::SpaceParity})
        cbParity->addItem(ParityText(parity), int(parity));
    cbStopBits = AddRow(form, QStringLiteral("Stop bits:"), "cbStopBits", this);
    for (auto stop : {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop})
        cbStopBits->addItem(StopBitsText(stop), int(stop));
    cbFlowControl = AddRow(form, QStringLiteral("Flow control:"), "cbFlowControl", this);
    for (const QString& flow : FlowControlTexts())
        cbFlowControl->addItem(flow, flow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* refresh = buttons->addButton(QStringLiteral("Refresh"), QDialogButtonBox::ActionRole);
    connect(refresh, &QPushButton::clicked, this, &TComPortSetupDlg::RefreshPorts);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Ports come and go with their adapters; the device folders tell us when. The folder of stable names
    // appears with the first adapter plugged in, so it is looked for again whenever /dev changes.
    const auto watchDeviceFolders = [this] {
        for (const QString& dir : {QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")}) {
            // The contains check stops a folder from being added twice when this lambda reruns on
            // every directory change.
            if (QDir(dir).exists() && !FWatcher->directories().contains(dir))
                FWatcher->addPath(dir);
        }
    };
    watchDeviceFolders();
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this, watchDeviceFolders] {
        watchDeviceFolders();
        RefreshPorts();
    });

    // The list must exist before the stored values are set. RefreshPorts falls back to
    // FSettings.Port while the edit text is still empty.
    RefreshPorts();
    // Shows the bare port name rather than an item's text with details. Settings() then finds no
    // item with that text and takes the trimmed text itself as the port.
    cbPort->setEditText(settings.Port);
    // A stored rate that no item carries is added first, so Select finds it instead of leaving
    // another rate shown.
    if (cbBaudRate->findData(settings.BaudRate) < 0)
        cbBaudRate->addItem(QString::number(settings.BaudRate), settings.BaudRate);
    Select(cbBaudRate, settings.BaudRate);
    Select(cbDataBits, int(settings.DataBits));
    Select(cbParity, int(settings.Parity));
    Select(cbStopBits, int(settings.StopBits));
    Select(cbFlowControl, settings.FlowControl);
}

void TComPortSetupDlg::RefreshPorts()
{
    // Keeps the user's choice across a rebuild: the stored port while the field is empty,
    // otherwise the name Settings() maps the shown text to.
    const QString current = cbPort->currentText().isEmpty() ? FSettings.Port : Settings().Port;
    cbPort->clear();
    // Each port gives one item for its plain name and, when it has one, a second for its stable
    // name. Both items show the same details and carry the bare name as data.
    for (const TPortEntry& entry : PortCatalogue::AvailablePorts()) {
        QStringList facts;
        for (const QString& fact : {entry.Description, entry.Manufacturer, entry.SerialNumber}) {
            if (!fact.isEmpty())
                facts << fact;
        }
        const QString details =
            facts.isEmpty() ? QString() : QStringLiteral("  (") + facts.join(QLatin1String(", ")) + ')';
        cbPort->addItem(entry.Name + details, entry.Name);
        if (!entry.StableName.isEmpty())
            cbPort->addItem(entry.StableName + details, entry.StableName);
    }
    // Reselects the remembered port if an item still carries it. A port that has gone stays as
    // edit text so the choice is not lost.
    const int index = cbPort->findData(current);
    if (index >= 0)
        cbPort->setCurrentIndex(index);
    else
        cbPort->setEditText(current);
}

TComPortSettings TComPortSetupDlg::Settings() const
{
    TComPortSettings s = FSettings;
    // Item text includes the details, so a match means a pick from the list and the item's data
    // gives the bare name. Typed text matches no item and is used trimmed.
    const int index = cbPort->findText(cbPort->currentText());
    s.Port = index >= 0 ? cbPort->itemData(index).toString() : cbPort->currentText().trimmed();
    bool ok = false;
    // Text that is not a positive integer, such as "abc" or "0", keeps the starting rate.
    const int rate = cbBaudRate->currentText().toInt(&ok);
    if (ok && rate > 0)
        s.BaudRate = rate;
    s.DataBits = QSerialPort::DataBits(cbDataBits->currentData().toInt());
    s.Parity = QSerialPort::Parity(cbParity->currentData().toInt());
    s.StopBits = QSerialPort::StopBits(cbStopBits->currentData().toInt());
    s.FlowControl = cbFlowControl->currentData().toString();
    return s;
}

void ShowSetupDialog(TComPort* port, QWidget* parent)
{
    auto* dialog = new TComPortSetupDlg(port->Settings(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // QPointer because the dialog is non-modal and outlives this call: if the port is destroyed
    // before OK, the accepted handler returns without doing anything.
    const QPointer<TComPort> target(port);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, target, parent] {
        if (!target)
            return;
        target->SetSettings(dialog->Settings());
        // The settings are applied to the port before being stored. A non-empty text returned by
        // StoreSettings is shown as an error.
        const QString error = target->StoreSettings();
        if (!error.isEmpty())
            MessageBoxes::Error(parent, error);
    });
    dialog->open();
}
