# The user-interface texts: tools/uitext/uitext.py turns the gettext catalogs
# of po/ into the header of the 22-language text tables (ui_text_tables.h,
# included through src/common/ui_text.h) and, for the tests, an index of the
# catalog. A character that no font of its language can draw stops the build
# with the text and the language named.
if(NOT PELVAR_PYTHON3)
  find_program(PELVAR_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT PELVAR_PYTHON3)
    find_program(PELVAR_PYTHON3 NAMES python3 REQUIRED)
  endif()
endif()
find_program(PELVAR_MSGFMT msgfmt)

set(PELVAR_UI_TEXT_DIR ${PROJECT_BINARY_DIR}/generated/uitext)
set(PELVAR_UI_TEXT_HEADER ${PELVAR_UI_TEXT_DIR}/ui_text_tables.h)
set(PELVAR_UI_TEXT_INDEX ${PELVAR_UI_TEXT_DIR}/ui_text_catalog.cpp)
set(PELVAR_UI_TEXT_TOOL ${PROJECT_SOURCE_DIR}/tools/uitext/uitext.py)
file(GLOB PELVAR_UI_TEXT_CATALOGS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/po/*.po ${PROJECT_SOURCE_DIR}/po/*.pot ${PROJECT_SOURCE_DIR}/po/languages.txt)

add_custom_command(
  OUTPUT ${PELVAR_UI_TEXT_HEADER} ${PELVAR_UI_TEXT_INDEX}
  COMMAND ${PELVAR_PYTHON3} ${PELVAR_UI_TEXT_TOOL} generate --po ${PROJECT_SOURCE_DIR}/po
          --codepages ${PROJECT_SOURCE_DIR}/tools/fontgen/codepages.txt
          --header ${PELVAR_UI_TEXT_HEADER} --index ${PELVAR_UI_TEXT_INDEX}
  DEPENDS ${PELVAR_UI_TEXT_TOOL} ${PELVAR_UI_TEXT_CATALOGS} ${PROJECT_SOURCE_DIR}/tools/fontgen/codepages.txt
  COMMENT "Building the user-interface text tables from po/"
  VERBATIM)
add_custom_target(pelvar_ui_texts DEPENDS ${PELVAR_UI_TEXT_HEADER} ${PELVAR_UI_TEXT_INDEX})
