/*
 * Answers Modbus ASCII request lines from a register bank for one simulated instrument. The
 * constructor writes the identity into the bank, works out the identity address range, initialises
 * the model and only then starts the clock. Answer() checks frame, LRC and slave address, advances
 * the model to the clock, and dispatches to ReadAnswer or WriteAnswer. WriteAnswer refuses
 * identity writes while locked, tracks the unlock and save registers, and tells the model after
 * the bank has changed.
 */
#include "sim/InstrumentSimulator.h"

#include "modbus/ModbusCodec.h"
#include "util/StrUtils.h"

namespace {

std::uint16_t ClassBitOf(const QString& kind)
{
    if (kind == QLatin1String("K2040"))
        return dcPump;
    if (kind == QLatin1String("K6040"))
        return dcDetector;
    if (kind == QLatin1String("K3370"))
        return dcColumnOven;
    if (kind == QLatin1String("K5530"))
        return dcDegasser;
    // Every kind not matched above, the two autosamplers among them, gets cdAutosampler.
    return cdAutosampler;
}

} // namespace

TSimIdentity DefaultIdentity(const QString& kind)
{
    TSimIdentity identity;
    identity.ManufacturerDeviceID = kind;
    identity.OEMDeviceID = kind;
    // For "K2040": right(4) gives "2040", padded to five digits "02040", so the serial is
    // "SIM02040".
    identity.Serial = QStringLiteral("SIM") + kind.right(4).rightJustified(5, QLatin1Char('0'));
    identity.DeviceClass = ClassBitOf(kind);
    identity.Options = kind == QLatin1String("K2040") ? 0x0004 : 0x0001;
    return identity;
}

TInstrumentSimulator::TInstrumentSimulator(const QString& kind, const TSimIdentity& identity)
    : FKind(kind), FMap(CreateRegisterMap(RegisterMapOfKind(kind))), FBank(*FMap),
      FModel(CreateInstrumentModel(kind))
{
    Q_ASSERT(FMap);
    FBank.SetString(QStringLiteral("ManufacturerDeviceID"), identity.ManufacturerDeviceID);
    FBank.SetString(QStringLiteral("ManufacturerID"), identity.ManufacturerID);
    FBank.SetString(QStringLiteral("OEMDeviceID"), identity.OEMDeviceID);
    FBank.SetString(QStringLiteral("OEMID"), identity.OEMID);
    FBank.SetString(QStringLiteral("Serial"), identity.Serial);
    FBank.Set(QStringLiteral("DeviceClass"), identity.DeviceClass);
    FBank.Set(QStringLiteral("Version"), identity.Version);
    FBank.Set(QStringLiteral("Options"), identity.Options);

    // The identity block lies between ManufacturerDeviceID and Options (Version on the degasser, which
    // takes identity writes without an unlock).
    FIdentityLocked = FMap->SelectField(QStringLiteral("CommonCmdsOwner_Enable_Write")) != nullptr;
    const TModBusRegister* first = FMap->SelectField(QStringLiteral("ManufacturerDeviceID"));
    const TModBusRegister* last = FMap->SelectField(QStringLiteral("Options"));
    if (!last)
        last = FMap->SelectField(QStringLiteral("Version"));
    FIdentityFirst = first->FAddress;
    FIdentityLast = last->FAddress;

    // The model starts after the identity is in the bank, so its Initialise can read or overwrite
    // those registers.
    FModel->Initialise(FBank);
    FClock.start();
}

QString TInstrumentSimulator::Lrc(const QString& hexDigits)
{
    unsigned sum = 0;
    // Sums each pair of hex digits as one byte; a trailing odd digit is ignored.
    for (qsizetype i = 0; i + 1 < hexDigits.size(); i += 2)
        sum += static_cast<unsigned>(Hex2Dec(hexDigits.mid(i, 2)));
    // Two's complement of the low byte of the sum: "01030000000A" sums to 0x0E, giving "F2".
    return Dec2Hex(static_cast<int>((0x100 - (sum & 0xFF)) & 0xFF), 2);
}

bool TInstrumentSimulator::IsIdentityAddress(std::uint16_t address) const
{
    return address >= FIdentityFirst && address <= FIdentityLast;
}

std::optional<QByteArray> TInstrumentSimulator::Answer(const QByteArray& requestLine)
{
    QString text = QString::fromLatin1(requestLine).trimmed();
    if (!text.startsWith(QLatin1Char(':')))
        return std::nullopt;
    text.remove(0, 1);
    // At least slave address, function and one more byte, plus the two check characters.
    if (text.size() < 8)
        return std::nullopt;
    const QString body = text.chopped(2);
    const QString check = text.right(2);
    if (!IsHexText(body) || (check != QLatin1String("??") && check.toUpper() != Lrc(body)))
        return std::nullopt;
    if (body.left(2).toUpper() != FMap->SlaveAddress())
        return std::nullopt;

    // Advancing before any register is read or written makes the answer reflect the current time.
    FModel->Advance(FBank, FClock.elapsed());

    const int function = FunctionOf(body);
    const auto address = static_cast<std::uint16_t>(Hex2Dec(body.mid(4, 4)));
    QString answer;
    switch (static_cast<TModbusFunction>(function)) {
    case TModbusFunction::ReadHoldingRegisters:
    case TModbusFunction::ReadInputRegisters: {
        const int count = Hex2Dec(body.mid(8, 4));
        // Exactly slave, function, address and count; address 0xFFFF with count 2 gives 0x10001
        // and an exception.
        if (body.size() != 12 || count < 1 || count > MaxReadRegisters || address + count > 0x10000)
            answer = ExceptionAnswer(function, IllegalDataValue);
        else
            answer = ReadAnswer(function, address, count);
        break;
    }
    case TModbusFunction::WriteSingleRegister:
        // A malformed write gets no answer at all, while a bad read gets an exception.
        if (body.size() != 12)
            return std::nullopt;
        answer = WriteAnswer(function, address, {static_cast<std::uint16_t>(Hex2Dec(body.mid(8, 4)))}, body);
        break;
    case TModbusFunction::WriteMultipleRegisters: {
        const int count = Hex2Dec(body.mid(8, 4));
        const int bytes = Hex2Dec(body.mid(12, 2));
        // Count 2 needs byte count 4 and 14 + 8 = 22 hex digits.
        if (count < 1 || bytes != 2 * count || body.size() != 14 + 4 * count)
            return std::nullopt;
        QList<std::uint16_t> values;
        for (int i = 0; i < count; ++i)
            values << static_cast<std::uint16_t>(Hex2Dec(body.mid(14 + 4 * i, 4)));
        // Echoes slave, function, address and count, without the values.
        answer = WriteAnswer(function, address, values, body.left(12));
        break;
    }
    }
    // A function outside the switch leaves the answer empty.
    if (answer.isEmpty())
        answer = ExceptionAnswer(function, IllegalFunction);
    return (QLatin1Char(':') + answer + Lrc(answer) + QLatin1String("\r\n")).toLatin1();
}

QByteArray TInstrumentSimulator::Unsolicited()
{
    return FModel->Unsolicited(FBank, FClock.elapsed());
}

QString TInstrumentSimulator::ExceptionAnswer(int function, int code) const
{
    return FMap->SlaveAddress() + Dec2Hex((function | ExceptionBit) & 0xFF, 2) + Dec2Hex(code, 2);
}

QString TInstrumentSimulator::ReadAnswer(int function, std::uint16_t address, int count)
{
    QString answer = FMap->SlaveAddress() + Dec2Hex(function, 2) + Dec2Hex(2 * count, 2);
    const bool holding = function == int(TModbusFunction::ReadHoldingRegisters);
    for (int i = 0; i < count; ++i) {
        const auto a = static_cast<std::uint16_t>(address + i);
        answer += Dec2Hex(holding ? FBank.Holding(a) : FBank.Input(a), 4);
    }
    return answer;
}

QString TInstrumentSimulator::WriteAnswer(int function, std::uint16_t address,
                                          const QList<std::uint16_t>& values, const QString& echo)
{
    const int count = static_cast<int>(values.size());
    // A write counts as touching the identity block when its first or last register lies in it.
    const bool touchesIdentity = IsIdentityAddress(address) || IsIdentityAddress(address + count - 1);
    // Refused before any register changes, so the bank stays as it was.
    if (touchesIdentity && FIdentityLocked && !FUnlocked)
        return ExceptionAnswer(function, IllegalDataValue);
    for (int i = 0; i < count; ++i)
        FBank.SetHolding(static_cast<std::uint16_t>(address + i), values[i]);

    const TModBusRegister* unlock = FMap->SelectField(QStringLiteral("CommonCmdsOwner_Enable_Write"));
    const TModBusRegister* save = FMap->SelectField(QStringLiteral("CommonCmdsOwner_OrvanDeviceDataSave"));
    if (unlock && address == unlock->FAddress)
        FUnlocked = values.first() == UnlockCode;
    if (save && address == save->FAddress)
        FUnlocked = false; // stored; the next change needs a new unlock

    // The model sees the write after the bank and the lock state are updated.
    FModel->HoldingWritten(FBank, address, count);
    return echo.toUpper();
}
