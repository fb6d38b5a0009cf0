// The identity every instrument carries, as last read; the report pages print it.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

struct TCommon_Data_DeviceData
{
    QString ManufacturerDeviceID;
    QString ManufacturerID;
    QString OEMDeviceID;
    QString OEMID;
    QString Serial;
    std::array<bool, 10> DeviceClass{}; // bits 0 to 8; element 9 is never set
    QString Version;                    // as shown, "1.23"
    std::array<bool, 8> Options{};
};

extern TCommon_Data_DeviceData Common_Data_DeviceData;

// The identity registers in the order the panels read them.
const QStringList& IdentityFields();

// Version register text (firmware version × 100) as shown: "0064" -> "1.00" (locale decimal separator).
QString VersionText(const QString& data);

// The bits of a DeviceClass or Options register text, as the record holds them.
std::array<bool, 10> DeviceClassBits(const QString& data);
std::array<bool, 8> OptionBits(const QString& data);
