/*
 * Builds each instrument's register map from static tables. Each constructor loads rows into one
 * list in a fixed order; every map except K5530 starts with the common tables. SelectField
 * searches that list by name, and the first row to match wins, so load order decides any name held
 * twice. Requests are built from the row found and the map's slave address. CreateRegisterMap
 * turns a map name into its map.
 */
#include "modbus/Modbus.h"

#include "modbus/tables/MB_Reg_Common.h"
#include "modbus/tables/MB_Reg_K2040.h"
#include "modbus/tables/MB_Reg_K2047.h"
#include "modbus/tables/MB_Reg_K3370.h"
#include "modbus/tables/MB_Reg_K5530.h"
#include "modbus/tables/MB_Reg_K6040.h"
#include "modbus/tables/MB_Reg_K7180.h"

namespace {
// A string_view need not end in a null, so the length is passed explicitly.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

const char* RegisterTypeName(TModBusRegisterType type)
{
    // Any type other than mbrtInput is named holding.
    return type == mbrtInput ? "mbrtInput" : "mbrtHolding";
}

const char* DataTypeName(TModBusDataType type)
{
    switch (type) {
    case mbdtString:
        return "mbdtString";
    case mbdt8Bit:
        return "mbdt8Bit";
    case mbdt16Bit:
        return "mbdt16Bit";
    case mbdt32Bit:
        return "mbdt32Bit";
    case mbdtBlock:
        return "mbdtBlock";
    }
    // A value outside the enum gets an empty name.
    return "";
}

void TModbus::Load(std::span<const TModBusRegisterRow> table)
{
    for (const TModBusRegisterRow& row : table) {
        // Each row's texts are converted to QString and appended, so the order tables are loaded
        // is the order they are searched.
        FRegisterList.append(TModBusRegister{FromUtf8(row.FField), row.FLength, row.FType, row.FData,
                                             row.FAddress, FromUtf8(row.FDescription)});
    }
}

void TModbus::LoadCommonTables()
{
    Load(OrvanDeviceData);
    Load(CommonStatusData);
    Load(CommonRegisters);
    Load(CommonOwnerCommands);
}

const TModBusRegister* TModbus::SelectField(const QString& AField) const
{
    for (const TModBusRegister& row : FRegisterList) {
        // Compares names exactly, with case counted, and returns the first match.
        if (row.FField == AField)
            return &row;
    }
    return nullptr;
}

TModBusRequest TModbus::Build_Register_String(TModBusAccess AAccess, const QString& AField,
                                              const QString& AData, TTextFit fit) const
{
    const TModBusRegister* row = SelectField(AField);
    // An unknown register gives a request that carries only an error, with no row to build a frame
    // from.
    if (!row) {
        TModBusRequest request;
        request.Error = QStringLiteral("Register %1 is not in this instrument's register map.").arg(AField);
        return request;
    }
    return BuildRequest(*row, AAccess, AData, FSlaveAddress, fit);
}

QString TModbus::Get_Register_String(TModBusAccess AAccess, const QString& AField, const QString& AData) const
{
    // Only the frame is passed back and any error is dropped; a caller that needs the error uses
    // Build_Register_String.
    return Build_Register_String(AAccess, AField, AData).Frame;
}

TMBK7180::TMBK7180()
{
    LoadCommonTables();
    Load(K7180_Status_Reg);
    Load(K7180_ProgramStatus_Reg);
    Load(K7180_MotorPosition_Reg);
    Load(K7180_ActiveProgram_Reg);
    Load(K7180_MotorSettings_Reg);
    Load(K7180_MotorLimits_Reg);
    Load(K7180_IPort_Position_Reg);
    Load(K7180_WPort_Position_Reg);
    Load(K7180_Reagents_Position_Reg);
    Load(K7180_Rack1_Position_Reg);
    Load(K7180_Rack2_Position_Reg);
    Load(K7180_Rack3_Position_Reg);
    Load(K7180_Variable_Position_Reg);
    Load(K7180_Syringe_Reg);
    Load(K7180_AnalysisProgram_Reg);
    Load(K7180_SampleSequence_Reg);
    Load(K7180_SystemSettings_Reg);
    Load(K7180_Utils_Reg);
    Load(K7180_OwnerCmds_Reg);
    Load(K7180_UserCmds_Reg);
}

TMBK5530::TMBK5530()
{
    // K5530 loads its own device data table and no common tables, so common registers are not
    // found in its map.
    Load(K5530_DeviceData_Reg);
    Load(K5530_DeviceParam_Reg);
    Load(K5530_Status_Reg);
    Load(K5530_OwnerCmds_Reg);
}

TMBK2040::TMBK2040()
{
    LoadCommonTables();
    Load(K2040_DeviceParams_Reg);
    Load(K2040_RunParams_Reg);
    Load(K2040_Status_Reg);
    Load(K2040_UserCmds_Reg);
}

TMBK6040::TMBK6040()
{
    LoadCommonTables();
    Load(K6040_DeviceParams_Reg);
    Load(K6040_RunParams_Reg);
    Load(K6040_Status_Reg);
    Load(K6040_OwnerCmds_Reg);
    Load(K6040_UserCmds_Reg);
}

TMBK3370::TMBK3370()
{
    LoadCommonTables();
    Load(K3370_DeviceParams_Reg);
    Load(K3370_StatusIntern_Reg);
}

TMBK2047::TMBK2047()
{
    LoadCommonTables();
    Load(K2047_DeviceParams_Reg);
    Load(K2047_RunParams_Reg);
    Load(K2047_Status_Reg);
    Load(K2047_UserCmds_Reg);
}

QStringList RegisterMapNames()
{
    // These names must stay in step with the names CreateRegisterMap accepts.
    return {QStringLiteral("K7180"), QStringLiteral("K5530"), QStringLiteral("K2040"),
            QStringLiteral("K6040"), QStringLiteral("K3370"), QStringLiteral("K2047")};
}

std::unique_ptr<TModbus> CreateRegisterMap(const QString& name)
{
    if (name == QLatin1String("K7180"))
        return std::make_unique<TMBK7180>();
    if (name == QLatin1String("K5530"))
        return std::make_unique<TMBK5530>();
    if (name == QLatin1String("K2040"))
        return std::make_unique<TMBK2040>();
    if (name == QLatin1String("K6040"))
        return std::make_unique<TMBK6040>();
    if (name == QLatin1String("K3370"))
        return std::make_unique<TMBK3370>();
    if (name == QLatin1String("K2047"))
        return std::make_unique<TMBK2047>();
    // An unknown name gives no map at all.
    return nullptr;
}
