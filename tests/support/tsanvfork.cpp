// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Linked into the tests only in the ThreadSanitizer build.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child
// shares the parent's memory until it calls exec. The sanitizer's clone
// interceptor (GCC 12) takes every clone for a fork and resets its own state
// in the child, which with CLONE_VM is the parent's state: the parent then
// dies at its next new thread ("starting new threads after multi-threaded
// fork") or reports races that never were. A clone that shares memory goes
// straight to the C library instead, as it would without the sanitizer; the
// child only closes descriptors and calls exec, so the sanitizer misses
// nothing of ours. Any other clone is a real fork and the sanitizer sees it.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

using CloneFn = int (*)(int (*)(void *), void *, int, void *, ...);

CloneFn lookUp(void *handle)
{
    auto *found = reinterpret_cast<CloneFn>(dlsym(handle, "clone"));
    if (!found) {
        std::fprintf(stderr, "tsanvfork: clone not found: %s\n", dlerror());
        std::abort();
    }
    return found;
}

} // namespace

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) noexcept
{
    va_list rest;
    va_start(rest, arg);
    auto *parentTid = va_arg(rest, pid_t *);
    auto *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    static const CloneFn libc = lookUp(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD));
    static const CloneFn sanitizer = lookUp(RTLD_NEXT);
    const CloneFn real = (flags & CLONE_VM) ? libc : sanitizer;
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
