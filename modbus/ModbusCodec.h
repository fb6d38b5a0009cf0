// Modbus ASCII frames as this system writes and reads them.
// Requests: ":" slave function fields "??" (the check field is never computed, the instruments accept "??").
// Answers arrive without ":" and carriage return; their LRC is copied for the log, never checked.
#pragma once

#include "modbus/RegisterRow.h"

#include <QString>

#include <cstdint>

// The Modbus function codes this system sends; an answer with ExceptionBit set refuses the function.
enum class TModbusFunction : std::uint8_t
{
    ReadHoldingRegisters = 0x03,
    ReadInputRegisters = 0x04,
    WriteSingleRegister = 0x06,
    WriteMultipleRegisters = 0x10,
};
inline constexpr int ExceptionBit = 0x80;
// A read may ask for at most this many registers: the answer's byte count has two hex digits.
inline constexpr int MaxReadRegisters = 125;

// The two digits of a function code on the line ("03").
QString FunctionDigits(TModbusFunction function);
// The function code of a frame (without ":"), exception bit included; -1 when it has none.
int FunctionOf(const QString& frame);
// Whether an answer (without ":") refuses its request; ExceptionCodeOf gives the code's two digits.
bool IsExceptionAnswer(const QString& packet);
QString ExceptionCodeOf(const QString& packet);
// An exception code in words: "exception 03, illegal data value" (the standard Modbus meanings).
QString ExceptionText(const QString& code);

struct TModBusTokens
{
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
struct TModBusRequest
{
    QString Frame; // ":" through "??", without line end; empty when refused
    QString Error; // why the request was refused, for the user

    bool Ok() const { return !Frame.isEmpty(); }
};

inline constexpr char SlaveAddressDefault[] = "0F";

// How a string longer than its register is treated: the panels' edits cut it as the instruments' tools
// always did; the command line refuses it, since nobody sees what was cut there.
enum class TTextFit : std::uint8_t
{
    CutToRegister,
    RefuseLonger
};

// Builds the request for `row`. A write whose register text does not fit the register is refused
// instead of producing a frame with extra or missing digits; so is a read longer than one answer carries.
TModBusRequest BuildRequest(const TModBusRegister& row, TModBusAccess access, const QString& data,
                            const QString& slaveAddress, TTextFit fit = TTextFit::CutToRegister);

// Requests by address, for the few blocks that no single register row describes (a gradient step, the
// vacuum poll, the scan buffer). Counts and data are the caller's; the frame layout is the codec's.
QString BuildReadFrame(const QString& slaveAddress, TModbusFunction function, int address, int count);
// `dataDigits` holds 4 hex digits per register, `count` registers.
QString BuildWriteMultipleFrame(const QString& slaveAddress, int address, int count,
                                const QString& dataDigits);
QString BuildWriteSingleFrame(const QString& slaveAddress, int address, const QString& valueDigits);

// Whether `packet` is a well-formed answer to `request` (both without ":" and line end): the same slave;
// for a read the same function, the byte count the request asked for and exactly that many data digits;
// for a write the echo of its address and value (06) or address and register count (10); or an exception
// answer to the request's function. Everything but the check field must be hexadecimal digits.
bool AnswerMatchesRequest(const QString& request, const QString& packet);

TModBusTokens ReadTokenize(const QString& AString, TTokenType AType, bool Is32Bit);
TModBusTokens WriteTokenize(const QString& AString, TTokenType AType, bool Is32Bit);

// Name of a function code for the communication log; empty for codes this system never sends.
QString CommandName(const QString& command);
