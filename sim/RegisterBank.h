// The simulated instrument's memory: every holding and input register of the 16-bit address space.
#pragma once

#include "modbus/Modbus.h"

#include <QString>

#include <cstdint>
#include <vector>

class TRegisterBank
{
public:
    explicit TRegisterBank(const TModbus& map);

    std::uint16_t Holding(std::uint16_t address) const { return FHolding[address]; }
    std::uint16_t Input(std::uint16_t address) const { return FInput[address]; }
    void SetHolding(std::uint16_t address, std::uint16_t value) { FHolding[address] = value; }
    void SetInput(std::uint16_t address, std::uint16_t value) { FInput[address] = value; }

    // By register name, in the register's own kind; false when the map has no such register.
    bool Set(const QString& field, std::int64_t value);
    std::int64_t Get(const QString& field) const;
    // Two characters per register, the first in the high byte, NUL-padded to the register's length.
    bool SetString(const QString& field, const QString& text);
    QString GetString(const QString& field) const;

    const TModbus& Map() const { return FMap; }

private:
    std::uint16_t* Cell(const TModBusRegister& row, int offset);
    std::uint16_t CellValue(const TModBusRegister& row, int offset) const;

    const TModbus& FMap;
    std::vector<std::uint16_t> FHolding = std::vector<std::uint16_t>(0x10000, 0);
    std::vector<std::uint16_t> FInput = std::vector<std::uint16_t>(0x10000, 0);
};
