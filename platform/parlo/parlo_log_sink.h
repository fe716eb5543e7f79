/* Outside the engine's entry points (parlo_abi.h), optional: where the engine's own log lines go besides
   standard error (level 0 debug, 1 info, 2 warning, 3 error; secrets already masked). A null sink stops
   them; once the call returns, the previous sink is no longer called. The sink may be called on any
   thread and must not block. */
#ifndef PARLO_LOG_SINK_H
#define PARLO_LOG_SINK_H

#include "platform/parlo/parlo_abi.h"

typedef void (*parlo_log_sink_fn)(void* context, int32_t level, const char* line);
PARLO_EXPORT void parlo_set_log_sink(parlo_log_sink_fn sink, void* context);
typedef void (*parlo_set_log_sink_fn)(parlo_log_sink_fn sink, void* context);

#endif
