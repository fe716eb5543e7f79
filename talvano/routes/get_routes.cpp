/*
 * Builds the route table of the main window and decides, from whether a session exists, which half
 * of it may be entered. Two groups have opposite guards: without a session the second sends every
 * navigation to the sign-in page, and with one the first keeps the user where they are. Page
 * builders and guards hold the container by reference and run later, when the router calls them.
 */
#include "talvano/routes/get_routes.h"

#include "talvano/pages/talvano_screen/talvano_screen.h"
#include "talvano/routes/route_pages.h"
#include "talvano/state/authorization_data_provider.h"

namespace talvano {

namespace {

using platform::GuardDecision;
using platform::Route;
using platform::RouteTransition;

// For "audio" this gives the path "/settings/audio" and the name "settings-audio". The builder
// keeps its own copy of the name, since it runs long after this function has returned.
Route settingsSection(platform::ProviderContainer& container, const char* section) {
    const QString name = QString::fromLatin1(section);
    return Route{
        routes::settings + QLatin1Char('/') + name,
        QStringLiteral("settings-") + name,
        [&container, name](platform::Router& router) { return settingsPage(container, router, name); },
        RouteTransition::slideLeftToRight(settingsTransitionDuration),
        {}};
}

} // namespace

bool sessionExists(platform::ProviderContainer& container) {
    return container.read(authorizationDataProvider) != nullptr;
}

std::vector<platform::RouteGroup> getRoutes(platform::ProviderContainer& container) {
    std::vector<platform::RouteGroup> groups;

    // The guard reads the session when it is called, not when the table is built, so one table
    // serves before and after sign-in.
    groups.push_back(platform::RouteGroup{
        [&container](const platform::Navigation&) {
            return sessionExists(container) ? GuardDecision::stay() : GuardDecision::proceed();
        },
        nullptr,
        {Route{routes::login,
               std::nullopt,
               [&container](platform::Router& router) { return loginPage(container, &router); },
               {},
               {}}}});

    std::vector<Route> sections;
    for (const char* section : {"common", "audio", "codecs", "notifications", "about"}) {
        sections.push_back(settingsSection(container, section));
    }
    Route settings{
        routes::settings, std::nullopt,
        [&container](platform::Router& router) { return settingsPage(container, router, std::nullopt); },
        RouteTransition::slideLeftToRight(settingsTransitionDuration), std::move(sections)};
    Route home{routes::home,
               std::nullopt,
               [&container](platform::Router& router) { return homePage(container, router); },
               {},
               {}};
    // Nested in this order, sections under settings and settings under home, the pages stack over
    // each other. Each vector must be filled before it is moved into its parent.
    home.children.push_back(std::move(settings));

    std::vector<Route> guarded;
    guarded.push_back(std::move(home));
    groups.push_back(platform::RouteGroup{[&container](const platform::Navigation&) {
                                              return sessionExists(container)
                                                         ? GuardDecision::proceed()
                                                         : GuardDecision::redirectTo(routes::login);
                                          },
                                          [&container](platform::Router&) {
                                              // The screen gets a builder instead of a finished
                                              // page, because it deletes the details page on
                                              // hiding and makes a new one on showing.
                                              return std::make_unique<TalvanoScreen>(
                                                  container, [&container] { return detailsPage(container); });
                                          },
                                          std::move(guarded)});
    return groups;
}

} // namespace talvano
