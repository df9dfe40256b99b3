# bench/viewer_capture (a script) runs the programs; these are its helpers:
# the changing image sequences that feed the viewer and the copy baseline.
add_executable(changing_frames ${CMAKE_CURRENT_LIST_DIR}/changing_frames.cpp)
target_link_libraries(changing_frames PRIVATE opencv_core opencv_imgcodecs)
skyplan_warnings(changing_frames)
add_executable(copy_baseline ${CMAKE_CURRENT_LIST_DIR}/copy_baseline.cpp)
skyplan_warnings(copy_baseline)
