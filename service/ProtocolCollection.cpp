/*
 * Reads what an instrument's report protocol needs and keeps it in a TReportData. Start queues
 * reads through the send function given at construction and keeps each queued item in FItems. For
 * the K6040 it hands reading and storing to TK6040ProtocolCollection and routes that collection's
 * items through Send; otherwise it makes one register read per field, and Store writes each
 * answered one into the identity or the record FindSetting names. End runs once, after the last
 * report, after the detector's Finished, or from the event loop when nothing was queued: it blanks
 * each field whose read brought no value, copies the autosampler records into the data and emits
 * Finished.
 */
#include "service/ProtocolCollection.h"

#include "autosampler/core/K7180Records.h"
#include "autosampler/core/SettingsTables.h"
#include "comm/RegisterTransaction.h"
#include "modbus/DeviceData.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ProtocolCollection.h"

#include <QTimer>

namespace {

// A timed-out, refused or never-sent read counts as no value.
bool HasValue(const TComQueueItem& item)
{
    return item.IsAnswered() && !item.IsRefused();
}

// An item still Pending at this point was never sent.
QString WhyNoValue(const TComQueueItem& item)
{
    return item.Outcome == TComOutcome::Pending ? QStringLiteral("not sent: the line was closed")
                                                : item.FailureText();
}

using TText = std::pair<const char*, QString TCommon_Data_DeviceData::*>;
// Store and Blank share this table; these five fields are kept as the answer's text form.
const TText IdentityTexts[] = {
    {"ManufacturerDeviceID", &TCommon_Data_DeviceData::ManufacturerDeviceID},
    {"ManufacturerID", &TCommon_Data_DeviceData::ManufacturerID},
    {"OEMDeviceID", &TCommon_Data_DeviceData::OEMDeviceID},
    {"OEMID", &TCommon_Data_DeviceData::OEMID},
    {"Serial", &TCommon_Data_DeviceData::Serial},
};

} // namespace

TProtocolCollection::TProtocolCollection(TActiveInstrument kind, TSend send, QObject* parent)
    : QObject(parent), FKind(kind), FSend(std::move(send)), FMap(CreateRegisterMap(MapName(kind)))
{
}

TProtocolCollection::~TProtocolCollection() = default;

// Any kind other than aiK7290 and aiK6040 falls through to the K2040 map.
QString TProtocolCollection::MapName(TActiveInstrument kind)
{
    switch (kind) {
    case aiK7290:
        return QStringLiteral("K7180");
    case aiK6040:
        return QStringLiteral("K6040");
    case aiK2040:
        break;
    }
    return QStringLiteral("K2040");
}

QStringList TProtocolCollection::Fields() const
{
    switch (FKind) {
    case aiK7290:
        return ReadAllFields();
    case aiK6040:
        return TK6040ProtocolCollection::Fields();
    case aiK2040:
        break;
    }
    return IdentityFields();
}

void TProtocolCollection::Start()
{
    // Each Start begins empty: items, report count, end flag and data of a previous run are
    // cleared.
    FItems.clear();
    FReported = 0;
    FEnded = false;
    FData = TReportData();
    // The detector's collection writes straight into FData.DeviceData and FData.K6040Params; its
    // Finished ends this collection whatever its flag says.
    if (FKind == aiK6040) {
        // The detector's own collection reads and stores; every item it queues passes through here.
        FDetector = std::make_unique<TK6040ProtocolCollection>(
            *FMap, FData.DeviceData, FData.K6040Params, [this](const TComQueueItemPtr& item) { Send(item); });
        connect(FDetector.get(), &TK6040ProtocolCollection::Finished, this, [this](bool) { End(); });
        // When the detector starts nothing, End is posted to the event loop, so Finished always
        // arrives after Start has returned.
        if (!FDetector->Start())
            QTimer::singleShot(0, this, [this] { End(); });
        return;
    }
    // The autosampler's records are the ones the report window prints; they start empty, as after start-up.
    K7180_Data_SystemSettings = {};
    K7180_Data_MotorSettings = {};
    K7180_Data_PosIPort = {};
    K7180_Data_PosWPort = {};
    K7180_Data_VarPos = {};
    K7180_Data_Rack1 = {};
    K7180_Data_Rack2 = {};
    K7180_Data_Syringe = {};
    K7180_Data_MotorLimits = {};
    for (const QString& field : Fields()) {
        const TRegisterTransaction read = MakeRegisterTransaction(*FMap, mbaRead, field);
        // A field the map can make no read for is skipped: it is neither read nor listed in
        // Failures or Unread.
        if (!read)
            continue;
        // The item's answer comes back through Reported, which counts it toward End.
        read.Item->Owner = {this, [this](const TComQueueItemPtr& item) { Reported(item); }};
        Send(read.Item);
    }
    if (FItems.empty())
        QTimer::singleShot(0, this, [this] { End(); });
}

void TProtocolCollection::Send(const TComQueueItemPtr& item)
{
    // Every queued item, the detector's included, is kept here, and Failures and Unread walk this
    // list in queue order.
    FItems.push_back(item);
    FSend(item);
}

void TProtocolCollection::Reported(const TComQueueItemPtr& item)
{
    if (HasValue(*item))
        Store(*item);
    // End comes with the report that brings the count to the number of queued items, e.g. the 12th
    // of 12 reads.
    if (++FReported == int(FItems.size()))
        End();
}

void TProtocolCollection::Store(const TComQueueItem& item)
{
    const TModBusTokens tokens = ReadTokenize(item.RxBuffer, ttRx, item.Is32Bit);
    TCommon_Data_DeviceData& identity = FData.DeviceData;
    // A text field is stored and the search ends; the later branches are for coded and record
    // fields.
    for (const auto& [field, member] : IdentityTexts) {
        if (item.Field == QLatin1String(field)) {
            identity.*member = tokens.DataAsString;
            return;
        }
    }
    if (item.Field == QLatin1String("Version")) {
        identity.Version = VersionText(tokens.Data);
    } else if (item.Field == QLatin1String("DeviceClass")) {
        identity.DeviceClass = DeviceClassBits(tokens.Data);
    } else if (item.Field == QLatin1String("Options")) {
        identity.Options = OptionBits(tokens.Data);
        // The autosampler's protocol shows its three option boxes; the other bits stay clear there.
        if (FKind == aiK7290) {
            // Only option bits 0 to 2 are kept for the autosampler.
            for (std::size_t bit = 3; bit < identity.Options.size(); ++bit)
                identity.Options[bit] = false;
        }
    } else if (const TSettingRow* row = FindSetting(item.Field); row && row->Record) {
        *row->Record = tokens.Data;
    }
}

void TProtocolCollection::Blank(const QString& field)
{
    TCommon_Data_DeviceData& identity = FData.DeviceData;
    for (const auto& [name, member] : IdentityTexts) {
        if (field == QLatin1String(name))
            identity.*member = QString();
    }
    if (field == QLatin1String("Version"))
        identity.Version = QString();
    else if (field == QLatin1String("DeviceClass"))
        identity.DeviceClass = {};
    else if (field == QLatin1String("Options"))
        identity.Options = {};
    // A detector parameter is cleared in both its shown and its raw form.
    for (const TK6040ParamField& param : K6040ParamFields) {
        if (field == QLatin1String(param.Field)) {
            FData.K6040Params.*param.Shown = QString();
            FData.K6040Params.Raw.*param.Raw = QString();
        }
    }
    if (const TSettingRow* row = FindSetting(field); row && row->Record)
        *row->Record = QString();
}

void TProtocolCollection::End()
{
    // Guards against a second End, so Finished is emitted once per Start.
    if (FEnded)
        return;
    FEnded = true;
    // Fields whose read failed are blanked even where an earlier value was written into FData
    // during this run.
    for (const QString& field : Unread())
        Blank(field);
    if (FKind == aiK7290) {
        // The autosampler records are copied as they stand at End, after the blanking above.
        FData.K7290 = TK7290ReportRecords{
            K7180_Data_SystemSettings, K7180_Data_MotorSettings, K7180_Data_PosIPort, K7180_Data_PosWPort,
            K7180_Data_VarPos,         K7180_Data_Rack1,         K7180_Data_Rack2};
    }
    Q_EMIT Finished();
}

TReportData TProtocolCollection::Data() const
{
    TReportData data = FData;
    // Dated when Data is called, not when the collection ended.
    data.Date = QDate::currentDate();
    return data;
}

QStringList TProtocolCollection::Failures() const
{
    QStringList failures;
    for (const TComQueueItemPtr& item : FItems) {
        // Gives e.g. "Serial: not sent: the line was closed" for a read that never went out.
        if (!HasValue(*item))
            failures << item->Field + QStringLiteral(": ") + WhyNoValue(*item);
    }
    return failures;
}

QStringList TProtocolCollection::Unread() const
{
    QStringList unread;
    for (const TComQueueItemPtr& item : FItems) {
        if (!HasValue(*item))
            unread << item->Field;
    }
    return unread;
}
