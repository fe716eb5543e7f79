#pragma once

#include <QString>

namespace parlokit {

// Writes one trace line of the binding to standard output, never to a window's
// log. Callers pass ids, names and states only: never a password or a message body.
void bindingTrace(const QString& line);

} // namespace parlokit
