#include "modbus/ModbusCodec.h"

#include "util/StrUtils.h"

#include <iterator>

namespace {

// Low word first on the line; most significant word first everywhere else.
QString SwapWords(const QString& digits)
{
    // Keeps only the first eight digits and exchanges their halves, so "12345678" becomes
    // "56781234"; applying it twice gives the input back.
    return digits.mid(4, 4) + digits.mid(0, 4);
}

// `expected` counts hex digits, two per byte of the register, not registers.
QString HexFieldError(const QString& data, const TModBusRegister& row, qsizetype expected)
{
    return QStringLiteral("Value \"%1\" does not fit register %2: %3 hexadecimal digits expected.")
        .arg(data, row.FField)
        .arg(expected);
}

// The data field of a write, or an error text in `error`.
QString WriteDataField(const TModBusRegister& row, const QString& data, TTextFit fit, QString& error)
{
    // Strings and 32-bit values get their own encoding; 8-bit, 16-bit and block rows fall through
    // to the plain hex check after the switch.
    switch (row.FData) {
    case mbdtString: {
        // RefuseLonger rejects any text longer than FLength characters; CutToRegister lets the
        // next line truncate it without notice.
        if (fit == TTextFit::RefuseLonger && data.size() > row.FLength) {
            error = QStringLiteral("Text \"%1\" does not fit register %2: at most %3 characters.")
                        .arg(data, row.FField)
                        .arg(row.FLength);
            return {};
        }
        QString field;
        // Cutting and padding with NUL characters to exactly FLength characters makes the field
        // always 2*FLength digits, e.g. "AB" for an 8-byte register becomes "4142000000000000".
        const QString text = data.left(row.FLength).leftJustified(row.FLength, QChar(0));
        for (QChar c : text) {
            // Each character must become one byte, so anything above 0xFF refuses the whole write
            // rather than sending a partial field.
            if (c.unicode() > 0xFF) {
                error =
                    QStringLiteral("Character '%1' cannot be sent to register %2: only 8-bit characters fit.")
                        .arg(c)
                        .arg(row.FField);
                return {};
            }
            field += Dec2Hex(c.unicode(), 2);
        }
        return field;
    }
    case mbdt32Bit:
        // SwapWords works on exactly eight digits, so a 32-bit row must span two registers (4
        // bytes).
        if (row.FLength != 4) {
            error = QStringLiteral("Register %1 cannot be written as one 32-bit value.").arg(row.FField);
            return {};
        }
        if (data.size() != 8 || !IsHexText(data)) {
            error = HexFieldError(data, row, 8);
            return {};
        }
        // "0001E240" goes out as "E2400001", low word first.
        return SwapWords(data.toUpper());
    case mbdt8Bit:
    case mbdt16Bit:
    case mbdtBlock:
        break;
    }
    // Every other type needs exactly two digits per byte and is not padded: a 16-bit register
    // takes "00FF", while "FF" is refused.
    const qsizetype digits = qsizetype(row.FLength) * 2;
    if (data.size() != digits || !IsHexText(data)) {
        error = HexFieldError(data, row, digits);
        return {};
    }
    return data.toUpper();
}

const QLatin1String CheckField("??");

} // namespace

QString FunctionDigits(TModbusFunction function)
{
    return Dec2Hex(static_cast<int>(function), 2);
}

int FunctionOf(const QString& frame)
{
    const QString digits = frame.mid(2, 2);
    // The function code sits right after the two-digit slave address, so the frame must not start
    // with ":"; a frame too short or with non-hex digits there gives -1.
    return digits.size() == 2 && IsHexText(digits) ? Hex2Dec(digits) : -1;
}

bool IsExceptionAnswer(const QString& packet)
{
    const int function = FunctionOf(packet);
    // An answer with function "83" has the 0x80 bit set and refuses function 03.
    return function >= 0 && (function & ExceptionBit) != 0;
}

QString ExceptionCodeOf(const QString& packet)
{
    // The exception code is the byte right after the function field.
    return IsExceptionAnswer(packet) ? packet.mid(4, 2) : QString();
}

QString ExceptionText(const QString& code)
{
    // Indexed by the code's value; slot 0 is empty, so code 00 is treated as unknown.
    static const char* const meanings[] = {
        nullptr,
        "illegal function",
        "illegal data address",
        "illegal data value",
        "slave device failure",
        "acknowledge",
        "slave device busy",
        "negative acknowledge",
        "memory parity error",
    };
    bool ok = false;
    const int number = code.toInt(&ok, 16);
    const QString text = QStringLiteral("exception %1").arg(code);
    // Non-hex codes and codes outside 1..8 get only "exception XX" with no meaning attached.
    if (!ok || number <= 0 || number >= int(std::size(meanings)))
        return text;
    return text + QStringLiteral(", ") + QLatin1String(meanings[number]);
}

QString BuildReadFrame(const QString& slaveAddress, TModbusFunction function, int address, int count)
{
    return QLatin1Char(':') + slaveAddress + FunctionDigits(function) + Dec2Hex(address, 4) +
           Dec2Hex(count, 4) + CheckField;
}

QString BuildWriteMultipleFrame(const QString& slaveAddress, int address, int count,
                                const QString& dataDigits)
{
    // The byte count is twice the register count in two digits: 4 registers give "08", so the
    // count can be at most 127.
    return QLatin1Char(':') + slaveAddress + FunctionDigits(TModbusFunction::WriteMultipleRegisters) +
           Dec2Hex(address, 4) + Dec2Hex(count, 4) + Dec2Hex(2 * count, 2) + dataDigits + CheckField;
}

QString BuildWriteSingleFrame(const QString& slaveAddress, int address, const QString& valueDigits)
{
    // A single write carries no count fields: the four value digits follow the address directly.
    return QLatin1Char(':') + slaveAddress + FunctionDigits(TModbusFunction::WriteSingleRegister) +
           Dec2Hex(address, 4) + valueDigits + CheckField;
}

TModBusRequest BuildRequest(const TModBusRegister& row, TModBusAccess access, const QString& data,
                            const QString& slaveAddress, TTextFit fit)
{
    TModBusRequest request;
    // An input register is refused for writing before its value is looked at.
    if (row.FType == mbrtInput && access == mbaWrite) {
        request.Error =
            QStringLiteral("Register %1 is an input register and cannot be written.").arg(row.FField);
        return request;
    }
    if (access == mbaRead) {
        // DeviceErrorStringSW, 50 bytes, is 25 registers and passes; anything above 125 would not
        // fit the answer's two-digit byte count.
        if (row.RegisterCount() > MaxReadRegisters) {
            request.Error = QStringLiteral("Register %1 holds %2 registers; one read carries at most %3.")
                                .arg(row.FField)
                                .arg(row.RegisterCount())
                                .arg(MaxReadRegisters);
            return request;
        }
        const TModbusFunction function = row.FType == mbrtInput ? TModbusFunction::ReadInputRegisters
                                                                : TModbusFunction::ReadHoldingRegisters;
        request.Frame = BuildReadFrame(slaveAddress, function, row.FAddress, row.RegisterCount());
        return request;
    }
    QString error;
    const QString field = WriteDataField(row, data, fit, error);
    if (!error.isEmpty()) {
        request.Error = error;
        return request;
    }
    // Exactly one register (2 bytes) is written with function 06, anything longer with function
    // 10; more than 255 bytes cannot be stated in the byte count.
    if (row.FLength == 2) {
        request.Frame = BuildWriteSingleFrame(slaveAddress, row.FAddress, field);
    } else if (row.FLength > 0xFF) {
        request.Error =
            QStringLiteral("Register %1 is too long to be written in one request.").arg(row.FField);
    } else {
        request.Frame = BuildWriteMultipleFrame(slaveAddress, row.FAddress, row.RegisterCount(), field);
    }
    return request;
}

namespace {

// Every character but the last two (the check field, never verified) is a hex digit, and the check
// field is two printable characters.
bool IsWellFormedAnswer(const QString& packet)
{
    // Eight characters is the shortest answer: slave, function, one byte and the check field;
    // chopped(2) leaves the check field out of the hex test.
    if (packet.size() < 8 || !IsHexText(packet.chopped(2)))
        return false;
    for (QChar c : packet.right(2)) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

bool AnswerMatchesRequest(const QString& request, const QString& packet)
{
    // Both texts start with the slave address, compared without regard to case.
    if (!IsWellFormedAnswer(packet) || packet.left(2).compare(request.left(2), Qt::CaseInsensitive) != 0)
        return false;
    const int requestFunction = FunctionOf(request);
    const int answerFunction = FunctionOf(packet);
    if (requestFunction < 0)
        return false;
    // An exception answer carries only its code, so it must be exactly 8 characters.
    if (answerFunction == (requestFunction | ExceptionBit))
        return packet.size() == 8; // slave, function, exception code, check field
    if (answerFunction != requestFunction)
        return false;
    switch (static_cast<TModbusFunction>(requestFunction)) {
    case TModbusFunction::ReadHoldingRegisters:
    case TModbusFunction::ReadInputRegisters: {
        // Asking for "0004" registers means 8 bytes: the answer must say "08" and be 6 + 16 + 2 =
        // 24 characters long.
        const int bytes = 2 * Hex2Dec(request.mid(8, 4));
        return Hex2Dec(packet.mid(4, 2)) == bytes && packet.size() == 6 + 2 * bytes + 2;
    }
    case TModbusFunction::WriteSingleRegister:    // echoes address and value
    case TModbusFunction::WriteMultipleRegisters: // echoes address and register count
        // Characters 4 to 11 of the request are the address plus the value (06) or plus the count
        // (10); the echo must repeat them and be exactly 14 characters.
        return packet.size() == 14 && packet.mid(4, 8).compare(request.mid(4, 8), Qt::CaseInsensitive) == 0;
    }
    // An answer to any other function code never matches.
    return false;
}

namespace {

QString DataAsPrintable(const QString& data)
{
    QString text;
    for (qsizetype i = 0; i < data.size(); i += 2) {
        const int code = Hex2Dec(data.mid(i, 2));
        // Only codes 0x21 to 0x7A are kept, so spaces, NUL padding and characters from '{' upward
        // are dropped.
        if (code >= 0x21 && code <= 0x7A)
            text += QChar(code);
    }
    return text;
}

QString DataAsAllChars(const QString& data)
{
    QString text;
    for (qsizetype i = 0; i < data.size(); i += 2)
        text += QChar(Hex2Dec(data.mid(i, 2)));
    return text;
}

} // namespace

TModBusTokens ReadTokenize(const QString& AString, TTokenType AType, bool Is32Bit)
{
    // Removing ":" lets the fixed offsets below work whether or not the frame still carries it.
    const QString frame = DelChars(AString, QLatin1Char(':'));
    TModBusTokens tokens;
    tokens.SlaveAddr = frame.mid(0, 2);
    tokens.Command = frame.mid(2, 2);
    // A request carries the address and count; an answer carries a byte count, then data up to the
    // last two characters.
    if (AType == ttTx) {
        tokens.Address = frame.mid(4, 4);
        tokens.NumRegs = frame.mid(8, 4);
    } else {
        tokens.Numbytes = frame.mid(4, 2);
        // An answer of 8 characters or fewer has no data.
        if (frame.size() > 8)
            tokens.Data = frame.mid(6, frame.size() - 8);
    }
    // The text is taken from the bytes in line order, before any word swap.
    tokens.DataAsString = DataAsPrintable(tokens.Data);
    if (Is32Bit)
        tokens.Data = SwapWords(tokens.Data);
    // Whatever the last two characters are, checked or not.
    tokens.LRC = frame.right(2);
    return tokens;
}

TModBusTokens WriteTokenize(const QString& AString, TTokenType /*AType*/, bool Is32Bit)
{
    const QString frame = DelChars(AString, QLatin1Char(':'));
    TModBusTokens tokens;
    tokens.SlaveAddr = frame.mid(0, 2);
    tokens.Command = frame.mid(2, 2);
    tokens.Address = frame.mid(4, 4);
    // A write-multiple frame has a count, a byte count and four digits per register; any other
    // write is taken as a single write with four value digits.
    if (tokens.Command == FunctionDigits(TModbusFunction::WriteMultipleRegisters)) {
        tokens.NumRegs = frame.mid(8, 4);
        tokens.Numbytes = frame.mid(12, 2);
        // The data length is clamped at zero, so a bad count yields empty data instead of a
        // negative length.
        tokens.Data = frame.mid(14, qMax(0, 4 * Hex2Dec(tokens.NumRegs)));
    } else {
        tokens.Data = frame.mid(8, 4);
    }
    tokens.DataAsString = DataAsAllChars(tokens.Data);
    if (Is32Bit)
        tokens.Data = SwapWords(tokens.Data);
    tokens.LRC = frame.right(2);
    return tokens;
}

QString CommandName(const QString& command)
{
    // Anything other than two hex digits has no name.
    if (command.size() != 2 || !IsHexText(command))
        return {};
    // Exception answers such as "83" match none of the cases and get an empty name.
    switch (static_cast<TModbusFunction>(Hex2Dec(command))) {
    case TModbusFunction::WriteMultipleRegisters:
        return QStringLiteral("Write Multiple Registers");
    case TModbusFunction::WriteSingleRegister:
        return QStringLiteral("Write Single Register");
    case TModbusFunction::ReadHoldingRegisters:
        return QStringLiteral("Read Holding Register");
    case TModbusFunction::ReadInputRegisters:
        return QStringLiteral("Read Input Registers");
    }
    return {};
}
