/*
 * Turns a requested path into a chain of pages in a stacked widget. Every kind of navigation ends
 * in go, which lets one run at a time and holds at most one more; run splits off the query,
 * matches the route and follows the guard's redirects, and apply builds what is missing and swaps
 * it in. The constructor checks the table first, since matching relies on unique, normalised
 * paths. Chains and stack entries point into _groups, so that table must stay unchanged for the
 * router's life.
 */
#include "platform/router/router.h"

#include <QUrlQuery>

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {

// Guards that keep redirecting each other would otherwise loop for ever.
constexpr int maxRedirects = 8;

// "/a//" becomes "/a" and "//" becomes "/": the size test keeps the root's own slash, and an empty
// path stays empty.
QString normalised(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// For the parent "/a", "/a/b" passes while "/ab" and "/a/" do not. The root is handled apart
// because appending a slash to it would ask for "//".
bool continues(const QString& child, const QString& parent) {
    if (parent == QLatin1String("/")) {
        return child.size() > 1;
    }
    return child.startsWith(parent + QLatin1Char('/')) && child.size() > parent.size() + 1;
}

// Depth-first search that uses `chain` as its trail: each route is pushed before its children are
// tried and popped when they fail. On success the trail runs from the top route to the match; on
// failure it is as the caller passed it.
bool findIn(const std::vector<Route>& routes, const QString& path, std::vector<const Route*>& chain) {
    for (const Route& route : routes) {
        chain.push_back(&route);
        if (route.path == path || findIn(route.children, path, chain)) {
            return true;
        }
        chain.pop_back();
    }
    return false;
}

const Route* findName(const std::vector<Route>& routes, const QString& name) {
    for (const Route& route : routes) {
        // An unnamed route holds an empty optional, which equals no string, not even an empty one.
        if (route.name == name) {
            return &route;
        }
        if (const Route* inner = findName(route.children, name)) {
            return inner;
        }
    }
    return nullptr;
}

} // namespace

Router::Router(Logger& logger, std::vector<RouteGroup> groups, QObject* parent)
    : QObject(parent), _logger(logger), _groups(std::move(groups)) {
    // Both lists are shared by all groups, so a path or name repeated in another group is refused
    // too.
    std::vector<QString> paths;
    std::vector<QString> names;
    for (const RouteGroup& group : _groups) {
        check(group.routes, QString(), paths, names);
    }
    // Made only once the table is sound: a refused table throws, and no destructor runs then.
    _view = new QStackedWidget;
}

Router::~Router() {
    // The transition goes first because the callback of a pop captures this router and a page.
    _transition.reset();
    // Pages may refer to the router: they go first.
    _stack.clear();
    // The page stack lies inside the frame, so the pages are deleted with it. The pointer is null
    // before the first navigation, and deleting null does nothing.
    delete _frame.data();
    if (_view && !_view->parent()) {
        delete _view.data();
    }
}

void Router::check(const std::vector<Route>& routes, const QString& parentPath, std::vector<QString>& paths,
                   std::vector<QString>& names) const {
    for (const Route& route : routes) {
        // Comparing with the normalised form refuses a trailing slash: "/a/" could never be
        // matched, since run strips the slash before it searches.
        if (!route.path.startsWith(QLatin1Char('/')) || normalised(route.path) != route.path) {
            throw std::invalid_argument("route path is not absolute: " + route.path.toStdString());
        }
        // An empty parent path marks a top-level route; a nested call always passes a path that
        // has at least its slash.
        if (!parentPath.isEmpty() && !continues(route.path, parentPath)) {
            throw std::invalid_argument("route path does not continue its parent's: " +
                                        route.path.toStdString());
        }
        if (std::find(paths.begin(), paths.end(), route.path) != paths.end()) {
            throw std::invalid_argument("duplicate route path: " + route.path.toStdString());
        }
        paths.push_back(route.path);
        if (route.name) {
            if (std::find(names.begin(), names.end(), *route.name) != names.end()) {
                throw std::invalid_argument("duplicate route name: " + route.name->toStdString());
            }
            names.push_back(*route.name);
        }
        // apply calls the builder without testing it, so a missing one has to be caught here.
        if (!route.page) {
            throw std::invalid_argument("route without a page: " + route.path.toStdString());
        }
        check(route.children, route.path, paths, names);
    }
}

std::optional<Router::Match> Router::find(const QString& path) const {
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        Match match{i, {}};
        // A miss leaves match.chain empty, and a path occurs once in the whole table, so the order
        // of the groups does not affect the result.
        if (findIn(_groups[i].routes, path, match.chain)) {
            return match;
        }
    }
    return std::nullopt;
}

std::optional<QString> Router::pathOfName(const QString& name) const {
    for (const RouteGroup& group : _groups) {
        if (const Route* route = findName(group.routes, name)) {
            return route->path;
        }
    }
    return std::nullopt;
}

// An entry can be null when its page was destroyed by someone else.
std::vector<QWidget*> Router::pages() const {
    std::vector<QWidget*> out;
    for (const Entry& entry : _stack) {
        out.push_back(entry.page.data());
    }
    return out;
}

QWidget* Router::currentPage() const {
    return _stack.empty() ? nullptr : _stack.back().page.data();
}

NavigationOutcome Router::navigateNamed(const QString& name) {
    const auto path = pathOfName(name);
    if (!path) {
        _logger.warning(QStringLiteral("router: no route named ") + name);
        return NavigationOutcome::notFound;
    }
    return navigate(*path);
}

NavigationOutcome Router::pop() {
    if (!canPop()) {
        return NavigationOutcome::stayed;
    }
    // From the chain "/", "/a", "/a/b" this navigates to "/a". The guard runs as usual and may
    // refuse, and the parent's former query is not brought back.
    return navigate(_stack[_stack.size() - 2].route->path);
}

NavigationOutcome Router::navigate(const QString& path) {
    return go(path, false);
}

NavigationOutcome Router::replace(const QString& path) {
    return go(path, true);
}

std::optional<QString> Router::queryParameter(const QString& name) const {
    const QUrlQuery query(_query);
    // Tells "?a=", which gives an empty string, from an address without `a`, which gives none.
    if (!query.hasQueryItem(name)) {
        return std::nullopt;
    }
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

NavigationOutcome Router::go(const QString& path, bool replaceTop) {
    // A guard or a page that navigates while a navigation runs: that one goes next.
    if (_navigating) {
        // There is one slot: a second request made during the same run replaces the first.
        _pending = Pending{path, replaceTop};
        return NavigationOutcome::queued;
    }
    _navigating = true;
    NavigationOutcome outcome = run(path, replaceTop);
    while (_pending) {
        // The slot is emptied before the run, so that a navigation asked for during it can fill
        // the slot again. The caller gets the outcome of the last run.
        const Pending next = *std::exchange(_pending, std::nullopt);
        outcome = run(next.path, next.replaceTop);
    }
    _navigating = false;
    return outcome;
}

NavigationOutcome Router::run(const QString& requested, bool replaceTop) {
    // "/a/?x=1" splits into the path "/a" and the query "x=1"; without a mark the query is empty.
    const qsizetype mark = requested.indexOf(QLatin1Char('?'));
    QString query = mark < 0 ? QString() : requested.mid(mark + 1);
    QString path = normalised(mark < 0 ? requested : requested.left(mark));
    // Hop 0 is the request itself, so eight redirects are followed and a ninth ends the loop as
    // failed.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        const auto match = find(path);
        if (!match) {
            _logger.warning(QStringLiteral("router: no route for ") + path);
            return NavigationOutcome::notFound;
        }
        const RouteGroup& group = _groups[match->group];
        // The guard sees the old location even after a redirect, because _location changes only in
        // apply. A group without a guard lets everything through.
        const GuardDecision decision =
            group.guard ? group.guard(Navigation{_location, path}) : GuardDecision::proceed();
        switch (decision.kind()) {
        case GuardDecision::Kind::stay:
            return NavigationOutcome::stayed;
        case GuardDecision::Kind::redirect:
            // A redirect goes where the guard says, without the asked-for parameters.
            path = normalised(decision.redirectPath());
            query.clear();
            replaceTop = false;
            continue;
        case GuardDecision::Kind::proceed:
            return apply(*match, path, query, replaceTop);
        }
    }
    _logger.error(QStringLiteral("router: guards redirect in a circle from ") + requested);
    return NavigationOutcome::failed;
}

NavigationOutcome Router::apply(const Match& match, const QString& path, const QString& query,
                                bool replaceTop) {
    // A running pop still owes the removal of its leaving page, which finishing carries out. The
    // object is destroyed in a separate step because its callback must not destroy it.
    finishTransition();
    _transition.reset();
    const bool sameGroup = _group == match.group && _pages;
    std::size_t kept = 0;
    if (sameGroup) {
        // Counts the leading pages that can stay. From "/", "/a", "/a/b" to "/a/c" two are kept;
        // an entry whose page has died ends the count, so it is built anew.
        while (kept < _stack.size() && kept < match.chain.size() && _stack[kept].route == match.chain[kept] &&
               _stack[kept].page) {
            ++kept;
        }
        // Giving up one kept page makes the loop below build the target again.
        if (replaceTop && kept == match.chain.size() && kept > 0) {
            --kept;
        }
    }

    // Everything new is made before anything changes, so a failing page leaves the old screen.
    std::unique_ptr<QWidget> frame;
    QStackedWidget* pages = _pages.data();
    std::vector<std::unique_ptr<QWidget>> made;
    try {
        if (!sameGroup) {
            const RouteGroup& group = _groups[match.group];
            if (group.shell) {
                auto shell = group.shell(*this);
                pages = &shell->pageStack();
                frame = std::move(shell);
            } else {
                auto plain = std::make_unique<QStackedWidget>();
                pages = plain.get();
                frame = std::move(plain);
            }
        }
        // made[i] belongs to chain[kept + i]. The pages stay owned by `made` until the swap, so a
        // throwing builder leaves nothing behind.
        for (std::size_t i = kept; i < match.chain.size(); ++i) {
            auto page = match.chain[i]->page(*this);
            if (!page) {
                throw std::runtime_error("the page builder returned no page");
            }
            made.push_back(std::move(page));
        }
    } catch (const std::exception& error) {
        _logger.error(QStringLiteral("router: cannot show ") + path + QStringLiteral(": ") +
                      QString::fromUtf8(error.what()));
        return NavigationOutcome::failed;
    }

    // Noted before the stack changes, because a pop is animated by the settings of the route that
    // leaves.
    const Route* leavingTop = _stack.empty() ? nullptr : _stack.back().route;
    QPointer<QWidget> leavingPage = _stack.empty() ? nullptr : _stack.back().page;
    // Only a single step slides. From "/" to "/a" is one push, but from "/" to "/a/b" makes two
    // pages and is shown at once.
    const bool pushOne = !replaceTop && sameGroup && kept == _stack.size() && made.size() == 1 && kept > 0;
    const bool popOne = sameGroup && made.empty() && kept + 1 == _stack.size() && kept > 0;

    if (!sameGroup) {
        // With a new group nothing was kept, so the whole old chain goes along with its frame.
        for (Entry& entry : _stack) {
            delete entry.page.data();
        }
        _stack.clear();
        if (_frame) {
            _view->removeWidget(_frame);
            delete _frame.data();
        }
        // Ownership passes to the view, which becomes the frame's parent in addWidget.
        _frame = frame.release();
        _pages = pages;
        _group = match.group;
        _view->addWidget(_frame);
        _view->setCurrentWidget(_frame);
    } else {
        // For a single pop the leaving page stays on the stack for now, since it may have to slide
        // out first.
        while (_stack.size() > kept + (popOne ? 1 : 0)) {
            dropPage(_stack.back().page);
            _stack.pop_back();
        }
    }

    for (std::size_t i = 0; i < made.size(); ++i) {
        QWidget* page = made[i].release();
        // The stacked widget becomes the page's parent and owner; the entry only watches it.
        _pages->addWidget(page);
        _stack.push_back(Entry{match.chain[kept + i], page});
    }

    const auto slides = [this](const Route* route) {
        return _animationsEnabled && route->transition.kind == RouteTransition::Kind::slideLeftToRight &&
               route->transition.duration.count() > 0;
    };
    if (pushOne && slides(_stack.back().route) && _stack[kept - 1].page) {
        _transition = std::make_unique<SlideLeftToRight>(*_pages, *_stack.back().page, *_stack[kept - 1].page,
                                                         SlideLeftToRight::Direction::push,
                                                         _stack.back().route->transition.duration, [] {});
    } else if (popOne && leavingPage && slides(leavingTop)) {
        // The entry goes before the slide starts, so currentPage and canPop already describe the
        // new chain while the old widget is still moving.
        _stack.pop_back();
        QWidget* leaving = leavingPage.data();
        // The callback holds a QPointer, so a page destroyed during the slide arrives as null and
        // dropPage ignores it.
        _transition = std::make_unique<SlideLeftToRight>(
            *_pages, *leaving, *_stack.back().page, SlideLeftToRight::Direction::pop,
            leavingTop->transition.duration, [this, leavingPage] { dropPage(leavingPage); });
    } else {
        // A single pop that does not slide still has its leaving page on the stack.
        if (popOne) {
            dropPage(_stack.back().page);
            _stack.pop_back();
        }
        if (QWidget* top = currentPage()) {
            _pages->setCurrentWidget(top);
        }
    }

    // Path and query are both set before the signal, so a slot reads the new address. If the slot
    // navigates, go queues it, as this run is not over.
    _location = path;
    _query = query;
    emit locationChanged(_location);
    return NavigationOutcome::entered;
}

void Router::dropPage(QWidget* page) {
    if (!page) {
        return;
    }
    if (_pages) {
        _pages->removeWidget(page);
    }
    page->hide();
    // Deletion waits for the event loop because the page may be the one whose own handler asked
    // for this navigation. removeWidget does not delete it, and hiding takes it off the screen
    // meanwhile.
    page->deleteLater();
}

void Router::finishTransition() {
    if (_transition) {
        _transition->finish();
    }
}

} // namespace platform
