#include "platform/state/view_watch.h"

namespace platform {

ViewWatch::ViewWatch(QObject* owner, ProviderContainer& container) : _owner(owner), _container(container) {
    if (owner) {
        // A watch kept outside its widget must still stop when the widget goes.
        _ownerGone = QObject::connect(owner, &QObject::destroyed, [this] { clear(); });
    }
}

ViewWatch::~ViewWatch() {
    *_alive = false;
    QObject::disconnect(_ownerGone);
}

void ViewWatch::clear() {
    ++_generation;
    _scheduled = false;
    // Moved out first: a subscription's clean-up must not see a half-cleared list.
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& entry : entries) {
        entry->subscription.cancel();
    }
    if (_applying > 0) {
        // An apply of one of them is still running: its closure must outlive the call.
        for (auto& entry : entries) {
            _retired.push_back(std::move(entry));
        }
    }
}

void ViewWatch::run(const std::function<void()>& apply) {
    const auto alive = _alive;
    ++_applying;
    guarded(_container.logger(), QStringLiteral("view update"), apply);
    if (!*alive) {
        return;
    }
    if (--_applying == 0) {
        _retired.clear();
    }
}

void ViewWatch::schedule() {
    if (_scheduled || !_owner) {
        return;
    }
    _scheduled = true;
    const auto generation = _generation;
    QMetaObject::invokeMethod(
        _owner.data(),
        [this, alive = std::weak_ptr<bool>(_alive), generation] {
            const auto keep = alive.lock();
            if (!keep || !*keep || generation != _generation) {
                return;
            }
            refresh();
        },
        Qt::QueuedConnection);
}

void ViewWatch::refresh() {
    _scheduled = false;
    const auto alive = _alive;
    const auto generation = _generation;
    // By index: an apply may add watches; clear() or the owner's end stops the round.
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        _entries[i]->flush(*this);
        if (!*alive || generation != _generation || !_owner) {
            return;
        }
    }
}

void ViewWatch::failed(const QString& name, EntryBase* entry, std::exception_ptr error) {
    logFailure(_container.logger(), QStringLiteral("watching ") + name, error);
    entry->fail(std::move(error), *this);
}

} // namespace platform
