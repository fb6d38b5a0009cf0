// Register maps: every panel names a register, its map turns the name into kind, type, address and length.
#pragma once

#include "modbus/ModbusCodec.h"

#include <QList>
#include <QString>

#include <memory>
#include <span>

class TModbus
{
public:
    virtual ~TModbus() = default;

    // The row named exactly `AField` (first match in load order), or nullptr.
    const TModBusRegister* SelectField(const QString& AField) const;

    // The request text for a named register; empty when the name is unknown, the register is
    // read-only for a write, or the value does not fit. Build_Register_String says why.
    QString Get_Register_String(TModBusAccess AAccess, const QString& AField, const QString& AData) const;
    TModBusRequest Build_Register_String(TModBusAccess AAccess, const QString& AField, const QString& AData,
                                         TTextFit fit = TTextFit::CutToRegister) const;

    TModBusTokens ReadTokenize(const QString& AString, TTokenType AType, bool Is32Bit) const
    {
        return ::ReadTokenize(AString, AType, Is32Bit);
    }
    TModBusTokens WriteTokenize(const QString& AString, TTokenType AType, bool Is32Bit) const
    {
        return ::WriteTokenize(AString, AType, Is32Bit);
    }

    const QString& SlaveAddress() const { return FSlaveAddress; }
    const QList<TModBusRegister>& Registers() const { return FRegisterList; }

protected:
    TModbus() = default;
    void Load(std::span<const TModBusRegisterRow> table);
    void LoadCommonTables();

    QList<TModBusRegister> FRegisterList;

private:
    QString FSlaveAddress = QString::fromLatin1(SlaveAddressDefault);
};

// Autosampler controller (K 7290 / K 7260).
class TMBK7180 : public TModbus
{
public:
    TMBK7180();
};

// Vacuum degasser: own identity block, no common tables.
class TMBK5530 : public TModbus
{
public:
    TMBK5530();
};

// HPLC pump.
class TMBK2040 : public TModbus
{
public:
    TMBK2040();
};

// UV/Vis detector.
class TMBK6040 : public TModbus
{
public:
    TMBK6040();
};

// Column oven.
class TMBK3370 : public TModbus
{
public:
    TMBK3370();
};

// HPLC pump with the K 2047 addresses (chosen by Options bit 1).
class TMBK2047 : public TModbus
{
public:
    TMBK2047();
};

// The map names used on the command line and in the simulator: K7180, K5530, K2040, K6040, K3370, K2047.
QStringList RegisterMapNames();
std::unique_ptr<TModbus> CreateRegisterMap(const QString& name);
