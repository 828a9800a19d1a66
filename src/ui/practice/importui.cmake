# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Orvalen developers

# The import wizard and the boundary editor; the practice window opens the
# wizard. Included from src/ui/CMakeLists.txt.
add_library(orvalen_importui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/boundarydialog.cpp ${CMAKE_CURRENT_LIST_DIR}/boundarydialog.h
  ${CMAKE_CURRENT_LIST_DIR}/boundaryeditor.cpp ${CMAKE_CURRENT_LIST_DIR}/boundaryeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/flagtext.cpp ${CMAKE_CURRENT_LIST_DIR}/flagtext.h
  ${CMAKE_CURRENT_LIST_DIR}/importwizard.cpp ${CMAKE_CURRENT_LIST_DIR}/importwizard.h
  ${CMAKE_CURRENT_LIST_DIR}/waveformview.cpp ${CMAKE_CURRENT_LIST_DIR}/waveformview.h
)
target_include_directories(orvalen_importui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(orvalen_importui PUBLIC orvalen_import orvalen_app Qt6::Widgets)
