# The fonts of the drawing library, generated at build time:
# - the bitmap fonts, rendered by tools/fontgen from the DejaVu faces
#   (Debian fonts-dejavu-core) as tools/fontgen/fonts.txt and codepages.txt
#   describe them;
# - the TrueType face of the scalable text, built by
#   tools/fontgen/make_face.py with fontTools (Debian python3-fonttools) from
#   DejaVu Sans Condensed Bold (Debian fonts-dejavu-extra) and embedded as a
#   byte array;
# and FreeType with its cache subsystem, which draws the scalable text.
find_package(Freetype REQUIRED GLOBAL)
target_link_libraries(pelvar_graphics PUBLIC Freetype::Freetype)

set(PELVAR_FONTGEN_DIR ${PROJECT_SOURCE_DIR}/tools/fontgen)
set(PELVAR_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu TrueType faces")
foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansCondensed-Bold.ttf)
  if(NOT EXISTS ${PELVAR_FONT_DIR}/${face})
    message(FATAL_ERROR "${PELVAR_FONT_DIR}/${face} is missing: install fonts-dejavu-core and fonts-dejavu-extra")
  endif()
endforeach()

# A Python 3 that has fontTools: the system one first (a Python of the user's
# own may shadow it on the PATH).
if(NOT PELVAR_FONTTOOLS_PYTHON)
  find_program(_pelvar_python_path NAMES python3)
  foreach(candidate /usr/bin/python3 ${_pelvar_python_path})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import fontTools.subset"
                      RESULT_VARIABLE _pelvar_has_fonttools OUTPUT_QUIET ERROR_QUIET)
      if(_pelvar_has_fonttools EQUAL 0)
        set(PELVAR_FONTTOOLS_PYTHON ${candidate} CACHE FILEPATH "Python 3 with fontTools")
        break()
      endif()
    endif()
  endforeach()
  if(NOT PELVAR_FONTTOOLS_PYTHON)
    message(FATAL_ERROR "No Python 3 with fontTools found: install python3-fonttools")
  endif()
endif()

set(PELVAR_FONTS_GEN ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(PELVAR_FONTS_CPP ${PELVAR_FONTS_GEN}/g_fonts_data.cpp)
set(PELVAR_FACE_TTF ${PELVAR_FONTS_GEN}/pelvar_face.ttf)
set(PELVAR_FACE_CPP ${PELVAR_FONTS_GEN}/g_truetype_face.cpp)

add_custom_command(
  OUTPUT ${PELVAR_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELVAR_FONTS_GEN}
  COMMAND fontgen fonts --list ${PELVAR_FONTGEN_DIR}/fonts.txt --codepages ${PELVAR_FONTGEN_DIR}/codepages.txt
          --fontdir ${PELVAR_FONT_DIR} --output ${PELVAR_FONTS_CPP}
  DEPENDS fontgen ${PELVAR_FONTGEN_DIR}/fonts.txt ${PELVAR_FONTGEN_DIR}/codepages.txt
          ${PELVAR_FONT_DIR}/DejaVuSans.ttf ${PELVAR_FONT_DIR}/DejaVuSans-Bold.ttf
  COMMENT "Rendering the bitmap fonts"
  VERBATIM)

add_custom_command(
  OUTPUT ${PELVAR_FACE_TTF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELVAR_FONTS_GEN}
  COMMAND ${PELVAR_FONTTOOLS_PYTHON} ${PELVAR_FONTGEN_DIR}/make_face.py
          --input ${PELVAR_FONT_DIR}/DejaVuSansCondensed-Bold.ttf
          --codepages ${PELVAR_FONTGEN_DIR}/codepages.txt --output ${PELVAR_FACE_TTF}
  DEPENDS ${PELVAR_FONTGEN_DIR}/make_face.py ${PELVAR_FONTGEN_DIR}/codepages.txt
          ${PELVAR_FONT_DIR}/DejaVuSansCondensed-Bold.ttf
  COMMENT "Building the TrueType face"
  VERBATIM)

add_custom_command(
  OUTPUT ${PELVAR_FACE_CPP}
  COMMAND fontgen embed --input ${PELVAR_FACE_TTF} --output ${PELVAR_FACE_CPP}
  DEPENDS fontgen ${PELVAR_FACE_TTF}
  COMMENT "Embedding the TrueType face"
  VERBATIM)

target_sources(pelvar_graphics PRIVATE ${PELVAR_FONTS_CPP} ${PELVAR_FACE_CPP})
