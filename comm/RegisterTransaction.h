// The one way a register transaction is made: a register map, an access, a register name and the
// register text give a queue item ready for the data module, or the reason why there is none. The panels,
// the instrument search and the command line all go through here, so an unknown name or a value that
// does not fit is refused the same way everywhere.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/Modbus.h"

struct TRegisterTransaction
{
    TComQueueItemPtr Item; // null when refused
    QString Refusal;       // why, in words for the user

    explicit operator bool() const { return Item != nullptr; }
};

TRegisterTransaction MakeRegisterTransaction(const TModbus& map, TModBusAccess access, const QString& field,
                                             const QString& data = {},
                                             TTextFit fit = TTextFit::CutToRegister);

// An item for a request built by address (a gradient step, a block of the scan buffer); `field` names it
// in the log and selects its decoder.
TComQueueItemPtr MakeAddressedTransaction(const QString& field, const QString& description,
                                          const QString& frame, TModBusAccess access);
