#include "comm/InstrumentSearch.h"

#include "comm/APPDataModule.h"
#include "comm/PortCatalogue.h"
#include "comm/RegisterTransaction.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QStringList CataloguePortNames()
{
    QStringList names;
    for (const TPortEntry& entry : PortCatalogue::AvailablePorts())
        names << entry.Name;
    return names;
}

const QString DeviceIdField = QStringLiteral("ManufacturerDeviceID");

} // namespace

// The procedure the search puts into the answer slot; its type tells whether the slot still holds it.
QStringList AcceptedPrefixes(TDeviceClass deviceClass)
{
    if (deviceClass == dcK7290)
        return {QStringLiteral("K7290"), QStringLiteral("K7260")};
    return {QStringLiteral("K2040"), QStringLiteral("K2030")};
}

QString FoundMessage(TDeviceClass deviceClass)
{
    return deviceClass == dcK7290 ? QStringLiteral("K7290 FOUND!") : QStringLiteral("K2040/2045 FOUND!");
}

QString NotMatchingMessage(TDeviceClass deviceClass)
{
    return deviceClass == dcK7290 ? QStringLiteral("not K7290/7260!") : QStringLiteral("not K2040/2045!");
}

bool IsAcceptedIdentity(TDeviceClass deviceClass, const QString& deviceId)
{
    return AcceptedPrefixes(deviceClass).contains(deviceId.left(5));
}

TInstrumentSearch::TInstrumentSearch(TAPPDataModule* dataModule, QObject* parent)
    : QObject(parent), ListPorts(CataloguePortNames), ModBus(std::make_unique<TMBK7180>()),
      FDataModule(dataModule)
{
}

TInstrumentSearch::~TInstrumentSearch()
{
    if (FSearching && FDataModule) {
        // Our own read is still on the line: closing reports it back to us, where it is ignored.
        FSearching = false;
        FWaiting = false;
        FDataModule->ComPort1->Close();
        FDataModule->ComPort1->SetPort(FPortBefore);
        FDataModule->ComPort1->SetBaudRate(FBaudRateBefore);
    }
}

void TInstrumentSearch::Start()
{
    if (FSearching || !FDataModule)
        return;
    FSearching = true;
    IsAbort = false;
    FLines.clear();
    FFoundPort.clear();
    FIndex = -1;
    FPorts = ListPorts ? ListPorts() : QStringList();
    TComPort* port = FDataModule->ComPort1;
    // The line is ours for the search; whatever was still queued goes back to its owner unanswered.
    port->Close();
    FPortBefore = port->Port();
    FBaudRateBefore = port->BaudRate();
    // Only for the search: the stored settings keep their rate.
    port->SetBaudRate(SearchBaudRate);

    Q_EMIT Started();
    TryNextPort();
}

void TInstrumentSearch::Abort()
{
    if (FSearching)
        IsAbort = true;
}

void TInstrumentSearch::SetLine(int index, const QString& text)
{
    if (index == FLines.size())
        FLines.append(text);
    else
        FLines[index] = text;
    Q_EMIT LineChanged(index, text);
}

void TInstrumentSearch::TryNextPort()
{
    if (!FSearching)
        return;
    if (!FDataModule || IsAbort || FIndex + 1 >= FPorts.size()) {
        Finish(false);
        return;
    }
    ++FIndex;
    const QString name = FPorts[FIndex];
    TComPort* port = FDataModule->ComPort1;
    port->SetPort(name);
    SetLine(FIndex, name + QLatin1String(InstrumentSearchTexts::Searching));

    bool opened = false;
    {
        // A port that cannot be opened is reported on its line, not in a message box of its own.
        const QSignalBlocker quiet(FDataModule);
        opened = port->Open();
    }
    if (!opened) {
        SetLine(FIndex,
                FLines[FIndex] + QLatin1String(InstrumentSearchTexts::CannotOpen) + port->LastError());
        // Next port on the next pass of the event loop, so the line is drawn and a long list of dead
        // ports never recurses.
        QTimer::singleShot(0, this, &TInstrumentSearch::TryNextPort);
        return;
    }
    IsRightPort = false;
    if (!SendRxCOMItem(DeviceIdField)) {
        // The identity register is in every map; a map without it could never find anything.
        SetLine(FIndex, FLines[FIndex] + QLatin1String(InstrumentSearchTexts::NoDevice));
        Finish(false);
    }
}

bool TInstrumentSearch::SendRxCOMItem(const QString& AField)
{
    IsTimeOut = false;
    IsAnswer = false;
    const TRegisterTransaction read = MakeRegisterTransaction(*ModBus, mbaRead, AField);
    if (!read)
        return false;
    TxItem = read.Item;
    // Its report comes here, whatever window is in front; none reaches a search that is gone.
    TxItem->Owner = {this, [this](const TComQueueItemPtr& item) { OnReceivePacket(item); }};
    FWaiting = true;
    FDataModule->COM_SendStr(TxItem);
    return true;
}

void TInstrumentSearch::OnReceivePacket(const TComQueueItemPtr& item)
{
    // A late answer may report the item a second time; the port has been judged already.
    if (item != TxItem || !FSearching || !FWaiting || item->Access != mbaRead)
        return;
    FWaiting = false;
    IsAnswer = true;
    if (!item->IsAnswered()) {
        IsTimeOut = true;
    } else {
        const TModBusTokens tokens = ModBus->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
        IsTimeOut = false;
        if (item->Field == DeviceIdField)
            IsRightPort = IsAcceptedIdentity(DeviceClass, tokens.DataAsString);
    }
    // Closing the port from inside the engine's report would pull the line away under it.
    QTimer::singleShot(0, this, &TInstrumentSearch::PortDone);
}

void TInstrumentSearch::PortDone()
{
    if (!FSearching)
        return;
    if (!FDataModule) {
        Finish(false);
        return;
    }
    const QString line = FLines.value(FIndex);
    TComPort* port = FDataModule->ComPort1;
    if (IsTimeOut) {
        SetLine(FIndex, line + QLatin1String(InstrumentSearchTexts::NoDevice));
    } else if (IsRightPort) {
        SetLine(FIndex, line + FoundMessage(DeviceClass));
        FFoundPort = FPorts[FIndex];
        port->SetPort(FFoundPort);
        Finish(true);
        return;
    } else {
        SetLine(FIndex, line + NotMatchingMessage(DeviceClass));
    }
    port->Close();
    TryNextPort();
}

void TInstrumentSearch::Finish(bool found)
{
    FSearching = false;
    FWaiting = false;
    if (FDataModule) {
        TComPort* port = FDataModule->ComPort1;
        port->Close();
        if (!found) {
            port->SetPort(FPortBefore);
            port->SetBaudRate(FBaudRateBefore);
        }
    }
    Q_EMIT Finished(found);
}
