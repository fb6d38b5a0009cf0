// What a report prints. The report never talks to the instrument: it prints what the panel last read.
#pragma once

#include "modbus/DeviceData.h"

#include <QByteArray>
#include <QDate>

#include <optional>

struct TReportData
{
    TCommon_Data_DeviceData DeviceData;
    // The data came from a simulated instrument (demo mode); the page is marked so that it can never pass
    // for the protocol of a real instrument.
    bool Simulated = false;
    // The date of the test confirmation.
    QDate Date = QDate::currentDate();
};

// The records as the panels have left them, dated today.
TReportData CurrentReportData(bool simulated);

// A report data file (JSON; the format is described in README.md, "Report data files"). Missing fields stay
// empty, as from an instrument that never answered. On anything else than such a file: nothing, and `error`
// says in one line what is wrong and where.
std::optional<TReportData> ReadReportJson(const QByteArray& json, QString& error);
