/*
 * Fetches the three contact books, each through loadBook with its own request. Watching the
 * session makes a book load again when the session changes; without one the answer is an empty
 * list, and with one requestAfterWait holds the request back for a second.
 */
#include "talvano/state/contact_sources.h"

#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"

#include <chrono>
#include <functional>

namespace talvano {

namespace {

using namespace std::chrono_literals;

template <class T> QCoro::Task<std::vector<T>> noBook() {
    co_return std::vector<T>{};
}

// The request goes out only when this build still stands after the wait: a sign-out or a
// new reload meanwhile makes it pointless.
template <class T>
QCoro::Task<std::vector<T>> requestAfterWait(platform::Ref& ref, std::shared_ptr<Api> api,
                                             std::function<QCoro::Task<std::vector<T>>(Api&)> request) {
    // Lets quick changes collapse into one request: with a session at 0 s and a reload at 0.4 s,
    // the first build finds itself disposed at 1 s and returns empty, and the second sends at 1.4
    // s.
    auto waiting = ref.timers().sleepFor(1s);
    co_await std::move(waiting);
    if (ref.disposed()) {
        co_return std::vector<T>{};
    }
    auto loading = request(*api);
    co_return co_await std::move(loading);
}

// Not a coroutine itself, so the session is watched while the provider builds; the api pointer and
// the request go by value because the coroutine still needs them after the wait.
template <class T>
QCoro::Task<std::vector<T>> loadBook(platform::Ref& ref,
                                     std::function<QCoro::Task<std::vector<T>>(Api&)> request) {
    if (!ref.watch(authorizationDataProvider)) {
        return noBook<T>();
    }
    return requestAfterWait<T>(ref, ref.read(apiProvider), std::move(request));
}

} // namespace

const platform::FutureProvider<std::vector<pbxrest::AddressGroup>> personalContactGroupsProvider{
    "personalContactGroupsProvider", [](platform::Ref& ref) {
        return loadBook<pbxrest::AddressGroup>(ref, [](Api& api) { return api.personalContacts(); });
    }};

const platform::FutureProvider<std::vector<pbxrest::AddressGroup>> domainContactGroupsProvider{
    "domainContactGroupsProvider", [](platform::Ref& ref) {
        return loadBook<pbxrest::AddressGroup>(ref, [](Api& api) { return api.domainContacts(); });
    }};

const platform::FutureProvider<std::vector<pbxrest::ContactUsersGroup>> domainUserContactGroupsProvider{
    "domainUserContactGroupsProvider", [](platform::Ref& ref) {
        return loadBook<pbxrest::ContactUsersGroup>(ref, [](Api& api) { return api.domainUserContacts(); });
    }};

} // namespace talvano
