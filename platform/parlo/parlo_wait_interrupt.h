/* Outside the engine's entry points (parlo_abi.h), optional: makes a wait for callbacks on the queue return
   now, as a time-out. The bindings' wait worker calls it when it is told to stop, so that it need not sit
   out a long wait time-out first. */
#ifndef PARLO_WAIT_INTERRUPT_H
#define PARLO_WAIT_INTERRUPT_H

#include "platform/parlo/parlo_abi.h"

PARLO_EXPORT void parlo_interrupt_wait(int32_t queueId);
typedef void (*parlo_interrupt_wait_fn)(int32_t queueId);

#endif
