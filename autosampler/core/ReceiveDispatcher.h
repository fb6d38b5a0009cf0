// The receive dispatcher: the decoders of a panel by register name, in a fixed order. Every decoder
// whose name matches an answer runs (a register may have more than one); none ends the search.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/ModbusCodec.h"

#include <QStringList>

#include <functional>
#include <vector>

class TReceiveDispatcher
{
public:
    using TDecoder = std::function<void(const TComQueueItem& item, const TModBusTokens& tokens)>;

    // Appends a decoder for each of `fields`, after those already there.
    void Add(const QStringList& fields, const TDecoder& decoder)
    {
        for (const QString& field : fields)
            FEntries.push_back({field, decoder});
    }

    // Runs every decoder of the item's register, in the order they were added; returns how many ran.
    int Dispatch(const TComQueueItem& item, const TModBusTokens& tokens) const
    {
        int ran = 0;
        for (const TEntry& entry : FEntries) {
            if (entry.Field == item.Field) {
                entry.Decoder(item, tokens);
                ++ran;
            }
        }
        return ran;
    }

    // The registers, once per decoder, in dispatch order.
    QStringList Fields() const
    {
        QStringList fields;
        for (const TEntry& entry : FEntries)
            fields << entry.Field;
        return fields;
    }

private:
    struct TEntry
    {
        QString Field;
        TDecoder Decoder;
    };
    std::vector<TEntry> FEntries;
};
