/*
 * Reads the identity and calibration fields in one collection. Start builds one read per field,
 * tags each so its report comes back to Received, and queues them all. Received removes each
 * reported item from the pending list. It stores a value or records a failure, and cuts the
 * collection off when an item got no reply at all. Once the pending list is empty the collection
 * finishes complete. Store puts identity fields into the identity record, and puts the calibration
 * and lamp fields into the parameter record as shown text plus upper-case register digits.
 */
#include "panels/core/K6040ProtocolCollection.h"

#include "comm/RegisterTransaction.h"
#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <algorithm>

namespace {

const QString LastField = QStringLiteral("u16_Integration_Time");

} // namespace

TK6040ProtocolCollection::TK6040ProtocolCollection(const TModbus& map, TCommon_Data_DeviceData& identity,
                                                   TK6040_Params& params, TSend send, QObject* parent)
    : QObject(parent), FMap(map), FIdentity(identity), FParams(params), FSend(std::move(send))
{
}

const QStringList& TK6040ProtocolCollection::Fields()
{
    static const QStringList fields = IdentityFields() + QStringList{QStringLiteral("u16_DAC_Offset_Zero_1"),
                                                                     QStringLiteral("u16_DAC_Offset_Zero_2"),
                                                                     QStringLiteral("u16_DAC_Offset_Span_1"),
                                                                     QStringLiteral("u16_DAC_Offset_Span_2"),
                                                                     QStringLiteral("u16_FilterWL"),
                                                                     QStringLiteral("u32_Runtime_D2"),
                                                                     QStringLiteral("u32_Ignitions_D2"),
                                                                     QStringLiteral("u32_Energy_D2"),
                                                                     LastField};
    return fields;
}

bool TK6040ProtocolCollection::Start()
{
    // Only one collection runs at a time.
    if (WaitForData)
        return false;
    std::vector<TComQueueItemPtr> items;
    for (const QString& field : Fields()) {
        const TRegisterTransaction read = MakeRegisterTransaction(FMap, mbaRead, field);
        // A field the map cannot build aborts before anything changes, so the last collection's
        // failures, count and cut-off reason stay as they were.
        if (!read)
            return false;
        // Its reports come back here, whatever else runs.
        read.Item->Owner = {this, [this](const TComQueueItemPtr& reported) { Received(reported); }};
        items.push_back(read.Item);
    }
    // The state is set before any send: a send may report back at once, and Received must already
    // find the item and see WaitForData set.
    FItems = items;
    FFailures.clear();
    FValuesRead = 0;
    FCutOff.clear();
    WaitForData = true;
    for (const TComQueueItemPtr& item : items)
        FSend(item);
    return true;
}

void TK6040ProtocolCollection::Cancel()
{
    // With the pending list empty, any later report fails the lookup in Received and is ignored.
    FItems.clear();
    WaitForData = false;
}

void TK6040ProtocolCollection::End(bool complete)
{
    // WaitForData is cleared before Finished, so a handler sees the collection as over and may
    // start another.
    Cancel();
    Q_EMIT Finished(complete);
}

void TK6040ProtocolCollection::LineClosed(const QString& why)
{
    // A closed line outside a collection changes nothing, and leaves the last CutOff intact.
    if (!WaitForData)
        return;
    FCutOff = why;
    End(false);
}

QStringList TK6040ProtocolCollection::FailedFields() const
{
    QStringList fields;
    for (const TFailure& failure : FFailures)
        fields << failure.Field;
    return fields;
}

bool TK6040ProtocolCollection::Received(const TComQueueItemPtr& item)
{
    // A null item, a foreign item or a second report of the same item is not counted.
    const auto own = std::find(FItems.begin(), FItems.end(), item);
    if (!item || own == FItems.end())
        return false;
    FItems.erase(own);
    // An unanswered or refused item yields no tokens, so it counts as a failure.
    const TModBusTokens tokens = item->IsAnswered() && !item->IsRefused()
                                     ? ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit)
                                     : TModBusTokens();
    if (tokens.Data.isEmpty()) {
        // A failure is never a value: the record keeps what it held, the protocol lists the field.
        FFailures.push_back({item->Field, item->FailureText()});
        // No reply at all ends the whole collection: the field is listed as failed and the item's
        // failure text becomes the cut-off reason. Reads still pending are dropped, and Finished
        // reports false.
        if (!item->HasReply()) {
            LineClosed(item->FailureText());
            return true;
        }
    } else {
        ++FValuesRead;
        Store(*item, tokens);
    }
    if (FItems.empty())
        End(true);
    return true;
}

void TK6040ProtocolCollection::Store(const TComQueueItem& item, const TModBusTokens& tokens)
{
    const QString& field = item.Field;
    // Computed for every field but used only by the parameter fields. For example,
    // integration-time digits "007D" give 125, which is shown in milliseconds.
    const int v = Hex2Dec(tokens.Data);

    struct TText
    {
        const char* Field;
        QString TCommon_Data_DeviceData::*Record;
    };
    static const TText texts[] = {
        {"ManufacturerDeviceID", &TCommon_Data_DeviceData::ManufacturerDeviceID},
        {"ManufacturerID", &TCommon_Data_DeviceData::ManufacturerID},
        {"OEMDeviceID", &TCommon_Data_DeviceData::OEMDeviceID},
        {"OEMID", &TCommon_Data_DeviceData::OEMID},
        {"Serial", &TCommon_Data_DeviceData::Serial},
    };
    for (const TText& text : texts) {
        if (field == QLatin1String(text.Field)) {
            FIdentity.*text.Record = tokens.DataAsString;
            return;
        }
    }
    if (field == QLatin1String("DeviceClass")) {
        FIdentity.DeviceClass = DeviceClassBits(tokens.Data);
        return;
    }
    if (field == QLatin1String("Options")) {
        FIdentity.Options = OptionBits(tokens.Data);
        return;
    }
    if (field == QLatin1String("Version")) {
        FIdentity.Version = VersionText(tokens.Data);
        return;
    }

    // A field that matches neither table has already been counted as read but is stored nowhere.
    for (const TK6040ParamField& param : K6040ParamFields) {
        if (field != QLatin1String(param.Field))
            continue;
        QString shown = QString::number(v);
        if (field == QLatin1String("u32_Runtime_D2"))
            shown = K6040::RuntimeHoursText(v);
        else if (field == LastField)
            shown = K6040::IntegrationTimeText(v);
        FParams.*param.Shown = shown;
        // The register's own digits: the protocol prints them, not a value rebuilt from the rounded text.
        FParams.Raw.*param.Raw = tokens.Data.toUpper();
        // The panel gets the same upper-case digits the record keeps.
        if (field == LastField)
            Q_EMIT IntegrationTimeRead(FParams.Raw.*param.Raw);
        return;
    }
}
