# What `cmake --install` (and `make install`) puts where the freedesktop conventions expect it:
# the program, its desktop entry, its icon and the .kxm MIME type. The three data files are the
# ones the program writes into the user's data folder when it starts without its entry there
# (shell/qt/Filetype.cpp reads them from the resources), so both ways register the same entry.
if(TESSIVANE_CORE_ONLY)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS tessivane-calc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane-calc.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessivane-kxm.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tessivane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tessivane-calc.svg)

# Installed straight into a live prefix the desktop's caches are refreshed, so that .kxm files
# are known at once; a staged install (DESTDIR, as for a package) leaves that to the package's
# own triggers. A missing tool is no fault.
install(CODE "set(kx_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(kx_data "${CMAKE_INSTALL_PREFIX}/${kx_datadir}")
    foreach(kx_refresh "update-mime-database;mime" "update-desktop-database;applications")
      list(GET kx_refresh 0 kx_tool)
      list(GET kx_refresh 1 kx_folder)
      find_program(kx_tool_path ${kx_tool})
      if(kx_tool_path)
        message(STATUS "Refreshing: ${kx_data}/${kx_folder}")
        execute_process(COMMAND ${kx_tool_path} "${kx_data}/${kx_folder}" OUTPUT_QUIET ERROR_QUIET)
      endif()
      unset(kx_tool_path CACHE)
      unset(kx_tool_path)
    endforeach()
  endif()
]])
