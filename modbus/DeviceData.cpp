/*
 * Holds the global record of the identity last read, and turns the hex texts of identity registers
 * into a version text and into arrays of bits.
 */
#include "modbus/DeviceData.h"

#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"

TCommon_Data_DeviceData Common_Data_DeviceData;

const QStringList& IdentityFields()
{
    static const QStringList fields = {QStringLiteral("ManufacturerDeviceID"),
                                       QStringLiteral("ManufacturerID"),
                                       QStringLiteral("OEMDeviceID"),
                                       QStringLiteral("OEMID"),
                                       QStringLiteral("Serial"),
                                       QStringLiteral("DeviceClass"),
                                       QStringLiteral("Version"),
                                       QStringLiteral("Options")};
    return fields;
}

QString VersionText(const QString& data)
{
    return FormatFixed(Hex2Dec(data) / Units::VersionScale, 4, 2);
}

std::array<bool, 10> DeviceClassBits(const QString& data)
{
    std::array<bool, 10> bits{};
    // The value is cut to 16 bits, and bits 0 to 8 are read, which is nine bits. The last element
    // of the array stays false.
    const auto value = static_cast<std::uint16_t>(Hex2Dec(data));
    for (int i = 0; i <= 8; ++i)
        bits[i] = CheckBit(value, static_cast<std::uint8_t>(i));
    return bits;
}

std::array<bool, 8> OptionBits(const QString& data)
{
    std::array<bool, 8> bits{};
    const auto value = static_cast<std::uint16_t>(Hex2Dec(data));
    // Only the low eight bits of the register are kept.
    for (int i = 0; i < 8; ++i)
        bits[i] = CheckBit(value, static_cast<std::uint8_t>(i));
    return bits;
}
