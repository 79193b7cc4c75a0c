# The editor's pictures: drawn at build time by tools/artwork and compiled into
# the plug-in code as the binary-data library Q718Artwork (namespace BinaryData,
# header BinaryData.h; each resource is named after its file, "." turned into "_").

set(Q718_ARTWORK_DIR "${CMAKE_CURRENT_BINARY_DIR}/artwork")
# The file names come from the artwork catalogue, one row per line.
set(Q718_ARTWORK_CATALOGUE "${CMAKE_CURRENT_SOURCE_DIR}/resources/ArtworkCatalogue.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${Q718_ARTWORK_CATALOGUE}")
file(STRINGS "${Q718_ARTWORK_CATALOGUE}" _q718_catalogue_rows REGEX "^ *\\{ \"[^\"]+\\.png\"")
set(Q718_ARTWORK_NAMES)
foreach(row IN LISTS _q718_catalogue_rows)
    string(REGEX MATCH "\"([^\"]+)\"" _q718_name "${row}")
    list(APPEND Q718_ARTWORK_NAMES "${CMAKE_MATCH_1}")
endforeach()
list(LENGTH Q718_ARTWORK_NAMES _q718_artwork_count)
if(_q718_artwork_count EQUAL 0)
    message(FATAL_ERROR "No pictures found in ${Q718_ARTWORK_CATALOGUE}")
endif()

# The generator lives in tools/artwork; add it here when the tools are not built.
if(NOT Q718_BUILD_TOOLS)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tools/artwork ${CMAKE_CURRENT_BINARY_DIR}/tools/artwork)
endif()

set(Q718_ARTWORK_FILES)
foreach(name IN LISTS Q718_ARTWORK_NAMES)
    list(APPEND Q718_ARTWORK_FILES "${Q718_ARTWORK_DIR}/${name}")
endforeach()

# The framework's binary-data step wants its inputs to exist when CMake runs:
# empty placeholders stand in until the generator has written the real files.
file(MAKE_DIRECTORY "${Q718_ARTWORK_DIR}")
foreach(png IN LISTS Q718_ARTWORK_FILES)
    if(NOT EXISTS "${png}")
        file(TOUCH "${png}")
    endif()
endforeach()

add_custom_command(
    OUTPUT ${Q718_ARTWORK_FILES}
    COMMAND q718_artwork --out "${Q718_ARTWORK_DIR}"
    DEPENDS q718_artwork
    COMMENT "Drawing the editor's pictures"
    VERBATIM)

juce_add_binary_data(Q718Artwork SOURCES ${Q718_ARTWORK_FILES})
set_target_properties(Q718Artwork PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The binary-data step only watches its input list; make it follow the pictures.
get_target_property(_q718_artwork_sources Q718Artwork SOURCES)
list(GET _q718_artwork_sources 0 _q718_artwork_first_output)
add_custom_command(OUTPUT "${_q718_artwork_first_output}" APPEND DEPENDS ${Q718_ARTWORK_FILES})

target_link_libraries(q718_editor PUBLIC Q718Artwork)
