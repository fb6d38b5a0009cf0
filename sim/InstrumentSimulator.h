// A simulated instrument on the Modbus ASCII level: takes one request line, gives the answer line.
// Answers carry a real LRC, as the instruments' answers do; requests may carry "??" or a real LRC.
#pragma once

#include "sim/InstrumentModel.h"
#include "sim/RegisterBank.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

struct TSimIdentity {
    QString ManufacturerDeviceID;
    QString ManufacturerID = QStringLiteral("ORVAN");
    QString OEMDeviceID;
    QString OEMID = QStringLiteral("ORVAN");
    QString Serial;
    std::uint16_t DeviceClass = 0;
    std::uint16_t Version = 123; // 1.23
    std::uint16_t Options = 0;
};

// The identity a simulated instrument of this kind starts with.
TSimIdentity DefaultIdentity(const QString& kind);

class TInstrumentSimulator
{
public:
    // Exception codes of the answers.
    static constexpr int IllegalFunction = 0x01;
    static constexpr int IllegalDataValue = 0x03; // also: identity write while not unlocked
    // The toolbox sends the register text "8627".
    static constexpr std::uint16_t UnlockCode = 0x8627;

    explicit TInstrumentSimulator(const QString& kind, const TSimIdentity& identity);
    explicit TInstrumentSimulator(const QString& kind) : TInstrumentSimulator(kind, DefaultIdentity(kind)) {}

    // The answer frame (":" through the LRC, with CR LF) to a request line (":" through the check field);
    // nothing for a frame that is not for this slave, cannot be parsed, or carries a wrong LRC.
    std::optional<QByteArray> Answer(const QByteArray& requestLine);

    QString Kind() const { return FKind; }
    TRegisterBank& Bank() { return FBank; }
    const TModbus& Map() const { return *FMap; }
    bool IdentityUnlocked() const { return FUnlocked; }

    // Modbus LRC of the bytes that the hex digits stand for.
    static QString Lrc(const QString& hexDigits);

private:
    QString ExceptionAnswer(int function, int code) const;
    QString ReadAnswer(int function, std::uint16_t address, int count);
    QString WriteAnswer(int function, std::uint16_t address, const QList<std::uint16_t>& values,
                        const QString& echo);
    bool IsIdentityAddress(std::uint16_t address) const;

    QString FKind;
    std::unique_ptr<TModbus> FMap;
    TRegisterBank FBank;
    std::unique_ptr<TInstrumentModel> FModel;
    QElapsedTimer FClock;
    bool FUnlocked = false;
    bool FIdentityLocked = true;
    std::uint16_t FIdentityFirst = 0;
    std::uint16_t FIdentityLast = 0;
};
