/*
 * Builds, from a register map name, the ordered list of settings that a backup saves and a restore
 * writes, and turns digits into shown text or writes. Create resolves the map, always adds the
 * identity first, then adds the groups that belong to that map. Each later Add keeps a register
 * only if the map yields a read target for it. IdentityLocked, WriteOf and Command all consult the
 * same owned map, so the catalogue must outlive any transaction it builds. Entry indices are
 * positions in FEntries and are shared with readers and restore plans.
 */
#include "service/SettingsCatalogue.h"

#include "autosampler/core/SequenceRun.h"
#include "autosampler/core/SettingsTables.h"
#include "autosampler/core/TeachPositions.h"
#include "autosampler/core/TypedValues.h"
#include "autosampler/core/VialMapLayout.h"
#include "modbus/DeviceData.h"
#include "modbus/Modbus.h"
#include "panels/core/K2040Gradient.h"
#include "panels/core/K2040Parameters.h"
#include "panels/core/K3370Parameters.h"
#include "panels/core/K5530Parameters.h"
#include "panels/core/K6040Parameters.h"
#include "service/ShownValues.h"
#include "util/StrUtils.h"

#include <algorithm>

namespace {

// The analysis programs the autosampler stores, by number.
constexpr int FirstProgram = 1;
// Programs 1 to 10 give ten copies of the program fields, each tagged with its number.
constexpr int LastProgram = 10;

// The map's having this register is what marks the identity as locked.
const QString UnlockRegister = QStringLiteral("CommonCmdsOwner_Enable_Write");

// The identity page's labels, by register, without their colons.
const std::pair<const char*, const char*> IdentityCaptions[] = {
    {"ManufacturerDeviceID", "Device ID"},
    {"ManufacturerID", "Manufacturer ID"},
    {"OEMDeviceID", "OEM Device ID"},
    {"OEMID", "OEM Manufacturer ID"},
    {"Serial", "Serial-#"},
    {"DeviceClass", "Device Class"},
    {"Version", "Firmware Version"},
    {"Options", "Option(s)"},
};

// The degasser's identity page writes these three; the others write the texts and the options.
const char* const DegasserIdentityWrites[] = {"OEMDeviceID", "OEMID", "Serial"};

// The detector's settings rows sit in these groups, row by row.
const char* const DetectorGroups[] = {"DAC Channel-1",
                                      "DAC Channel-1",
                                      "DAC Channel-2",
                                      "DAC Channel-2",
                                      "Cut-Off Filter",
                                      "Integration Time Settings",
                                      "Integration Time Settings"};

// The positions the teach dialog stores beside the racks (whose positions are rack settings), with the
// dialog's caption: position first, then the depths, as its two "Write" buttons send them.
const std::pair<TPosType, const char*> TaughtPositions[] = {
    {ptIP, "Injection Port Position"},
    {ptWP, "Wash Port Position"},
    {ptNeedleService, "Needle Service Station"},
};
// These captions follow, by index, the X, Y, injection-needle and air-needle registers of each
// taught position.
const char* const TaughtCaptions[] = {"Position (X-Axis)", "Position (Y-Axis)", "Depth (Injection Needle)",
                                      "Depth (Air Needle)"};

// The analysis program page's fields, in the order "Read" and "Write" take them.
const std::pair<const char*, const char*> ProgramCaptions[] = {
    {"u32_Depth_NI", "Depth (Injection Needle)"},
    {"u32_Depth_NA", "Depth (Air Needle)"},
    {"u16_WaitTime", "Wait Time"},
    {"u16_InjectionVolume", "Injection Volume"},
    {"u16_AnalysisTime", "Analysis Time"},
    {"u16_WashProgram", "Wash Program"},
    {"u16_Syringe_Speed_Sample", "Syringe Speed (Sample)"},
    {"u16_Syringe_Speed_Wash", "Syringe Speed (Wash)"},
};

// The sample sequence fields are added without a program number.
const std::pair<const char*, const char*> SequenceCaptions[] = {
    {"u16_Vial_Start", "Start Vial"},
    {"u16_Vial_End", "End Vial"},
    {"u16_Injections", "# of Injections"},
    {"u32_SeqProgNumber", "Analysis Program-#"},
};

// This is the order of the autosampler's settings groups, which is also their order in the
// catalogue and therefore in a restore.
const TSettingGroupId AutosamplerGroups[] = {
    sgActiveInterface,   sgSyringe,    sgInjectionSignal, sgSystemSettings, sgMotorLimits,
    sgMotorAcceleration, sgMotorSpeed, sgMotorStepMode,   sgRack1,          sgRack2,
};

// Decodes the text as UTF-8.
QString Latin(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// For program 2 this gives "u32_Depth_NI (program 2)", and the plain register name when Program is
// 0.
QString TCatalogueEntry::Name() const
{
    return Program > 0 ? QStringLiteral("%1 (program %2)").arg(Register).arg(Program) : Register;
}

// Returns nullptr when no register map exists for the name; a known map with an unlisted name gets
// the identity entries only.
std::unique_ptr<TSettingsCatalogue> TSettingsCatalogue::Create(const QString& mapName)
{
    std::unique_ptr<TModbus> map = CreateRegisterMap(mapName);
    if (!map)
        return nullptr;
    std::unique_ptr<TSettingsCatalogue> catalogue(new TSettingsCatalogue);
    catalogue->FMapName = mapName;
    catalogue->FMap = std::move(map);
    catalogue->AddIdentity();
    // Each row of a parameter table becomes one entry in the given group.
    const auto addRows = [&](const QString& group, TParameterTable table) {
        for (const TParameterRow& row : table)
            catalogue->Add(group, row.FieldName(), row.FieldCaption());
    };
    if (mapName == QLatin1String("K2040") || mapName == QLatin1String("K2047")) {
        catalogue->AddPump();
    } else if (mapName == QLatin1String("K3370")) {
        addRows(QStringLiteral("Gas-Sensor Data"), K3370Parameters::GasSensorRows);
    } else if (mapName == QLatin1String("K5530")) {
        addRows(QStringLiteral("Device Parameters"), K5530Parameters::Parameters);
    } else if (mapName == QLatin1String("K6040")) {
        // Detector row i takes its group from DetectorGroups at the same index.
        for (std::size_t i = 0; i < std::size(K6040Parameters::Settings); ++i) {
            const TParameterRow& row = K6040Parameters::Settings[i];
            catalogue->Add(Latin(DetectorGroups[i]), row.FieldName(), row.FieldCaption());
        }
    } else if (mapName == QLatin1String("K7180")) {
        catalogue->AddAutosampler();
    }
    return catalogue;
}

// A register the map cannot resolve to a read target is dropped without notice, so every entry has
// a usable Target.
void TSettingsCatalogue::Add(const QString& group, const QString& reg, const QString& caption, int program)
{
    const std::optional<TReadTarget> target = RegisterReadTarget(*FMap, reg);
    if (!target)
        return;
    TCatalogueEntry entry;
    entry.Register = reg;
    entry.Program = program;
    entry.Group = group;
    entry.Caption = caption;
    entry.Target = *target;
    FEntries.push_back(entry);
}

// AddIdentity runs first on an empty list, so the loop below marks exactly the identity entries.
void TSettingsCatalogue::AddIdentity()
{
    const QString group = QStringLiteral("Instrument Information");
    for (const auto& [reg, caption] : IdentityCaptions)
        Add(group, Latin(reg), Latin(caption));
    for (TCatalogueEntry& entry : FEntries) {
        entry.Identity = true;
        // When the identity is locked, every identity entry except DeviceClass and Version is
        // writable; otherwise only OEMDeviceID, OEMID and Serial are.
        if (IdentityLocked()) {
            entry.Writable =
                entry.Register != QLatin1String("DeviceClass") && entry.Register != QLatin1String("Version");
        } else {
            entry.Writable =
                std::any_of(std::begin(DegasserIdentityWrites), std::end(DegasserIdentityWrites),
                            [&entry](const char* reg) { return entry.Register == QLatin1String(reg); });
        }
    }
}

// The pump and degasser rows go through Add; the gradient steps do not, because the map has no
// rows for them.
void TSettingsCatalogue::AddPump()
{
    for (const TParameterRow& row : K2040Parameters::PumpSettings)
        Add(QStringLiteral("Pump Settings"), row.FieldName(), row.FieldCaption());
    for (const TParameterRow& row : K2040Parameters::DegasserSettings)
        Add(QStringLiteral("Degasser Settings"), row.FieldName(), row.FieldCaption());
    // The steps have no register rows: each is read and written by address, as the panel does.
    for (int step = 0; step < K2040Gradient::Steps; ++step) {
        // A step's Target is filled directly as holding registers at the step's address and
        // register count, which is what WriteOf and FitsEntry later use.
        TCatalogueEntry entry;
        entry.Register = K2040Gradient::StepField(step);
        entry.Group = QStringLiteral("Gradient Program");
        entry.Caption = QStringLiteral("Step %1").arg(step);
        entry.Target.Name = entry.Register;
        entry.Target.Description = QStringLiteral("Gradient program step %1").arg(step);
        entry.Target.Kind = mbrtHolding;
        entry.Target.Address = K2040Gradient::StepAddress(step);
        entry.Target.Count = K2040Gradient::StepRegisters(step);
        FEntries.push_back(entry);
    }
}

// The autosampler entries come in four parts: the groups' write rows, the taught positions, the
// programs and the sequence.
void TSettingsCatalogue::AddAutosampler()
{
    for (TSettingGroupId id : AutosamplerGroups) {
        const TSettingGroup& group = SettingGroup(id);
        const QString caption = QString::fromUtf8(group.Caption.data(), qsizetype(group.Caption.size()));
        for (const TSettingRow* row : group.WriteRows())
            Add(caption, row->FieldName(), FieldCaption(row->CaptionText()));
    }
    // Each taught position contributes four entries, in the order X, Y, injection-needle depth and
    // air-needle depth.
    for (const auto& [posType, group] : TaughtPositions) {
        const std::optional<TTeachRegisters> registers = TeachRegisters(posType);
        const char* const names[] = {registers->X, registers->Y, registers->DepthNI, registers->DepthNA};
        for (std::size_t i = 0; i < std::size(names); ++i)
            Add(Latin(group), Latin(names[i]), Latin(TaughtCaptions[i]));
    }
    // This adds 10 programs × 8 fields, with each entry's Program set so that reads and writes go
    // through loading that program.
    for (int program = FirstProgram; program <= LastProgram; ++program) {
        for (const auto& [reg, caption] : ProgramCaptions)
            Add(QStringLiteral("Analysis Program %1").arg(program), Latin(reg), Latin(caption), program);
    }
    for (const auto& [reg, caption] : SequenceCaptions)
        Add(QStringLiteral("Sample Sequence"), Latin(reg), Latin(caption));
}

// Linear search that returns the first entry matching both register and program; -1 when none
// matches.
int TSettingsCatalogue::Find(const QString& reg, int program) const
{
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].Register == reg && FEntries[i].Program == program)
            return int(i);
    }
    return -1;
}

// The result depends only on the register map, so it is the same for every call on one catalogue.
bool TSettingsCatalogue::IdentityLocked() const
{
    return FMap->SelectField(UnlockRegister) != nullptr;
}

QString TSettingsCatalogue::ShownText(const TCatalogueEntry& entry, const QString& digits) const
{
    // Only a gradient step name that is absent from the map is shown per column; a map register of
    // the same name falls through to the cases below.
    if (const std::optional<int> step = K2040Gradient::StepOf(entry.Register);
        step && !FMap->SelectField(entry.Register)) {
        const QStringList texts = K2040Gradient::StepTexts(*step, digits);
        QStringList cells;
        // The cells pair each header from the flow column onward with the step's text at the same
        // offset, joined as "Header text, Header text".
        for (int column = K2040Gradient::gcFlow; column < K2040Gradient::Columns; ++column)
            cells << K2040Gradient::Headers()[column] + QLatin1Char(' ') +
                         texts.value(column - K2040Gradient::gcFlow);
        return cells.join(QStringLiteral(", "));
    }
    const TModBusRegister* row = FMap->SelectField(entry.Register);
    // String registers are shown as the characters their digits hold.
    if (row && row->FData == mbdtString)
        return DigitsAsString(digits);
    // An empty panel text falls back to the decimal value of the digits.
    if (const QString shown = PanelShownText(FMapName, entry.Register, digits); !shown.isEmpty())
        return shown;
    return QString::number(Hex2Dec(digits));
}

bool TSettingsCatalogue::FitsEntry(const TCatalogueEntry& entry, const QString& digits) const
{
    // Each register holds 4 hex digits, so a Count of 2 needs exactly 8 hex characters.
    return digits.size() == 4 * entry.Target.Count && IsHexText(digits);
}

TRegisterTransaction TSettingsCatalogue::WriteOf(const TCatalogueEntry& entry, const QString& digits) const
{
    const TModBusRegister* row = FMap->SelectField(entry.Register);
    // With no map row (a gradient step), the digits are sent as a write-multiple frame to the
    // target's address and count.
    if (!row) {
        TRegisterTransaction write;
        write.Item =
            MakeAddressedTransaction(entry.Register, entry.Target.Description,
                                     BuildWriteMultipleFrame(FMap->SlaveAddress(), entry.Target.Address,
                                                             entry.Target.Count, digits.toUpper()),
                                     mbaWrite);
        return write;
    }
    // Numeric registers take the upper-cased digits as their text; a text too long for the
    // register is refused.
    if (row->FData != mbdtString)
        return MakeRegisterTransaction(*FMap, mbaWrite, entry.Register, digits.toUpper(),
                                       TTextFit::RefuseLonger);
    // The characters the digits hold, byte by byte; the codec pads the text with NULs again.
    QString text;
    // Each pair of hex digits becomes one character, and a trailing odd digit is ignored:
    // "41420000" gives "AB" after the NULs are dropped.
    for (qsizetype at = 0; at + 1 < digits.size(); at += 2)
        text += QChar(Hex2Dec(digits.mid(at, 2)));
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return MakeRegisterTransaction(*FMap, mbaWrite, entry.Register, text, TTextFit::RefuseLonger);
}

// Writes the register text as it is, with the same refusal of text that is too long.
TRegisterTransaction TSettingsCatalogue::Command(const QString& reg, const QString& data) const
{
    return MakeRegisterTransaction(*FMap, mbaWrite, reg, data, TTextFit::RefuseLonger);
}
