add_library(th_script script.cpp)
th_warnings(th_script)
target_include_directories(th_script PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(th_script PUBLIC th_store)
