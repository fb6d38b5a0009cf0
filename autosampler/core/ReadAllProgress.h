// The progress of "Read All", counted over its own reads only: whatever else is queued meanwhile (a
// poll, a script, the teach dialog) neither holds the load up nor ends it. The bar's maximum is the
// number of reads; the bar steps by one each time the reads still outstanding fall below the threshold,
// which starts at 68 and then follows that number (75 reads: the first step comes when 67 are left).
// The load ends when every one of its reads was reported; it is complete only when each brought a value.
#pragma once

class TReadAllProgress
{
public:
    static constexpr int FirstThreshold = 68;

    void Start(int reads);
    // One of the load's reads was reported, with a value or without. Returns true when it was the last.
    bool Reported(bool gotValue);
    void Stop() { FRunning = false; }

    bool Running() const { return FRunning; }
    int Maximum() const { return FMaximum; }
    int Position() const { return FPosition; }
    // Reads not reported yet.
    int Outstanding() const { return FOutstanding; }
    // Reads reported without a value.
    int Failed() const { return FFailed; }
    bool Complete() const { return !FRunning && FOutstanding == 0 && FFailed == 0; }

private:
    bool FRunning = false;
    int FMaximum = 0;
    int FOutstanding = 0;
    int FFailed = 0;
    int FPosition = 0;
    int FThreshold = FirstThreshold;
};
