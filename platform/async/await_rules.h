#pragma once

// How coroutines are written in this tree, in one place (the build compiler is GCC 12).
//
// 1. Name an awaited task whose call has temporaries as arguments before awaiting it:
//
//        auto sending = transmit(prepared, scope);            // not: co_await transmit(...)
//        RestResponse response = co_await std::move(sending);
//
//    GCC 12 mishandles temporaries that live across the suspension of a co_await
//    expression (they can be destroyed twice or read after their end), so a call such as
//    co_await f(QString(...)) or co_await f(std::move(x)) is written as two statements.
//    The same holds for an awaiter object made in place (SleepAwaiter{...}): name it.
//
// 2. No co_await inside a conditional expression (a ? co_await x : y) or inside the
//    condition of an if: GCC 12 mishandles those temporaries as well. Await into a named
//    value first, then test it.
//
// 3. A coroutine lambda's captures die with the lambda object, which is usually gone
//    after the first suspension: pass what the coroutine needs as parameters instead.
//
// 4. An awaiter that keeps state (a stored handle) refers to that state through a pointer:
//    awaited as an lvalue, GCC 12 may suspend on a copy of it, and a handle stored in the
//    copy is never resumed. Hand out such an awaiter from operator co_await.
//
// 5. A coroutine started from a widget is an OwnedTask run by spawnFor (owned_task.h), so
//    it never resumes after the widget is gone; other fire-and-forget tasks go through
//    spawn() (spawn.h), which logs their exceptions.
