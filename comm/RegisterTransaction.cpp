/*
 * Builds Modbus queue items. A named register is looked up in the map and its request frame built.
 * An unknown name or a failed build leaves Item null with the reason in Refusal.
 */
#include "comm/RegisterTransaction.h"

TRegisterTransaction MakeRegisterTransaction(const TModbus& map, TModBusAccess access, const QString& field,
                                             const QString& data, TTextFit fit)
{
    TRegisterTransaction transaction;
    const TModBusRegister* row = map.SelectField(field);
    if (!row) {
        transaction.Refusal =
            QStringLiteral("Register %1 is not in this instrument's register map.").arg(field);
        return transaction;
    }
    const TModBusRequest request = BuildRequest(*row, access, data, map.SlaveAddress(), fit);
    if (!request.Ok()) {
        transaction.Refusal = request.Error;
        return transaction;
    }
    transaction.Item = std::make_shared<TComQueueItem>(field, row->FDescription);
    transaction.Item->Access = access;
    // Only a 32-bit register marks the item as 32-bit.
    transaction.Item->Is32Bit = row->FData == mbdt32Bit;
    transaction.Item->TxBuffer = request.Frame;
    return transaction;
}

TComQueueItemPtr MakeAddressedTransaction(const QString& field, const QString& description,
                                          const QString& frame, TModBusAccess access)
{
    // No map lookup or checking here: the caller's frame is queued as given, and Is32Bit keeps its
    // default.
    auto item = std::make_shared<TComQueueItem>(field, description);
    item->Access = access;
    item->TxBuffer = frame;
    return item;
}
