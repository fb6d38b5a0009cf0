// The search for an instrument over every listed serial port.
#pragma once
