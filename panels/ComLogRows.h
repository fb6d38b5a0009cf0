// The cell texts of one communication-log row, with the grid's inline markup.
#pragma once

#include "modbus/ModbusCodec.h"
#include "widgets/ComLog.h"

// `direction` is "Tx" or "Rx"; `buffer` the frame as sent or received; `tokens` its parsed fields.
TComLogCells MakeLogCells(int event, const QString& direction, const QString& buffer, const TModBusTokens& tokens,
                          const QString& field, const QString& description);

// Said in words where the engine saw no answer or a frame that was not the answer.
inline constexpr char NoAnswerNote[] = "no answer within 500 ms";
inline constexpr char UnmatchedNote[] = "unmatched frame";
inline constexpr char NotSentNote[] = "not sent: port closed";
inline constexpr char AbandonedNote[] = "no answer: port closed";
