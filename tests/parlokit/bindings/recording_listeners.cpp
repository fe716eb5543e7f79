/*
 * Stores each listener call in a Recorder and turns the Qt arguments into JSON, the form in which
 * the tests emit them, so that both sides can be compared directly.
 */
#include "recording_listeners.h"

#include <QThread>

#include <stdexcept>

namespace parlotest {

void Recorder::add(const char* method, nlohmann::json args) {
    events.push_back({method, std::move(args)});
    threads.insert(QThread::currentThread());
    // Thrown only after the event and thread are stored, so a test can still see that the failing
    // method was reached.
    if (throwOn.count(method))
        throw std::runtime_error("listener failure with a private detail");
}

// Returns copies in delivery order, which later events do not change.
std::vector<Delivered> Recorder::of(const std::string& method) const {
    std::vector<Delivered> out;
    for (const auto& e : events) {
        if (e.method == method)
            out.push_back(e);
    }
    return out;
}

nlohmann::json toJson(const QString& v) {
    return v.toStdString();
}
nlohmann::json toJson(const QStringList& v) {
    // An explicit array keeps an empty list as [] instead of null.
    auto out = nlohmann::json::array();
    for (const auto& s : v)
        out.push_back(s.toStdString());
    return out;
}
nlohmann::json toJson(const parlokit::StringMap& v) {
    auto out = nlohmann::json::object();
    for (const auto& [k, value] : v)
        out[k.toStdString()] = value.toStdString();
    return out;
}
nlohmann::json toJson(const parlokit::StringIntMap& v) {
    auto out = nlohmann::json::object();
    for (const auto& [k, value] : v)
        out[k.toStdString()] = value;
    return out;
}
nlohmann::json toJson(const parlokit::MediaList& v) {
    auto out = nlohmann::json::array();
    for (const auto& m : v)
        out.push_back(toJson(m));
    return out;
}

} // namespace parlotest
