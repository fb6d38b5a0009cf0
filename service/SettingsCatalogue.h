// Every setting the panels can write to an instrument, in the order the panels write them: the identity
// (kept as data; written only as the identity page writes it), the settings groups, the pump's gradient
// program, the autosampler's taught positions, analysis programs and sample sequence. A backup saves
// these and a restore writes them back.
#pragma once

#include "comm/BlockRead.h"
#include "comm/RegisterTransaction.h"

#include <QString>

#include <memory>
#include <vector>

class TModbus;

struct TCatalogueEntry
{
    QString Register; // the register name, or a gradient step's request name ("GRAD-3")
    int Program = 0;  // 1 to 10: a register of that analysis program, read and written through it
    QString Group;    // the panel's group: "Pump Settings", "Analysis Program 2"
    QString Caption;  // the field as a message names it: "Head Constant (Flow)"
    bool Identity = false;
    bool Writable = true; // false: saved as data only (device class, version)
    TReadTarget Target;

    // "u32_Depth_NI (program 2)", or the register name.
    QString Name() const;
};

class TSettingsCatalogue
{
public:
    // The catalogue of a register map (K2040, K2047, K3370, K5530, K6040, K7180); nothing for another name.
    static std::unique_ptr<TSettingsCatalogue> Create(const QString& mapName);

    const QString& MapName() const { return FMapName; }
    const TModbus& Map() const { return *FMap; }
    const std::vector<TCatalogueEntry>& Entries() const { return FEntries; }
    // The entry of a register (and program), or -1.
    int Find(const QString& reg, int program) const;

    // The identity page unlocks the identity before it writes (CommonCmdsOwner_Enable_Write 8627) and
    // stores it after (CommonCmdsOwner_OrvanDeviceDataSave 0001); the degasser takes it without either.
    bool IdentityLocked() const;
    // What a panel shows for an entry's digits, with its unit: "1.250", "800 mbar", "Analytical - PEEK";
    // the value itself where the panel shows nothing else.
    QString ShownText(const TCatalogueEntry& entry, const QString& digits) const;
    // Whether `digits` can be an entry's contents: 4 hex digits per register.
    bool FitsEntry(const TCatalogueEntry& entry, const QString& digits) const;

    // The write that puts `digits` back into an entry, as the panel would send that value.
    TRegisterTransaction WriteOf(const TCatalogueEntry& entry, const QString& digits) const;
    // A command or other register written with a register text (the unlock, the store, a program load).
    TRegisterTransaction Command(const QString& reg, const QString& data) const;

private:
    TSettingsCatalogue() = default;
    void Add(const QString& group, const QString& reg, const QString& caption, int program = 0);
    void AddIdentity();
    void AddPump();
    void AddAutosampler();

    QString FMapName;
    std::unique_ptr<TModbus> FMap;
    std::vector<TCatalogueEntry> FEntries;
};
