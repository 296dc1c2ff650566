# The demo songs of the bundled drive: tools/make_demo_songs.cpp holds them
# as note texts and writes them, with the song file serializer, into the
# bundled drive's song folder after the drive and its sound bank are in place.
add_executable(make_demo_songs ${CMAKE_SOURCE_DIR}/tools/make_demo_songs.cpp ${CMAKE_SOURCE_DIR}/formats/song_image.cpp)
target_include_directories(make_demo_songs PRIVATE ${CMAKE_SOURCE_DIR})
add_custom_target(demo_songs ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BUNDLED_DRIVE}/editor/songdata
  COMMAND make_demo_songs ${CMAKE_SOURCE_DIR}/tools/sound_bank.txt ${BUNDLED_DRIVE}/editor/songdata
  COMMENT "Writing the demo songs into the bundled drive")
add_dependencies(demo_songs drive make_demo_songs)
if(TARGET sound_bank)
  add_dependencies(demo_songs sound_bank)
endif()
add_dependencies(sambrelovintrax demo_songs)
