# The shell's languages, popup menus and run-time controls: the services the main window offers
# to every skinned window.
add_library(qtx_shell_controls STATIC
  language_fonts.h
  language_fonts.cpp
  language_menu.h
  language_menu.cpp
  popup_menus.h
  popup_menus.cpp
  control_factories.h
  control_factories.cpp
)
target_link_libraries(qtx_shell_controls PUBLIC qtx_skin qtx_ui qtx_formats Qt6::Widgets qtx_options)
