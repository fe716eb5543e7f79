#pragma once

namespace talvano {

// Why the operator card cannot be shown; the operator takes calls without it.
enum class OperatorCardFailure {
    noBrowserEngine, // the browser host has no engine, or refused to start it
    addressNotHttps, // the card's sign-in form would carry the digest in clear
    notOpened,       // the browser could not be made, or ended before it was ready
    notReady,        // the page did not report ready in time
};

} // namespace talvano
