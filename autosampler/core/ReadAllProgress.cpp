#include "autosampler/core/ReadAllProgress.h"

void TReadAllProgress::Start(int queueCount)
{
    FRunning = true;
    FMaximum = queueCount;
    FPosition = 0;
    FThreshold = FirstThreshold;
}

bool TReadAllProgress::Update(int queueCount, bool lineIdle)
{
    if (!FRunning)
        return false;
    if (queueCount > 0 && queueCount < FThreshold) {
        ++FPosition;
        FThreshold = queueCount;
    }
    if (queueCount > 0 || !lineIdle)
        return false;
    FRunning = false;
    return true;
}
