// A register's value as the command line prints it: the register's digits, the value they hold (numbers
// in decimal, 32-bit values in the map's word order, texts as text), and, where a panel shows the
// register converted or with a unit, what the panel shows. The conversions are the panels' own tables.
#pragma once

#include "modbus/ModbusCodec.h"

#include <QJsonValue>
#include <QString>

struct TShownValue
{
    QString Digits;    // the register's contents, each value most significant word first
    QJsonValue Value;  // a number, an array of numbers (a row of several values) or a text
    QString ValueText; // the same as text: decimal numbers separated by blanks, or the text
    QString Shown;     // as a panel shows it, with its unit; empty when a panel shows the value itself
};

// The value of `row` of map `mapName` from the data digits of its read answer in line order (as
// ReadTokenize gives them without the 32-bit swap) and the text the codec reads from them.
TShownValue RegisterShownValue(const QString& mapName, const TModBusRegister& row, const QString& lineData,
                               const QString& dataAsString);

// What a panel shows for register `field` of map `mapName` holding `digits` (as the codec gives them,
// 32-bit values most significant word first): "12.5 msec.", "Analytical - PEEK", "1.23"; empty when no
// panel converts the register or adds a unit to it.
QString PanelShownText(const QString& mapName, const QString& field, const QString& digits);

// The text a string register's digits hold, as the codec reads it (blanks and control characters left out).
QString DigitsAsString(const QString& digits);
