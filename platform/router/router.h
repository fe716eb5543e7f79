#pragma once

#include "platform/log/logger.h"
#include "platform/router/route_group.h"
#include "platform/router/slide_left_to_right.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

enum class NavigationOutcome {
    entered,  // the target (or where a guard redirected it) is shown
    stayed,   // a guard stopped it; nothing changed
    notFound, // no route has that path (or that name); nothing changed
    failed,   // a page could not be made, or guards redirected in a circle; nothing changed
    queued,   // asked while another navigation runs; it follows that one
};

// Path table with nested routes and route names. Every navigation runs the target
// group's guard; a redirect runs its target's guard in turn. The router's view shows the
// current group's frame, and the frame's page stack holds the chain of pages from the
// group's top route to the current one. UI thread only.
class Router : public QObject {
    Q_OBJECT
public:
    // Throws std::invalid_argument for a table with a duplicate path or name, a path that
    // is not absolute, or a child whose path does not continue its parent's.
    Router(Logger& logger, std::vector<RouteGroup> groups, QObject* parent = nullptr);
    ~Router() override;

    // What the window shows; the router deletes it only while it has no parent.
    QStackedWidget& view() { return *_view; }

    // The first navigation.
    NavigationOutcome start(const QString& path) { return navigate(path); }
    // `path` may carry query parameters ("/?initWindow=true"): the route is matched on the
    // part before "?", and address() keeps them until the next navigation.
    NavigationOutcome navigate(const QString& path);
    NavigationOutcome navigateNamed(const QString& name);
    // Like navigate, but the page on top is made anew even when the target is the current
    // route (a page that must be rebuilt, as after a change of language).
    NavigationOutcome replace(const QString& path);
    // Back to the parent of the current route (a navigation like any other).
    NavigationOutcome pop();
    bool canPop() const { return _stack.size() > 1; }

    // The current path; empty before the first navigation.
    const QString& location() const { return _location; }
    // The current path with its query parameters, as it was asked for.
    QString address() const { return _query.isEmpty() ? _location : _location + QLatin1Char('?') + _query; }
    // The value of one query parameter of the current address; none when it has none.
    std::optional<QString> queryParameter(const QString& name) const;
    std::optional<QString> pathOfName(const QString& name) const;
    // The pages of the current chain, bottom first.
    std::vector<QWidget*> pages() const;
    QWidget* currentPage() const;

    // Off: every change of page is instant (tests, screenshots).
    void setAnimationsEnabled(bool enabled) { _animationsEnabled = enabled; }
    bool isTransitionRunning() const { return _transition && _transition->isRunning(); }
    void finishTransition();

signals:
    void locationChanged(const QString& path);

private:
    struct Match {
        std::size_t group = 0;
        std::vector<const Route*> chain;
    };
    struct Entry {
        const Route* route = nullptr;
        QPointer<QWidget> page;
    };

    std::optional<Match> find(const QString& path) const;
    NavigationOutcome run(const QString& path, bool replaceTop);
    NavigationOutcome apply(const Match& match, const QString& path, const QString& query, bool replaceTop);
    void dropPage(QWidget* page);
    void check(const std::vector<Route>& routes, const QString& parentPath, std::vector<QString>& paths,
               std::vector<QString>& names) const;

    Logger& _logger;
    std::vector<RouteGroup> _groups;
    QPointer<QStackedWidget> _view;
    std::optional<std::size_t> _group;
    QPointer<QWidget> _frame;
    QPointer<QStackedWidget> _pages;
    std::vector<Entry> _stack;
    QString _location;
    QString _query;
    bool _animationsEnabled = true;
    std::unique_ptr<SlideLeftToRight> _transition;
    bool _navigating = false;
    struct Pending {
        QString path;
        bool replaceTop = false;
    };
    NavigationOutcome go(const QString& path, bool replaceTop);
    std::optional<Pending> _pending;
};

} // namespace platform
