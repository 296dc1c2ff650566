# The bundled sound bank: tools/sound_bank.txt becomes the .bn0 and .sbi
# files of the bundled drive's sound folder, written in bank order after the
# drive is assembled.
add_executable(make_sound_bank ${CMAKE_SOURCE_DIR}/tools/make_sound_bank.cpp)
add_custom_target(sound_bank ALL
  COMMAND make_sound_bank ${CMAKE_SOURCE_DIR}/tools/sound_bank.txt ${BUNDLED_DRIVE}/editor/sound
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/sound_bank.txt
  COMMENT "Writing the sound bank into the bundled drive")
add_dependencies(sound_bank drive make_sound_bank)
add_dependencies(sambrelovintrax sound_bank)

# The JACK MIDI output asks the JACK library whether a server runs before
# RtMidi opens a port.
if(TARGET PkgConfig::JACK)
  target_link_libraries(sambre_host PUBLIC PkgConfig::JACK)
endif()
