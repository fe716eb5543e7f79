// Decoding a 1,000-element answer through the record codec, next to parsing the same text alone.
// Prints the ratio (parse + decode) / parse at the end of the run.

#include "platform/json/json.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using platform::Json;

// The unknown value comes first and is also the fallback of the table below and the initial value
// of Contact::state.
enum class State { swaggerGeneratedUnknown, online, opTalking, opBreak, offline };
// The parameter has no name because only its type matters: it selects this table among the
// overloads. Each row gives a value and the texts that stand for it.
constexpr auto jsonEnumTable(State) {
    return platform::lenientEnum<State>("UserState",
                                        {{State::online, "online", "Online"},
                                         {State::opTalking, "opTalking", "op_talking"},
                                         {State::opBreak, "opBreak", "op_break"},
                                         {State::offline, "offline", "Offline"}},
                                        State::swaggerGeneratedUnknown);
}

enum class NumberKind { swaggerGeneratedUnknown, mobile, office, ip };
constexpr auto jsonEnumTable(NumberKind) {
    return platform::lenientEnum<NumberKind>(
        "NumberType",
        {{NumberKind::mobile, "mobile"}, {NumberKind::office, "office"}, {NumberKind::ip, "ip"}},
        NumberKind::swaggerGeneratedUnknown);
}

// A nested record, so that decoding a contact also covers a list of objects and not just plain
// values.
struct Number {
    QString number;
    NumberKind contactType = NumberKind::swaggerGeneratedUnknown;
    bool operator==(const Number&) const = default;
    // Ties each JSON key to its member. A member added to the struct takes no part in decoding or
    // encoding until it has an entry here.
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("Number", f::text("number", &Number::number),
                                f::enumeration("contactType", &Number::contactType));
    }
};

// Shaped like a contact-book user entry.
struct Contact {
    double id = 0;
    QString name;
    QString displayName;
    QString position;
    bool isOperator = false;
    QString pin;
    State state = State::swaggerGeneratedUnknown;
    QList<QString> numbers;
    QList<Number> numbersList;
    // Optional, so a null rating stays distinct from a rating of 0.
    std::optional<double> rating;
    std::int64_t missed = 0;
    bool operator==(const Contact&) const = default;
    // Only id is declared as required. The answer's "unknownExtra" key deliberately has no entry,
    // so the decoder also meets a key it has no member for.
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record(
            "Contact", f::requiredReal("id", &Contact::id), f::text("name", &Contact::name),
            f::text("displayName", &Contact::displayName), f::text("position", &Contact::position),
            f::flag("isOperator", &Contact::isOperator), f::text("pin", &Contact::pin),
            f::enumeration("state", &Contact::state), f::textList("numbers", &Contact::numbers),
            f::recordList("numbersList", &Contact::numbersList), f::optionalReal("rating", &Contact::rating),
            f::integer("missed", &Contact::missed));
    }
};

// The text is built on the first call and lives until the program ends, so the references and
// string views taken from it stay valid. The benchmarks share it and therefore measure the same
// input.
const std::string& answerText() {
    static const std::string text = [] {
        // The spellings vary on purpose: "OP_BREAK" differs from its table row in case, and "away"
        // is in no row. With i % 5 each one occurs in 200 of the 1,000 contacts.
        static const char* states[] = {"Online", "op_talking", "OP_BREAK", "offline", "away"};
        Json list = Json::array();
        for (int i = 0; i < 1000; ++i) {
            Json numbers = Json::array(
                {Json{{"number", "+7900" + std::to_string(1000000 + i)}, {"contactType", "mobile"}},
                 Json{{"number", std::to_string(100 + i)}, {"contactType", "Office"}}});
            // The remainders mix the values: i = 5 gives id 6, position "operator", isOperator
            // false, state "Online", rating 2.5 and missed 5. Every fourth contact, starting with
            // i = 0, has a null rating.
            list.push_back(Json{{"id", i + 1},
                                {"name", "user" + std::to_string(i)},
                                {"displayName", "Пользователь номер " + std::to_string(i)},
                                {"position", i % 3 ? "operator" : "manager"},
                                {"isOperator", i % 2 == 0},
                                {"pin", std::to_string(100 + i)},
                                {"state", states[i % 5]},
                                {"numbers", Json::array({std::to_string(100 + i)})},
                                {"numbersList", numbers},
                                {"rating", i % 4 ? Json(i * 0.5) : Json(nullptr)},
                                {"missed", i % 7},
                                {"unknownExtra", Json{{"ignored", true}}}});
        }
        return list.dump();
    }();
    return text;
}

// The baseline of both ratios. The parsed tree is local to the loop body, so freeing it is part of
// the measured time.
void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = answerText();
    for (auto _ : state) {
        Json json = Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    // Total bytes over the iterations, from which the library reports throughput; it is set after
    // the loop, when the iteration count is final.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

// Takes the same text all the way to typed contacts, so the difference from BM_ParseOnly is the
// cost of the record codec.
void BM_ParseAndDecode(benchmark::State& state) {
    const std::string& text = answerText();
    for (auto _ : state) {
        auto contacts = platform::fromJsonText<QList<Contact>>(std::string_view(text));
        benchmark::DoNotOptimize(contacts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndDecode)->Unit(benchmark::kMicrosecond);

void BM_DecodeParsed(benchmark::State& state) {
    // Parsed once outside the loop, so only the step from the JSON tree to contacts is timed.
    const Json json = Json::parse(answerText());
    for (auto _ : state) {
        auto contacts = platform::fromJson<QList<Contact>>(json);
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_DecodeParsed)->Unit(benchmark::kMicrosecond);

// The opposite direction: the contacts are decoded once up front, and each iteration builds a JSON
// tree from them and writes it out as text.
void BM_Encode(benchmark::State& state) {
    const auto contacts = platform::fromJsonText<QList<Contact>>(std::string_view(answerText()));
    for (auto _ : state) {
        std::string text = platform::dumpJson(platform::toJson(contacts));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMicrosecond);

} // namespace

// The first ratio contains the parse and the second does not. If parsing took 4 ms and decoding 2
// ms, they would come to about 1.5 and 0.5.
int main(int argc, char** argv) {
    return benchsupport::runWithRatios(
        argc, argv,
        {{"ratio (parse + decode) / parse", "BM_ParseAndDecode", "BM_ParseOnly"},
         {"ratio decode of parsed JSON / parse", "BM_DecodeParsed", "BM_ParseOnly"}});
}
