// Modbus ASCII frames as this system writes and reads them.
// Requests: ":" slave function fields "??" (the check field is never computed, the instruments accept "??").
// Answers arrive without ":" and carriage return; their LRC is copied for the log, never checked.
#pragma once

#include "modbus/RegisterRow.h"

#include <QString>

struct TModBusTokens {
    QString SlaveAddr;    // at most 2 characters
    QString Command;      // at most 2
    QString Address;      // at most 4
    QString NumRegs;      // at most 4
    QString Numbytes;     // at most 4 (2 used)
    QString Data;         // hex digits; 32-bit values most significant word first
    QString DataAsString; // the data bytes read as characters
    QString LRC;          // the last two characters of the frame
};

// A request to put on the line, or the reason why there is none.
struct TModBusRequest {
    QString Frame; // ":" through "??", without line end; empty when refused
    QString Error; // why the request was refused, for the user

    bool Ok() const { return !Frame.isEmpty(); }
};

inline constexpr char SlaveAddressDefault[] = "0F";

// Builds the request for `row`. A write whose register text does not fit the register is refused
// instead of producing a frame with extra or missing digits.
TModBusRequest BuildRequest(const TModBusRegister& row, TModBusAccess access, const QString& data,
                            const QString& slaveAddress);

TModBusTokens ReadTokenize(const QString& AString, TTokenType AType, bool Is32Bit);
TModBusTokens WriteTokenize(const QString& AString, TTokenType AType, bool Is32Bit);

// Name of a function code for the communication log; empty for codes this system never sends.
QString CommandName(const QString& command);
