/*
 * Counts down the reads of one load, raising the bar position each time the outstanding count
 * drops below the last threshold.
 */
#include "autosampler/core/ReadAllProgress.h"

void TReadAllProgress::Start(int reads)
{
    FRunning = reads > 0;
    FMaximum = reads;
    FOutstanding = reads;
    FFailed = 0;
    FPosition = 0;
    FThreshold = FirstThreshold;
}

bool TReadAllProgress::Reported(bool gotValue)
{
    if (!FRunning || FOutstanding <= 0)
        return false;
    --FOutstanding;
    if (!gotValue)
        ++FFailed;
    // With 75 reads the first step comes at 67 left; after that every report steps once, except
    // the last one (0 left).
    if (FOutstanding > 0 && FOutstanding < FThreshold) {
        ++FPosition;
        FThreshold = FOutstanding;
    }
    if (FOutstanding > 0)
        return false;
    FRunning = false;
    return true;
}
