/*
 * Keeps QActions and widgets enabled according to registered rules. Each registration pairs a
 * target with a rule and an optional context, and all of them are held in one static list.
 * Register replaces the target's earlier rule, connects destroyed signals that drop the
 * registration, and asks for an update. RequestUpdate merges requests into one zero-time timer
 * that calls UpdateNow, which prunes dead entries and applies every live rule.
 */
#include "widgets/ActionUpdater.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct TRegistration
{
    quint64 Id = 0;
    QPointer<QObject> Target; // a QAction or a QWidget
    QPointer<QObject> Context;
    // Needed because a QPointer that was never set and one whose object was destroyed both read as
    // null; only a context that was actually given can end the registration by being destroyed.
    bool HasContext = false;
    std::function<bool()> Enabled;

    bool Live() const { return Target && (!HasContext || Context); }
    void Apply(bool enabled) const
    {
        // A QAction is not a QWidget, so the two casts never both match; any other kind of object
        // is left as it is.
        if (auto* action = qobject_cast<QAction*>(Target.data()))
            action->setEnabled(enabled);
        else if (auto* control = qobject_cast<QWidget*>(Target.data()))
            control->setEnabled(enabled);
    }
};

using TRegistrationPtr = std::shared_ptr<TRegistration>;

std::vector<TRegistrationPtr>& Registrations()
{
    static std::vector<TRegistrationPtr> registrations;
    return registrations;
}

bool UpdatePending = false;
quint64 LastId = 0;

void Remove(quint64 id)
{
    auto& all = Registrations();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const TRegistrationPtr& r) { return r->Id == id; }),
              all.end());
}

void RemoveDead()
{
    auto& all = Registrations();
    all.erase(std::remove_if(all.begin(), all.end(), [](const TRegistrationPtr& r) { return !r->Live(); }),
              all.end());
}

} // namespace

namespace ActionUpdater {

namespace {

void Add(QObject* target, std::function<bool()> enabled, QObject* context)
{
    Q_ASSERT(target && enabled);
    Unregister(target);
    auto registration = std::make_shared<TRegistration>();
    // Registrations are identified by id rather than by pointer, so when the destroyed connection
    // of a rule that was already replaced fires later, it removes nothing.
    const quint64 id = ++LastId;
    registration->Id = id;
    registration->Target = target;
    registration->Context = context;
    registration->HasContext = context != nullptr;
    registration->Enabled = std::move(enabled);
    // The registration ends when either object is destroyed; until the signal comes (a window's own
    // destructor runs before QObject's), the QPointers keep an update pass away from it.
    QObject::connect(target, &QObject::destroyed, [id] { Remove(id); });
    if (context)
        QObject::connect(context, &QObject::destroyed, target, [id] { Remove(id); });
    Registrations().push_back(std::move(registration));
    RequestUpdate();
}

} // namespace

void Register(QAction* action, std::function<bool()> enabled, QObject* context)
{
    Add(action, std::move(enabled), context);
}

void Register(QWidget* control, std::function<bool()> enabled, QObject* context)
{
    Add(control, std::move(enabled), context);
}

void Unregister(QObject* target)
{
    auto& all = Registrations();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const TRegistrationPtr& r) { return r->Target == target; }),
              all.end());
}

void RequestUpdate()
{
    // Without an application instance there is no event loop to run the timer, so the request is
    // dropped.
    if (UpdatePending || !QCoreApplication::instance())
        return;
    UpdatePending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        UpdatePending = false;
        UpdateNow();
    });
}

void UpdateNow()
{
    // Pruning first keeps the snapshot small. Live is still checked for each entry, because a rule
    // run earlier in the pass may destroy a later target.
    RemoveDead();
    // A rule may register, unregister or destroy actions; the pass runs over a snapshot and skips
    // whatever died meanwhile.
    const std::vector<TRegistrationPtr> snapshot = Registrations();
    for (const TRegistrationPtr& registration : snapshot) {
        if (registration->Live())
            registration->Apply(registration->Enabled());
    }
}

int Count()
{
    // Dead entries are pruned first, so the count holds only registrations whose target, and
    // context if one was given, still exist.
    RemoveDead();
    return static_cast<int>(Registrations().size());
}

} // namespace ActionUpdater
