// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/startuptrace.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvalen {

// The libraries of one group, opened together on the first call into any of
// them (their own dependencies come with them).
class LazyLibraries {
public:
    // package: what to install when one cannot be opened.
    LazyLibraries(const char *what, const char *package, std::initializer_list<const char *> names) : m_what(what)
    {
        for (const char *name : names) {
            if (void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL))
                m_libraries.push_back(library);
            else if (m_missing.empty())
                m_missing = std::string(dlerror()) + " (install " + package + ")";
        }
        startupCheckpoint(what);
    }

    // Null when every library of the group was opened.
    const char *missing() const { return m_missing.empty() ? nullptr : m_missing.c_str(); }

    void *symbol(const char *name) const
    {
        for (void *library : m_libraries)
            if (void *symbol = dlsym(library, name))
                return symbol;
        // As when a library the program is linked with is missing: it cannot
        // run. Work that can fail asks orvalen_lazy_library_missing first.
        std::fprintf(stderr, "orvalen: %s: %s cannot be found%s%s\n", m_what, name, missing() ? ": " : "",
                     missing() ? missing() : "");
        std::abort();
    }

private:
    const char *m_what;
    std::vector<void *> m_libraries;
    std::string m_missing;
};

} // namespace orvalen
