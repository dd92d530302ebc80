# cmake --install: the tool (with the host stand-in linked in), the platform stand-in, the
# framework bundle and the plug-in under one prefix, each finding the others relative to itself:
#   bin/iconqox
#   lib/libIconPlatform.so
#   lib/Frameworks/ApplicationServices.framework/ApplicationServices   (found beside the
#                                                                      platform library)
#   lib/iconqox/IconPlugin.so                                          (found from the tool)
include(GNUInstallDirs)
set(icon_install_lib lib)

# The run paths are relative and hold in the build tree too, so the same ones are used in both:
# CMake would otherwise pad an absolute build path with an empty entry (the current folder) to
# make room for the rewrite at install.
# The tool needs none: it names the platform library by its place, $ORIGIN/../lib/ (the copy it
# links, platform/CMakeLists.txt), and the system's libraries are found without one.
set_target_properties(iconqox PROPERTIES INSTALL_RPATH "")
set_target_properties(IconPlatform PROPERTIES INSTALL_RPATH "$ORIGIN")
# Installed beside the tool's libraries in lib/iconqox/; built in plugin/ beside lib/.
set_target_properties(IconPlugin PROPERTIES INSTALL_RPATH "$ORIGIN/..:$ORIGIN/../lib")
set_target_properties(iconqox IconPlatform IconPlugin PROPERTIES
  BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS iconqox RUNTIME DESTINATION bin)
install(TARGETS IconPlatform LIBRARY DESTINATION ${icon_install_lib})
install(TARGETS IconPlugin LIBRARY DESTINATION ${icon_install_lib}/iconqox)
if(TARGET QuickDraw)
  # lib/Frameworks/ApplicationServices.framework/ApplicationServices, two folders below lib/.
  set_target_properties(QuickDraw PROPERTIES INSTALL_RPATH "$ORIGIN/../.."
                                             BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS QuickDraw
          LIBRARY DESTINATION ${icon_install_lib}/Frameworks/ApplicationServices.framework)
endif()
