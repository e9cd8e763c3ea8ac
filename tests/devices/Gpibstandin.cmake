# The stand-in GPIB driver libraries (not installed): libgpib.so.0 as the GPIB tests load it
# through TESSIVANE_GPIB_LIBRARY, and one without the time-out routine.
foreach(variant gpibstandin gpibstandin_noibtmo)
  add_library(${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/devices/Gpibstandin.cpp)
  set_target_properties(${variant} PROPERTIES OUTPUT_NAME gpib SOVERSION 0
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${variant})
  add_dependencies(tests_devices ${variant})
endforeach()
target_compile_definitions(gpibstandin_noibtmo PRIVATE GPIB_STANDIN_WITHOUT_IBTMO)
add_dependencies(tests_devices kxrun)
target_compile_definitions(tests_devices PRIVATE KXRUN_PATH="$<TARGET_FILE:kxrun>"
  GPIB_STANDIN_PATH="$<TARGET_FILE:gpibstandin>"
  GPIB_STANDIN_NOIBTMO_PATH="$<TARGET_FILE:gpibstandin_noibtmo>")
