// What a report prints. The report never talks to the instrument: it prints what the panel last read.
#pragma once

#include "autosampler/core/K7180Records.h"
#include "modbus/DeviceData.h"
#include "panels/core/K6040Data.h"

#include <QByteArray>
#include <QDate>

#include <optional>

class QJsonObject;

// What the autosampler's protocol prints, copied from the controller's records.
struct TK7290ReportRecords
{
    TK7180_Data_SystemSettings SystemSettings;
    TK7180_Data_MotorSettings MotorSettings;
    TK7180_Data_PosIPort PosIPort;
    TK7180_Data_PosWPort PosWPort;
    TK7180_Data_PosIPort VarPos; // the needle service position
    TK7180_Data_Rack Rack1;
    TK7180_Data_Rack Rack2;
};

struct TReportData
{
    TCommon_Data_DeviceData DeviceData;
    // The data came from a simulated instrument (demo mode); the page is marked so that it can never pass
    // for the protocol of a real instrument.
    bool Simulated = false;
    // The date of the test confirmation.
    QDate Date = QDate::currentDate();
    // The detector's parameters and its last spectrum scan, with the part of the chart on view.
    TK6040_Params K6040Params;
    TK6040_Scan K6040Scan;
    // The autosampler's records: the raw register texts of its last read.
    TK7290ReportRecords K7290;
    // Registers the data give no value for although their record shows one: the identity's bit sets print
    // unchecked boxes whether they were read as 0 or never read. An empty text says so itself.
    QStringList UnreadRegisters;
};

// The records as the panels have left them, dated today.
TReportData CurrentReportData(bool simulated);

// A report data file (JSON; the format is described in README.md, "Report data files"). Missing fields stay
// empty, as from an instrument that never answered; missing bit sets are named in UnreadRegisters. On
// anything else than such a file: nothing, and `error` says in one line what is wrong and where.
std::optional<TReportData> ReadReportJson(const QByteArray& json, QString& error);

// Why a text of a data file cannot go on the printed protocol (not Latin-1, a control character); empty
// when it can.
QString ReportTextProblem(const QString& text);

// Shared by the readers of a report data file. An object's keys must all be `known`; otherwise `error` names
// `where` (empty at the top level) and the key, escaped so that the message stays one line.
bool OnlyKnownJsonKeys(const QJsonObject& object, const QStringList& known, const QString& where,
                       QString& error);
// Whether `text` is `fewest` to `most` hexadecimal digits (either case) and nothing else.
bool IsRegisterDigits(const QString& text, int fewest, int most);

// The detector's top-level keys of a report data file and their reading into `data`.
QStringList DetectorJsonKeys();
bool ReadDetectorJson(const QJsonObject& root, TReportData& data, QString& error);

// The autosampler's top-level key of a report data file and its reading into `data`.
QStringList AutosamplerJsonKeys();
bool ReadAutosamplerJson(const QJsonObject& root, TReportData& data, QString& error);
