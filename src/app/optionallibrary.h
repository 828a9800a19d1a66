// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

// Libraries the trainer opens on their first use instead of with the
// program (src/main/startup_lazylibraries.cpp), for work that can fail with
// a message of its own: asked before the first call, a missing library is
// reported instead of ending the program.
enum class OptionalLibrary {
    SpeechRecognition, // PocketSphinx: the import hears the sentences
    Zip,               // libzip: the export writes packages
};

// Empty when the library can be used; otherwise what could not be opened and
// the package that brings it, as "libzip.so.4: cannot open shared object
// file (install libzip4)". A program that links the library the usual way
// (the course tool, the tests) always has it. Opens the library when it is
// not open yet; safe from any thread.
QString missingLibrary(OptionalLibrary which);

} // namespace orvalen
