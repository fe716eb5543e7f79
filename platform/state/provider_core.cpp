/*
 * Makes, rebuilds and disposes the elements of one container. A read enters singleElement, which
 * returns the stored element or makes one, puts it in the table and has create build it. Dropping
 * a dependent leads the other way: released queues a check, and the event loop later disposes the
 * element if canAutoDispose still holds. Once teardown has set _tearingDown, singleElement refuses
 * to make elements and nothing more is queued.
 */
#include "platform/state/provider_core.h"

#include "platform/async/spawn.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>

namespace platform::detail {

// A dependent is listed once however often it is added, so one removeDependent is enough to take
// it out.
void ElementBase::addDependent(ElementBase* dependent) {
    if (std::find(_dependents.begin(), _dependents.end(), dependent) == _dependents.end()) {
        _dependents.push_back(dependent);
    }
}

void ElementBase::removeDependent(ElementBase* dependent) {
    const auto it = std::find(_dependents.begin(), _dependents.end(), dependent);
    if (it == _dependents.end()) {
        return;
    }
    _dependents.erase(it);
    released();
}

// Does nothing once the core is gone, since the queue for the check belongs to the core.
void ElementBase::released() {
    if (!canAutoDispose()) {
        return;
    }
    if (const auto core = _core.lock()) {
        core->scheduleDisposeCheck(*this);
    }
}

Subscription ElementBase::onDisposed(std::function<void()> callback) {
    return _disposedCallbacks.add(std::move(callback));
}

void ElementBase::markDisposed() {
    // Waiters resume here and may run on; what they throw is theirs to report.
    if (const auto error = _disposedCallbacks.callAll()) {
        // Only the first error comes back from callAll, and it is dropped if the core no longer
        // exists.
        if (const auto core = _core.lock()) {
            logFailure(core->logger, QStringLiteral("waiter of ") + QString::fromStdString(_name), error);
        }
    }
}

ProviderCore::ProviderCore(Logger& log, TimerFactory& timerFactory)
    : logger(log), timers(timerFactory), _context(std::make_unique<QObject>()) {}

ProviderCore::~ProviderCore() {
    teardown();
}

std::shared_ptr<ElementBase> ProviderCore::singleElement(const void* id, const std::string& name,
                                                       bool autoDispose, const void* maker, ElementFactory make) {
    if (const auto it = _singles.find(id); it != _singles.end()) {
        auto element = it->second;
        element->ensureBuilt();
        return element;
    }
    if (_tearingDown) {
        throw ProviderError("provider " + name + " read while its container is being disposed");
    }
    const void* chosen = maker;
    if (const auto it = _singleOverrides.find(id); it != _singleOverrides.end()) {
        chosen = it->second.get();
    }
    auto element = make(weak_from_this(), name, autoDispose, chosen);
    _singles.emplace(id, element);
    // The element is in the table before it is built, so a read of the same provider from within
    // its factory finds this element instead of making a second one.
    element->eraseFromTable = [this, id] { _singles.erase(id); };
    create(*element);
    return element;
}

void ProviderCore::create(ElementBase& element) {
    try {
        element.ensureBuilt();
    } catch (...) {
        // A failed first build stores nothing: the next read tries again.
        element.dispose(false);
        // Drops the table's reference; the caller's shared_ptr keeps the element alive until the
        // exception has left.
        element.eraseFromTable();
        throw;
    }
    if (element.canAutoDispose()) {
        scheduleDisposeCheck(element); // read once and never listened to
    }
}

void ProviderCore::beginBuild(ElementBase& element) {
    _buildStack.push_back(&element);
}

void ProviderCore::endBuild(ElementBase& element) {
    // Searches from the innermost build outwards. For the stack [a, b] and element b, the reverse
    // iterator is turned into the forward one that points at b, leaving [a]. An element not on the
    // stack is ignored.
    const auto it = std::find(_buildStack.rbegin(), _buildStack.rend(), &element);
    if (it != _buildStack.rend()) {
        _buildStack.erase(std::next(it).base());
    }
}

void ProviderCore::throwCircular(const ElementBase& element) const {
    std::string chain;
    // Starts at the element's outermost entry, leaving out builds that merely led to the cycle:
    // the stack [x, a, b] and element a give "a -> b -> a".
    const auto start = std::find(_buildStack.begin(), _buildStack.end(), &element);
    for (auto it = start; it != _buildStack.end(); ++it) {
        chain += (*it)->name() + " -> ";
    }
    chain += element.name();
    throw CircularDependencyError("circular dependency between providers: " + chain);
}

void ProviderCore::rebuildDependents(ElementBase& element) {
    if (element.dependents().empty() || _tearingDown) {
        return;
    }
    // Owning copies, because a rebuild may change the dependents list or drop one of its elements
    // while the loop runs.
    std::vector<std::shared_ptr<ElementBase>> dependents;
    dependents.reserve(element.dependents().size());
    for (ElementBase* dependent : element.dependents()) {
        dependents.push_back(dependent->shared_from_this());
    }
    for (const auto& dependent : dependents) {
        if (!dependent->disposed()) {
            dependent->rebuild();
        }
    }
}

void ProviderCore::scheduleDisposeCheck(ElementBase& element) {
    if (_tearingDown || !element.autoDispose()) {
        return;
    }
    // Checked from the event loop, so dropping one listener and adding another in the same
    // turn (a view rebinding) keeps the state.
    QMetaObject::invokeMethod(
        _context.get(),
        [weak = element.weak_from_this()] {
            // The queued call holds no ownership, and the condition is tested again because a
            // listener or dependent may have arrived since.
            const auto target = weak.lock();
            if (!target || !target->canAutoDispose()) {
                return;
            }
            target->dispose(false);
            target->eraseFromTable();
        },
        Qt::QueuedConnection);
}

// An element in use is rebuilt in place, so those who hold it keep the same object; an unused one
// leaves the table, and the next read makes a new element.
void ProviderCore::invalidate(ElementBase& element) {
    if (element.disposed()) {
        return;
    }
    if (element.listenerCount() > 0 || !element.dependents().empty()) {
        element.rebuild();
        return;
    }
    disposeElement(element, true);
}

void ProviderCore::disposeElement(ElementBase& element, bool deferRelease) {
    // The table may hold the last other reference; without this one, eraseFromTable could destroy
    // the element, and with it the very function being run.
    const auto keep = element.shared_from_this();
    element.dispose(deferRelease);
    element.eraseFromTable();
}

void ProviderCore::releaseLater(std::shared_ptr<void> object) {
    if (_tearingDown) {
        return; // released by the caller right away
    }
    QMetaObject::invokeMethod(
        _context.get(), [object = std::move(object)]() mutable { object.reset(); }, Qt::QueuedConnection);
}

void ProviderCore::teardown() {
    if (_tearingDown) {
        return;
    }
    // Set before any disposal, so callbacks that read, release or rebuild dependents during the
    // loop below meet the closed state, and a second teardown returns at once.
    _tearingDown = true;
    std::vector<std::shared_ptr<ElementBase>> all;
    for (const auto& [id, element] : _singles) {
        all.push_back(element);
    }
    for (const auto& [id, table] : _families) {
        table->collect(all);
    }
    // Newest first: a provider goes before the providers it was built from.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a->sequence() > b->sequence(); });
    for (const auto& element : all) {
        element->dispose(false);
    }
    // Tables are emptied only after every collected element is disposed, so a disposal callback
    // can still find the others.
    _singles.clear();
    _families.clear();
    all.clear();
    _context.reset(); // drops the queued checks and releases
}

template class ListenerList<>;

} // namespace platform::detail
