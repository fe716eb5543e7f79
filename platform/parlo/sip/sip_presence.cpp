// Presence on the stack: our own state goes out as PUBLISH (a PIDF document), a buddy's comes in as the
// NOTIFY of a SUBSCRIBE to its "presence" event.
#include "platform/parlo/sip/sip_engine.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>

namespace platform::parlo::sip {

namespace {

// Both lifetimes are in seconds, so 600 asks the server for ten minutes.
constexpr int publishExpires = 600;
constexpr int subscribeExpires = 600;
// Larger bodies are no presence document we expect from one buddy; they are not parsed.
constexpr std::size_t maxBody = 64 * 1024;

// Subscription states as the application receives them: 0 ended, 1 active, 2 waiting for the buddy's consent.
constexpr int32_t subscriptionEnded = 0;
constexpr int32_t subscriptionActive = 1;
constexpr int32_t subscriptionPending = 2;

// The library's getters may return null, from which a std::string must not be built.
std::string text(const char* s) {
    return s ? s : "";
}

// Works character by character, so the ampersand of an entity just written is not escaped again.
std::string escaped(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// Address and note come from outside the document and are escaped, so a note such as "R&D <busy>"
// cannot break the XML.
std::string pidf(const std::string& entity, bool open, const std::string& note) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\"" +
                      escaped(entity) +
                      "\">\n"
                      "  <tuple id=\"talvano\">\n"
                      "    <status><basic>" +
                      std::string(open ? "open" : "closed") + "</basic></status>\n";
    // Without a note the element is left out entirely; the receiver then picks its own wording.
    if (!note.empty())
        doc += "    <note>" + escaped(note) + "</note>\n";
    doc += "  </tuple>\n</presence>\n";
    return doc;
}

// isspace is undefined for negative values, hence the unsigned char. A string of spaces alone is
// emptied by the first erase, and the second then has an empty range.
std::string trimmed(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// libxml2 returns an allocated copy that is freed here. Trimming lets a value on a line of its
// own, with breaks and indentation around it, still equal "open".
std::string nodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return trimmed(out);
}

// Compares the local name and not the namespace, so a note with a declared prefix, as in
// "dm:note", matches "note" too.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

struct BuddyState {
    bool open = false;
    std::string note;
};

// Walks the tree in document order, which is why the first note wins. Elements nested deeper than
// the limit are ignored, so a hostile depth cannot exhaust the call stack.
void collect(xmlNode* node, BuddyState& state, int depth) {
    if (depth > 16)
        return;
    for (xmlNode* child = node->children; child; child = child->next) {
        // A "closed" value changes nothing: with tuples "closed" and "open" the result is open, in
        // either order.
        if (named(child, "basic") && nodeText(child) == "open")
            state.open = true;
        else if (named(child, "note") && state.note.empty())
            state.note = nodeText(child);
        else if (child->type == XML_ELEMENT_NODE)
            collect(child, state, depth + 1);
    }
}

// A PIDF document (RFC 3863): open when any tuple is; its first note (tuple, person or document level).
// Nothing for what is not one. No entity expansion, no DTD, no network.
std::optional<BuddyState> parsePidf(const std::string& body) {
    // The size limit also keeps the cast to int below within range.
    if (body.empty() || body.size() > maxBody)
        return std::nullopt;
    // The name serves for the parser's messages only, and the two last flags keep those off the
    // error output.
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "notify.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return std::nullopt;
    std::optional<BuddyState> state;
    xmlNode* root = xmlDocGetRootElement(doc);
    // a document type could define entities that grow without bound when read; PIDF has none
    if (root && named(root, "presence") && !xmlGetIntSubset(doc)) {
        // From here on the body counts as a presence document: one without tuples gives a closed
        // state, not an empty result.
        state.emplace();
        collect(root, *state, 0);
    }
    // The state holds its own copies of the strings, so the tree can go.
    xmlFreeDoc(doc);
    return state;
}

std::string bodyOf(const LinphoneContent* content) {
    if (!content)
        return {};
    // The text belongs to the content object, so it is copied before the caller goes on.
    const char* data = linphone_content_get_utf8_text(content);
    return data ? std::string(data) : std::string();
}

} // namespace

// A JSON null means the operation was handled, an empty optional that it is not one of these.
// Missing arguments take the defaults given, but one that is present with the wrong type, null
// included, makes value() throw.
std::optional<json> SipEngine::presenceOp(const std::string& op, const json& a) {
    if (op == "PresenceController.publish") {
        publish(a.value("accountId", std::string()), a.value("status", true), a.value("note", std::string()));
        return json(nullptr);
    }
    if (op == "PresenceController.subscribeBuddy") {
        subscribeBuddy(a.value("accountId", std::string()), a.value("uri", std::string()),
                       a.value("subscribe", true));
        return json(nullptr);
    }
    return std::nullopt;
}

// The engine keeps one publication at a time, whichever account it belongs to. The state is either
// sent now or parked in `waiting` until onPublishState() sees the answer to the request under way.
void SipEngine::publish(const std::string& accountId, bool open, const std::string& note) {
    auto account = _accounts.find(accountId);
    if (account == _accounts.end()) {
        _host.log("presence: no account " + accountId + " to publish for");
        return;
    }
    // Another account takes over: the old publication is ended at once, since a graceful end would
    // still need the single slot.
    if (_publication && _publication->accountId != accountId)
        withdrawPublication(false);
    // A new state calls off a withdrawal that has been announced; otherwise the next answer would
    // take the new state away.
    if (_publication)
        _publication->withdrawing = false;
    // `waiting` holds one entry and a later call overwrites it: of three changes made during one
    // request, only the last is sent afterwards.
    if (_publication && _publication->event &&
        linphone_event_get_publish_state(_publication->event) == LinphonePublishProgress) {
        // one PUBLISH at a time: the newest state follows when this one is answered
        _publication->waiting = std::make_pair(open, note);
        return;
    }
    // Starts without an event, which makes sendPublication() create one.
    if (!_publication)
        _publication = Publication{accountId, nullptr, std::nullopt};
    sendPublication(open, note);
}

// Needs _publication to be set. It updates the present event if the server has accepted it, and
// otherwise replaces it with a new one; false means that nothing went out.
bool SipEngine::sendPublication(bool open, const std::string& note) {
    auto account = _accounts.find(_publication->accountId);
    if (account == _accounts.end())
        return false;
    const LinphoneAccountParams* params = linphone_account_get_params(account->second.account);
    const LinphoneAddress* identity = params ? linphone_account_params_get_identity_address(params) : nullptr;
    if (!identity)
        return false;
    // The library allocated this string; pidf() has copied it by the time it is freed.
    char* entity = linphone_address_as_string_uri_only(identity);
    std::string document = pidf(text(entity), open, note);
    bctbx_free(entity);

    LinphoneContent* body = linphone_factory_create_content(linphone_factory_get());
    linphone_content_set_type(body, "application");
    linphone_content_set_subtype(body, "pidf+xml");
    linphone_content_set_utf8_text(body, document.c_str());
    // A reference to the pointer inside _publication, so the event created below is stored there
    // by the assignment.
    LinphoneEvent*& event = _publication->event;
    LinphonePublishState state = event ? linphone_event_get_publish_state(event) : LinphonePublishNone;
    bool sent = false;
    // Only an accepted publication can be updated. If the update fails, `sent` stays false and a
    // new publication is tried below.
    if (event && state == LinphonePublishOk) {
        sent = linphone_event_update_publish(event, body) == 0;
    }
    if (!sent) {
        // none yet, or the last one failed or was withdrawn: a new publication
        if (event) {
            // Cleared before our reference goes, so that a late callback for the old event finds
            // no publication and is ignored.
            linphone_event_set_user_data(event, nullptr);
            linphone_event_unref(event);
        }
        event = linphone_core_create_publish(_core, identity, "presence", publishExpires);
        if (event) {
            // Points into the optional itself, valid until the publication is reset, and is set
            // before sending so that a callback during the send already finds it.
            linphone_event_set_user_data(event, &*_publication);
            sent = linphone_event_send_publish(event, body) == 0;
        }
    }
    // Gives back our own reference, whether or not the send succeeded.
    linphone_content_unref(body);
    if (!sent)
        _host.log("presence: the PUBLISH for " + _publication->accountId + " cannot be sent");
    markActive();
    return sent;
}

// Watches are kept by address alone: the account matters for starting a watch, not for ending it,
// and a second request for a watched address changes nothing.
void SipEngine::subscribeBuddy(const std::string& accountId, const std::string& uri, bool subscribe) {
    if (!subscribe) {
        dropWatch(uri, true);
        return;
    }
    if (_watches.count(uri))
        return; // already watched: the stack refreshes it
    // Each refusal from here on also reports "ended", so the application is not left waiting for a
    // subscription that does not exist.
    if (!_accounts.count(accountId)) {
        _host.log("presence: no account " + accountId + " to subscribe with");
        _host.emit("presence", "subscriptionStateChanged", {accountId, uri, subscriptionEnded});
        return;
    }
    // An empty address is refused here without asking the library to interpret it.
    LinphoneAddress* resource = uri.empty() ? nullptr : linphone_core_interpret_url(_core, uri.c_str());
    if (!resource) {
        _host.log("presence: not a SIP address to watch: " + uri);
        _host.emit("presence", "subscriptionStateChanged", {accountId, uri, subscriptionEnded});
        return;
    }
    LinphoneEvent* event = linphone_core_create_subscribe(_core, resource, "presence", subscribeExpires);
    linphone_address_unref(resource);
    if (!event) {
        _host.emit("presence", "subscriptionStateChanged", {accountId, uri, subscriptionEnded});
        return;
    }
    // The event's user data points at the map's entry, not at a copy, so the entry must stay where
    // it is until dropWatch() has cleared that pointer.
    Watch& watch = _watches[uri];
    watch = Watch{accountId, uri, event};
    linphone_event_set_user_data(event, &watch);
    linphone_event_add_custom_header(event, "Accept", "application/pidf+xml");
    markActive();
    // The watch is already stored, so a failed send goes through dropWatch(), which releases the
    // event and reports the end.
    if (linphone_event_send_subscribe(event, nullptr) != 0)
        dropWatch(uri, true);
}

// Does nothing for an unknown address, so ending a watch twice reports its end once.
void SipEngine::dropWatch(const std::string& uri, bool report) {
    auto it = _watches.find(uri);
    if (it == _watches.end())
        return;
    // Copied and erased first: a callback raised while the event is being ended then finds neither
    // an entry nor user data.
    Watch watch = it->second;
    _watches.erase(it);
    if (watch.event) {
        linphone_event_set_user_data(watch.event, nullptr);
        // A subscription that has already ended or failed needs no further request, only the
        // release of our reference.
        LinphoneSubscriptionState state = linphone_event_get_subscription_state(watch.event);
        if (state != LinphoneSubscriptionTerminated && state != LinphoneSubscriptionError)
            linphone_event_terminate(watch.event); // SUBSCRIBE with Expires: 0
        linphone_event_unref(watch.event);
    }
    if (report)
        _host.emit("presence", "subscriptionStateChanged", {watch.accountId, watch.uri, subscriptionEnded});
}

// An empty accountId means all accounts; their watches then end without reports to the
// application.
void SipEngine::endPresence(const std::string& accountId, bool gracefully) {
    // an account that goes (or stops registering) takes its watches and its published state along
    bool report = !accountId.empty();
    // Collected first, because dropWatch() erases from _watches and would invalidate the loop's
    // iterator.
    std::vector<std::string> uris;
    for (const auto& [uri, watch] : _watches) {
        if (accountId.empty() || watch.accountId == accountId)
            uris.push_back(uri);
    }
    for (const auto& uri : uris)
        dropWatch(uri, report);
    if (_publication && (accountId.empty() || _publication->accountId == accountId))
        withdrawPublication(gracefully);
}

// The graceful way takes two steps: a "closed" document goes out now, and its answer brings
// onPublishState() back here with false. Otherwise, or when the server holds nothing live, the
// publication ends at once.
void SipEngine::withdrawPublication(bool gracefully) {
    if (!_publication)
        return;
    LinphoneEvent* event = _publication->event;
    LinphonePublishState state = event ? linphone_event_get_publish_state(event) : LinphonePublishNone;
    // A request still under way counts as live, since the server may yet accept it.
    bool live = state == LinphonePublishOk || state == LinphonePublishProgress;
    if (gracefully && live) {
        // Over UDP the stack sends the withdrawing PUBLISH without a Content-Length, which some presence
        // servers refuse: the watchers learn from a "closed" document first, the withdrawal follows.
        _publication->withdrawing = true;
        // While a request is open the "closed" document has to queue. It replaces any state parked
        // there, which would be out of date.
        if (state == LinphonePublishOk)
            sendPublication(false, "");
        else
            _publication->waiting = std::make_pair(false, std::string());
        return;
    }
    if (event) {
        // Cleared before terminating, so that callbacks from the termination do not reach the
        // publication about to be reset.
        linphone_event_set_user_data(event, nullptr);
        if (live)
            linphone_event_terminate(event); // PUBLISH with Expires: 0
        linphone_event_unref(event);
    }
    _publication.reset();
}

// Called by the stack for all events: those without a watch, such as one already dropped, and
// packages other than "presence" are ignored.
void SipEngine::onNotify(LinphoneCore* core, LinphoneEvent* event, const char* name, const LinphoneContent* body) {
    SipEngine* self = of(core);
    auto* watch = static_cast<Watch*>(linphone_event_get_user_data(event));
    if (!self || !watch || text(name) != "presence")
        return;
    self->markActive();
    std::string content = bodyOf(body);
    // Closed with no note, which is what an empty body ends up reporting.
    BuddyState state;
    if (!content.empty()) {
        // Media types ignore case: "Application/PIDF+XML" is accepted as well.
        std::string type = text(linphone_content_get_type(body)) + "/" + text(linphone_content_get_subtype(body));
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        auto parsed = type == "application/pidf+xml" ? parsePidf(content) : std::nullopt;
        // An unreadable document changes nothing for the application: the state reported last
        // stands.
        if (!parsed) {
            self->_host.log("presence: the notification for " + watch->uri + " holds no presence document (" +
                            type + ")");
            return;
        }
        state = *parsed;
    }
    self->reportBuddy(*watch, state.open, state.note);
}

// Open without a note gives 1 and "Online", closed with the note "Lunch" gives 0 and "Lunch". The
// flag keeps onSubscriptionState() from putting its assumed offline over a real notification.
void SipEngine::reportBuddy(Watch& watch, bool open, const std::string& note) {
    watch.reported = true;
    // An empty notification tells that nothing is published: the buddy is offline.
    std::string shown = note.empty() ? (open ? "Online" : "Offline") : note;
    _host.emit("presence", "newBuddyNotification", {watch.accountId, watch.uri, int32_t{open ? 1 : 0}, shown});
}

void SipEngine::onSubscriptionState(LinphoneCore* core, LinphoneEvent* event, LinphoneSubscriptionState state) {
    SipEngine* self = of(core);
    auto* watch = static_cast<Watch*>(linphone_event_get_user_data(event));
    if (!self || !watch)
        return;
    switch (state) {
    case LinphoneSubscriptionActive:
        // The state goes out before the assumed offline. A repeated Active state does not reset
        // the buddy, because `reported` is set by then.
        self->_host.emit("presence", "subscriptionStateChanged", {watch->accountId, watch->uri, subscriptionActive});
        // Offline until a document tells otherwise: for a buddy who published nothing a server
        // notifies without a body, which the stack does not pass on, and the application would
        // keep the state the buddy had when last watched.
        if (!watch->reported)
            self->reportBuddy(*watch, false, "");
        break;
    case LinphoneSubscriptionPending:
        self->_host.emit("presence", "subscriptionStateChanged", {watch->accountId, watch->uri, subscriptionPending});
        break;
    case LinphoneSubscriptionError: {
        const LinphoneErrorInfo* info = linphone_event_get_error_info(event);
        // Without error details the code is reported as 0 with an empty phrase.
        int code = info ? linphone_error_info_get_protocol_code(info) : 0;
        std::string phrase = info ? text(linphone_error_info_get_phrase(info)) : std::string();
        self->_host.log("presence: the subscription to " + watch->uri + " failed: " + std::to_string(code) + " " +
                        phrase);
        self->_host.emit("presence", "serverError", {watch->accountId, std::to_string(code), phrase});
        // dropWatch() destroys the watch this string lives in, so the address is copied and
        // `watch` must not be used after the call.
        std::string uri = watch->uri;
        self->dropWatch(uri, true);
        break;
    }
    case LinphoneSubscriptionTerminated: {
        // Copied for the same reason as in the error case.
        std::string uri = watch->uri;
        self->dropWatch(uri, true);
        break;
    }
    default:
        break;
    }
}

// Handles only events of the current publication: the pointer kept in the event must be the one
// that _publication holds now.
void SipEngine::onPublishState(LinphoneCore* core, LinphoneEvent* event, LinphonePublishState state) {
    SipEngine* self = of(core);
    auto* publication = static_cast<Publication*>(linphone_event_get_user_data(event));
    if (!self || !publication || !self->_publication || &*self->_publication != publication)
        return;
    if (state == LinphonePublishError) {
        const LinphoneErrorInfo* info = linphone_event_get_error_info(event);
        int code = info ? linphone_error_info_get_protocol_code(info) : 0;
        std::string phrase = info ? text(linphone_error_info_get_phrase(info)) : std::string();
        self->_host.log("presence: the PUBLISH for " + publication->accountId + " failed: " + std::to_string(code) +
                        " " + phrase);
        self->_host.emit("presence", "serverError", {publication->accountId, std::to_string(code), phrase});
    }
    // An error counts as an answer too, so a parked state is still tried. `waiting` comes before
    // `withdrawing`: if the withdrawal was asked for during a request, the first answer sends the
    // parked "closed" document and the second one ends the publication.
    if ((state == LinphonePublishOk || state == LinphonePublishError) && publication->waiting) {
        // Copied out and cleared before sending, or the next answer would send the same state
        // again.
        auto [open, note] = *publication->waiting;
        publication->waiting.reset();
        self->sendPublication(open, note);
    } else if ((state == LinphonePublishOk || state == LinphonePublishError) && publication->withdrawing) {
        self->withdrawPublication(false);
    }
}

} // namespace platform::parlo::sip
