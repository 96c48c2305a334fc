# Pictures: every SVG under assets/src/pictures/ becomes a PNG at the same relative path under
# ${PROJECT_BINARY_DIR}/assets/ (assets/src/pictures/Pictures/UI/White.svg -> <build>/assets/Pictures/UI/White.png),
# which the resource loader searches after the source assets folder. The repository keeps only the sources.

find_program(LUMO_RSVG_CONVERT rsvg-convert)
set(LUMO_GENERATED_ASSETS_DIR ${PROJECT_BINARY_DIR}/assets CACHE INTERNAL "Folder of assets made by the build")

file(GLOB_RECURSE lumo_picture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures/*.svg)
set(lumo_picture_outputs)
if(LUMO_RSVG_CONVERT)
  foreach(svg ${lumo_picture_sources})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures ${svg})
    string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
    set(png ${LUMO_GENERATED_ASSETS_DIR}/${rel_png})
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh ${svg} ${png}
      DEPENDS ${svg} ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh
      COMMENT "Rasterising picture ${rel}"
      VERBATIM)
    list(APPEND lumo_picture_outputs ${png})
  endforeach()
else()
  message(WARNING "rsvg-convert not found: pictures will not be built (run tools/setup.sh)")
endif()

# A toy's silhouette and glow are made from its picture (tools/pictures/derive.sh), so all three always share
# one outline: Pictures/Toys/<Toy>/Picture.svg also gives Silhouette.png and Shine.png beside Picture.png.
if(LUMO_RSVG_CONVERT)
  file(GLOB lumo_toy_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures/Pictures/Toys/*/Picture.svg)
  foreach(svg ${lumo_toy_pictures})
    get_filename_component(toy_dir ${svg} DIRECTORY)
    file(RELATIVE_PATH rel_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures ${toy_dir})
    foreach(kind Silhouette Shine)
      string(TOLOWER ${kind} kind_arg)
      set(derived_svg ${PROJECT_BINARY_DIR}/assets-derived/${rel_dir}/${kind}.svg)
      set(png ${LUMO_GENERATED_ASSETS_DIR}/${rel_dir}/${kind}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${PROJECT_SOURCE_DIR}/tools/pictures/derive.sh ${kind_arg} ${svg} ${derived_svg}
        COMMAND ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh ${derived_svg} ${png}
        DEPENDS ${svg} ${PROJECT_SOURCE_DIR}/tools/pictures/derive.sh ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh
        COMMENT "Deriving ${kind} of ${rel_dir}"
        VERBATIM)
      list(APPEND lumo_picture_outputs ${png})
    endforeach()
  endforeach()
endif()
# The sweet's wrapper glows with its own outline too: Pictures/Toys/Candy/Wrapper.svg gives WrapperShine.png.
if(LUMO_RSVG_CONVERT)
  file(GLOB lumo_wrapper_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures/Pictures/Toys/*/Wrapper.svg)
  foreach(svg ${lumo_wrapper_pictures})
    get_filename_component(toy_dir ${svg} DIRECTORY)
    file(RELATIVE_PATH rel_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures ${toy_dir})
    set(derived_svg ${PROJECT_BINARY_DIR}/assets-derived/${rel_dir}/WrapperShine.svg)
    set(png ${LUMO_GENERATED_ASSETS_DIR}/${rel_dir}/WrapperShine.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${PROJECT_SOURCE_DIR}/tools/pictures/derive.sh shine ${svg} ${derived_svg}
      COMMAND ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh ${derived_svg} ${png}
      DEPENDS ${svg} ${PROJECT_SOURCE_DIR}/tools/pictures/derive.sh ${PROJECT_SOURCE_DIR}/tools/pictures/rasterise.sh
      COMMENT "Deriving the glow of ${rel_dir}/Wrapper"
      VERBATIM)
    list(APPEND lumo_picture_outputs ${png})
  endforeach()
endif()
add_custom_target(lumo_pictures ALL DEPENDS ${lumo_picture_outputs})
