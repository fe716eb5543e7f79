#include "parlokit/bindings/binding_trace.h"

#include <cstdio>

namespace parlokit {

void bindingTrace(const QString& line) {
    // One write per line, so lines of the wait worker and the UI thread never interleave.
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace parlokit
