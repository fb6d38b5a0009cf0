// Puts a command plan on the line through a window's own send procedures: the panel and the teach
// dialog queue plans the same way.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "widgets/MessageBoxes.h"

// Queues the plan's items in order with `read(field)` and `write(field, data)`; a write that cannot be
// queued stops it. A plan that was refused part way says why, over `window`, once its queued part is on
// its way. True when the whole plan was queued.
template <class TRead, class TWrite>
bool QueuePlanOf(QWidget* window, const TCommandPlan& plan, TRead read, TWrite write)
{
    for (const TPlannedTransaction& item : plan.Items) {
        if (item.Access == mbaRead)
            read(item.Field);
        else if (!write(item.Field, item.Data))
            return false;
    }
    if (!plan.Complete()) {
        MessageBoxes::Error(window, plan.Refusal);
        return false;
    }
    return true;
}
