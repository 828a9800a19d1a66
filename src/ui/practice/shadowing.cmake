# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers

# The shadowing pieces the practice window embeds: the panel of takes and the
# comparison view. Included from src/ui/CMakeLists.txt.
add_library(orvalen_shadowing_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/comparisoncanvas.cpp ${CMAKE_CURRENT_LIST_DIR}/comparisoncanvas.h
  ${CMAKE_CURRENT_LIST_DIR}/comparisontext.cpp ${CMAKE_CURRENT_LIST_DIR}/comparisontext.h
  ${CMAKE_CURRENT_LIST_DIR}/comparisonview.cpp ${CMAKE_CURRENT_LIST_DIR}/comparisonview.h
  ${CMAKE_CURRENT_LIST_DIR}/shadowingpanel.cpp ${CMAKE_CURRENT_LIST_DIR}/shadowingpanel.h
)
target_link_libraries(orvalen_shadowing_ui
  PUBLIC orvalen_analysis orvalen_takesession Qt6::Widgets Qt6::Multimedia Qt6::Concurrent)
