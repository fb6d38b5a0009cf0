// "Searching Instrument": finds the serial port of a pump or an autosampler.
#pragma once
