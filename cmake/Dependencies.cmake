# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers

# Libraries the program is built on; all come from the platform's packages.
# Concurrent: the practice window reads the courses on a worker; DBus: media
# keys (MPRIS) on Linux.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Sql Multimedia Concurrent)
if(UNIX AND NOT APPLE)
  find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
endif()
if(BUILD_TESTING)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# The database errors behind the SQL driver (a full disk against a file-size
# limit): the same library the driver loads.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# The Chinese calendar of the sentence of the day.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
if(UNIX AND NOT APPLE)
  pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
endif()
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
# Loudness (EBU R128) and pitch and spectral features, for comparing a
# learner's take with its model.
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(AUBIO REQUIRED IMPORTED_TARGET aubio)
# Speech recognition for the course tool's check of the voices, with the
# folder of its US English models.
# Its pkg-config file names an include folder Debian does not ship
# (/usr/include/sphinxbase), which CMake refuses in an imported target: the
# target is made here with the folders that exist.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
pkg_get_variable(POCKETSPHINX_MODEL_DIR pocketsphinx modeldir)
set(pocketsphinx_includes)
foreach(dir IN LISTS POCKETSPHINX_INCLUDE_DIRS)
  if(EXISTS ${dir})
    list(APPEND pocketsphinx_includes ${dir})
  endif()
endforeach()
add_library(PocketSphinx::pocketsphinx INTERFACE IMPORTED)
target_include_directories(PocketSphinx::pocketsphinx SYSTEM INTERFACE ${pocketsphinx_includes})
target_link_directories(PocketSphinx::pocketsphinx INTERFACE ${POCKETSPHINX_LIBRARY_DIRS})
target_link_libraries(PocketSphinx::pocketsphinx INTERFACE ${POCKETSPHINX_LIBRARIES})

# flite ships no pkg-config file: find the core library and the voices by hand.
find_path(FLITE_INCLUDE_DIR flite/flite.h REQUIRED)
find_library(FLITE_LIBRARY flite REQUIRED)
add_library(Flite::flite INTERFACE IMPORTED)
target_include_directories(Flite::flite SYSTEM INTERFACE ${FLITE_INCLUDE_DIR}/flite)
target_link_libraries(Flite::flite INTERFACE ${FLITE_LIBRARY})
foreach(voice slt rms awb kal kal16)
  find_library(FLITE_VOICE_${voice} flite_cmu_us_${voice} REQUIRED)
  target_link_libraries(Flite::flite INTERFACE ${FLITE_VOICE_${voice}})
endforeach()
find_library(FLITE_USENGLISH flite_usenglish REQUIRED)
find_library(FLITE_CMULEX flite_cmulex REQUIRED)
target_link_libraries(Flite::flite INTERFACE ${FLITE_USENGLISH} ${FLITE_CMULEX} m)

# orvalen_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GUI] [SOUND] [LABELS <l...>])
# One QtTest executable registered with ctest. GUI tests run on the offscreen
# platform. SOUND tests need the PulseAudio server that test.sh starts; they
# carry the label "sound" so they can be run apart. SESSION_BUS tests run
# inside a private D-Bus session of their own (dbus-run-session).
function(orvalen_add_test)
  cmake_parse_arguments(T "GUI;SOUND;SESSION_BUS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test orvalen_testsupport ${T_LIBS})
  if(ORVALEN_SANITIZE_THREAD)
    target_link_libraries(${T_NAME} PRIVATE orvalen_tsanvfork)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_SESSION_BUS)
    add_test(NAME ${T_NAME} COMMAND dbus-run-session -- $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;ORVALEN_PROGRAM_DIR=${ORVALEN_PROGRAM_DIR};ORVALEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(labels ${T_LABELS})
  if(T_SOUND)
    list(APPEND labels sound)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
  # A case that skipped (QSKIP) is reported as a skip, not as passed; a
  # failure anywhere still fails, since the totals then name it.
  set_tests_properties(${T_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
  if(T_SOUND)
    # One sound server serves them all: timing checks must not share it.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK sound_server)
  endif()
endfunction()

# Anki packages are zip archives: libzip writes them under a temporary name
# and renames them when whole, with progress and cancel callbacks.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
