#include "modbus/ModbusCodec.h"

#include "util/StrUtils.h"

namespace {

// Low word first on the line; most significant word first everywhere else.
QString SwapWords(const QString& digits)
{
    return digits.mid(4, 4) + digits.mid(0, 4);
}

QString HexFieldError(const QString& data, const TModBusRegister& row, qsizetype expected)
{
    return QStringLiteral("Value \"%1\" does not fit register %2: %3 hexadecimal digits expected.")
        .arg(data, row.FField)
        .arg(expected);
}

// The data field of a write, or an error text in `error`.
QString WriteDataField(const TModBusRegister& row, const QString& data, QString& error)
{
    switch (row.FData) {
    case mbdtString: {
        QString field;
        const QString text = data.left(row.FLength).leftJustified(row.FLength, QChar(0));
        for (QChar c : text) {
            if (c.unicode() > 0xFF) {
                error = QStringLiteral("Character '%1' cannot be sent to register %2: only 8-bit characters fit.")
                            .arg(c)
                            .arg(row.FField);
                return {};
            }
            field += Dec2Hex(c.unicode(), 2);
        }
        return field;
    }
    case mbdt32Bit:
        if (row.FLength != 4) {
            error = QStringLiteral("Register %1 cannot be written as one 32-bit value.").arg(row.FField);
            return {};
        }
        if (data.size() != 8 || !IsHexText(data)) {
            error = HexFieldError(data, row, 8);
            return {};
        }
        return SwapWords(data.toUpper());
    case mbdt8Bit:
    case mbdt16Bit:
    case mbdtBlock:
        break;
    }
    const qsizetype digits = qsizetype(row.FLength) * 2;
    if (data.size() != digits || !IsHexText(data)) {
        error = HexFieldError(data, row, digits);
        return {};
    }
    return data.toUpper();
}

} // namespace

TModBusRequest BuildRequest(const TModBusRegister& row, TModBusAccess access, const QString& data,
                            const QString& slaveAddress)
{
    TModBusRequest request;
    if (row.FType == mbrtInput && access == mbaWrite) {
        request.Error = QStringLiteral("Register %1 is an input register and cannot be written.").arg(row.FField);
        return request;
    }
    QString frame = QLatin1Char(':') + slaveAddress;
    const QString address = Dec2Hex(row.FAddress, 4);
    const QString count = Dec2Hex(row.FLength / 2, 4);
    if (access == mbaRead) {
        frame += (row.FType == mbrtInput ? QLatin1String("04") : QLatin1String("03")) + address + count;
    } else {
        QString error;
        const QString field = WriteDataField(row, data, error);
        if (!error.isEmpty()) {
            request.Error = error;
            return request;
        }
        if (row.FLength == 2) {
            frame += QLatin1String("06") + address;
        } else {
            if (row.FLength > 0xFF) {
                request.Error = QStringLiteral("Register %1 is too long to be written in one request.").arg(row.FField);
                return request;
            }
            frame += QLatin1String("10") + address + count + Dec2Hex(row.FLength, 2);
        }
        frame += field;
    }
    request.Frame = frame + QLatin1String("??");
    return request;
}

namespace {

QString DataAsPrintable(const QString& data)
{
    QString text;
    for (qsizetype i = 0; i < data.size(); i += 2) {
        const int code = Hex2Dec(data.mid(i, 2));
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
    const QString frame = DelChars(AString, QLatin1Char(':'));
    TModBusTokens tokens;
    tokens.SlaveAddr = frame.mid(0, 2);
    tokens.Command = frame.mid(2, 2);
    if (AType == ttTx) {
        tokens.Address = frame.mid(4, 4);
        tokens.NumRegs = frame.mid(8, 4);
    } else {
        tokens.Numbytes = frame.mid(4, 2);
        if (frame.size() > 8)
            tokens.Data = frame.mid(6, frame.size() - 8);
    }
    tokens.DataAsString = DataAsPrintable(tokens.Data);
    if (Is32Bit)
        tokens.Data = SwapWords(tokens.Data);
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
    if (tokens.Command == QLatin1String("10")) {
        tokens.NumRegs = frame.mid(8, 4);
        tokens.Numbytes = frame.mid(12, 2);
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
    if (command == QLatin1String("10"))
        return QStringLiteral("Write Multiple Registers");
    if (command == QLatin1String("06"))
        return QStringLiteral("Write Single Register");
    if (command == QLatin1String("03"))
        return QStringLiteral("Read Holding Register");
    if (command == QLatin1String("04"))
        return QStringLiteral("Read Input Registers");
    return {};
}
