# The end-to-end harness beside the support library: the virtual display
# (in the process library, which the window tests link), the LCD read back
# from a window picture, and a small program that prints the demo ROM's
# text from such a picture for the end-to-end scripts.
target_sources(graphite_testprocess PRIVATE ${CMAKE_CURRENT_LIST_DIR}/virtual_display.cpp)
target_sources(graphite_testdevices PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_lcd.cpp)
add_executable(window-lcd-text ${CMAKE_CURRENT_LIST_DIR}/window_lcd_text.cpp)
target_link_libraries(window-lcd-text PRIVATE graphite_testdevices)
target_include_directories(window-lcd-text PRIVATE ${CMAKE_SOURCE_DIR}/rom/system ${CMAKE_SOURCE_DIR}/tools)
set_target_properties(window-lcd-text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
