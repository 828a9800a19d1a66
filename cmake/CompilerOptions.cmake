# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers

# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::optional<QString> moves as maybe-uninitialized: a
  # known false positive of its flow analysis, not of our code.
  add_compile_options(-Wno-maybe-uninitialized)
endif()
if(ORVALEN_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# Every relocation is resolved at start, so the tables can be made read-only.
add_link_options(LINKER:-z,relro LINKER:-z,now)

if(ORVALEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVALEN_SANITIZE_THREAD)
  if(ORVALEN_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: use one preset or the other")
  endif()
  # -O1 keeps the tests' running time bearable (TSan slows them five to
  # fifteen times) and their stacks still readable.
  add_compile_options(-fsanitize=thread -O1 -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Qt's own headers are not ours to warn about.
add_compile_definitions(QT_NO_KEYWORDS QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# Rebuilds of the same sources (a second checkout, a clean build) come from
# the compiler cache where one is installed.
find_program(ORVALEN_CCACHE ccache)
if(ORVALEN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVALEN_CCACHE})
endif()
