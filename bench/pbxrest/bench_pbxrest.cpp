// Decoding the two largest PBX answers through the models, next to parsing the same text alone:
// a contact book of 5,000 users in 50 groups and a call-history page of 1,000 entries.
// Prints the ratio (parse + decode) / parse of each at the end of the run.

#include "pbxrest/vats_api/call_history.h"
#include "pbxrest/vats_api/contact_book.h"

#include "platform/json/json.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <set>
#include <string>

namespace {

using platform::Json;

// Two builders each make one JSON text the first time they are called and keep it in a
// function-local static, so later calls return the same bytes. Each text feeds a pair of
// benchmarks, one that stops at the JSON tree and one that goes on to the typed models. They fetch
// it before their timed loop, which keeps the building out of the measurement. main then pairs the
// results by benchmark name.
const std::string& contactBookText() {
    static const std::string text = [] {
        static const char* states[] = {"Online", "op_talking", "OP_BREAK", "Offline", "op_away", "busy"};
        static const char* types[] = {"mobile", "Office", "ip", "home"};
        Json groups = Json::array();
        // Runs on across the groups and is not reset: user 5 of group 2 is 205, with id 206 and
        // pin "1205". Ids and pins therefore stay unique over the whole book.
        int user = 0;
        for (int g = 0; g < 50; ++g) {
            Json users = Json::array();
            for (int u = 0; u < 100; ++u, ++user) {
                const std::string pin = std::to_string(1000 + user);
                const std::string mobile = "+7900" + std::to_string(1000000 + user);
                Json numbersList = Json::array({Json{{"number", mobile}, {"contactType", types[user % 4]}},
                                                Json{{"number", pin}, {"contactType", "office"}}});
                // The cycles overlap. 6 is a multiple of 2 and of 3, so even users are operators
                // and only have the states "Online", "OP_BREAK" or "op_away", while the department
                // head's title goes only with "Online" and "Offline". Changing the length of
                // states changes these combinations.
                users.push_back(Json{{"id", user + 1},
                                     {"name", "user" + std::to_string(user)},
                                     {"displayName", "Пользователь номер " + std::to_string(user)},
                                     {"position", user % 3 ? "Оператор" : "Руководитель отдела"},
                                     {"isOperator", user % 2 == 0},
                                     {"pin", pin},
                                     {"state", states[user % 6]},
                                     {"numbers", Json::array({pin, mobile})},
                                     {"numbersList", numbersList},
                                     {"avatar", nullptr}});
            }
            // Group pins run from 500 to 549, below the users' pins, which start at 1000.
            groups.push_back(Json{{"id", g + 1},
                                  {"name", "Отдел " + std::to_string(g)},
                                  {"pin", std::to_string(500 + g)},
                                  {"users", users}});
        }
        return groups.dump();
    }();
    return text;
}

const std::string& historyText() {
    static const std::string text = [] {
        Json data = Json::array();
        for (int i = 0; i < 1000; ++i) {
            Json direction = Json::array({Json{{"image", "incoming.svg"}, {"title", "Входящий"}}});
            // Every fourth entry has two direction items, so the decoder meets lists of both
            // lengths.
            if (i % 4 == 0)
                direction.push_back(Json{{"image", "missed.svg"}, {"title", "Пропущенный"}});
            // Both branches are wrapped in Json because an int and nullptr have no common type for
            // ?:. The two contact fields are null together, when i is a multiple of 3.
            Json abonent{{"caller", "Абонент " + std::to_string(i)},
                         {"callerNumber", "+7495" + std::to_string(1000000 + i)},
                         {"callerPosition", i % 2 ? "Менеджер" : ""},
                         {"contactId", i % 3 ? Json(i) : Json(nullptr)},
                         {"contactType", i % 3 ? Json(1) : Json(nullptr)},
                         {"isPin", i % 5 == 0 ? 1 : 0}};
            // Adding 10 keeps day and minute at two digits: i = 57 gives day 27, minute 17 and
            // duration "00:07:15". isRead is a number while isFMC is a boolean, and odd entries
            // are both read and recorded.
            Json entry{{"id", "call-" + std::to_string(100000 + i)},
                       {"direction", direction},
                       {"dateTime", "2024-01-" + std::to_string(10 + i % 20) +
                                        " 10:" + std::to_string(10 + i % 50) + ":00"},
                       {"abonent", abonent},
                       {"duration", "00:0" + std::to_string(i % 10) + ":15"},
                       {"isFMC", i % 7 == 0},
                       {"isRead", i % 2},
                       {"record", i % 2 ? Json{{"id", "rec-" + std::to_string(i)}, {"duration", 75.5}}
                                        : Json(nullptr)}};
            data.push_back(entry);
        }
        // totalCount is independent of the length of data, which holds one page.
        return Json{{"totalCount", 12345}, {"data", data}}.dump();
    }();
    return text;
}

void BM_ContactBookParseOnly(benchmark::State& state) {
    const std::string& text = contactBookText();
    for (auto _ : state) {
        // Declared inside the loop, so freeing the tree is timed as well, as freeing the models is
        // in the decoding benchmark.
        Json json = Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ContactBookParseOnly)->Unit(benchmark::kMillisecond);

void BM_ContactBookParseAndDecode(benchmark::State& state) {
    const std::string& text = contactBookText();
    for (auto _ : state) {
        // Starts from the text again, not from a parsed tree, so the time includes parsing. At 30
        // ms against 20 ms for parsing alone, the ratio is 1.5.
        auto groups = platform::fromJsonText<QList<pbxrest::ContactUsersGroup>>(std::string_view(text));
        benchmark::DoNotOptimize(groups);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ContactBookParseAndDecode)->Unit(benchmark::kMillisecond);

void BM_HistoryParseOnly(benchmark::State& state) {
    const std::string& text = historyText();
    for (auto _ : state) {
        Json json = Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HistoryParseOnly)->Unit(benchmark::kMillisecond);

void BM_HistoryParseAndDecode(benchmark::State& state) {
    const std::string& text = historyText();
    for (auto _ : state) {
        auto page = platform::fromJsonText<pbxrest::CallHistoryResultSet>(std::string_view(text));
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HistoryParseAndDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The names must match the registered functions exactly, with the decoding benchmark first and
    // its baseline second.
    return benchsupport::runWithRatios(argc, argv,
                                       {{"contact book, 5,000 users: ratio (parse + decode) / parse",
                                         "BM_ContactBookParseAndDecode", "BM_ContactBookParseOnly"},
                                        {"call history, 1,000 entries: ratio (parse + decode) / parse",
                                         "BM_HistoryParseAndDecode", "BM_HistoryParseOnly"}});
}
