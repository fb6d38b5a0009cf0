// Stand-in for the VCL action list's idle-time update handlers: each window registers an enabled-rule per
// action; RequestUpdate() re-evaluates every live rule of every window once, on the next pass of the
// event loop, however often it was called before. Call it whenever state that a rule reads changes
// (port opened or closed, user level, panel state). There is no polling timer.
#pragma once

#include <functional>

class QAction;
class QObject;
class QWidget;

namespace ActionUpdater {

// `action` is enabled exactly when `enabled` returns true. An action has one rule: a new one replaces the
// old. The registration ends when the action or `context` is destroyed (give the window whose state the
// rule reads), so a rule never outlives what it captures. The new rule runs at the next update pass.
void Register(QAction* action, std::function<bool()> enabled, QObject* context = nullptr);

// The same for a control that no action drives (a plain button, a picture that acts on a click): it is
// enabled exactly when `enabled` returns true, so a click, a key or an accessibility "Press" cannot reach it
// otherwise.
void Register(QWidget* control, std::function<bool()> enabled, QObject* context = nullptr);

// Ends every registration of `target` (an action or a control).
void Unregister(QObject* target);

// Schedules one update pass (zero-time single shot); further requests before it runs are merged into it.
void RequestUpdate();

// Runs the update pass now, for a handler that must see the new action states before it returns
// (the script run never lets the application become idle).
void UpdateNow();

// Live registrations.
int Count();

} // namespace ActionUpdater
