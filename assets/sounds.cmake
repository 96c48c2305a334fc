# Sounds made at build time from our own sources under assets/src/sounds/:
#   <Name>.notes                        -> Sounds/NonLanguage/<Name>.ogg            (tools/sound/synth.cpp + sox)
#                                          (.wav for the short loops listed below)
#   voice/<Language>/<id>.txt           -> Sounds/MultiLanguage/<Language>/<id>.ogg (tools/sound/voice.sh)
# Outputs go to ${PROJECT_BINARY_DIR}/assets/, which the resource loader searches after assets/. Each file
# is its own custom command depending on its source, so a rebuild only redoes what changed.
set(_sound_src ${PROJECT_SOURCE_DIR}/assets/src/sounds)
set(_sound_out ${PROJECT_BINARY_DIR}/assets/Sounds)
set(_sound_tmp ${PROJECT_BINARY_DIR}/assets/sound-work)
set(_sound_outputs)

find_program(LUMO_SOX sox)
find_program(LUMO_ESPEAK espeak-ng)
if(NOT LUMO_SOX)
  message(WARNING "sox not found: sounds are not built (run tools/setup.sh)")
else()
  add_executable(lumo_synth ${PROJECT_SOURCE_DIR}/tools/sound/synth.cpp)
  # Optimised in every build: the 40 s loops take seconds unoptimised and the build makes them all.
  target_compile_options(lumo_synth PRIVATE -O2)

  # Short loops that play for long stay lossless WAV: the codec's error at a clip's two ends would tick at
  # every join of a one- or two-second loop (a long music loop hides it).
  set(_lossless "dzi1" "Leo masina")
  file(GLOB _notes CONFIGURE_DEPENDS ${_sound_src}/*.notes)
  foreach(_src ${_notes})
    get_filename_component(_name ${_src} NAME_WE)
    if(_name IN_LIST _lossless)
      set(_out ${_sound_out}/NonLanguage/${_name}.wav)
      set(_store ${CMAKE_COMMAND} -E copy ${_sound_tmp}/${_name}.wav ${_out})
    else()
      set(_out ${_sound_out}/NonLanguage/${_name}.ogg)
      set(_store ${LUMO_SOX} ${_sound_tmp}/${_name}.wav -C 5 ${_out})
    endif()
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_sound_out}/NonLanguage ${_sound_tmp}
      COMMAND $<TARGET_FILE:lumo_synth> ${_src} ${_sound_tmp}/${_name}.wav
      COMMAND ${_store}
      DEPENDS lumo_synth ${_src}
      COMMENT "Synthesising ${_name}"
      VERBATIM)
    list(APPEND _sound_outputs ${_out})
  endforeach()

  if(NOT LUMO_ESPEAK)
    message(WARNING "espeak-ng not found: voice phrases are not built (run tools/setup.sh)")
  else()
    file(GLOB _phrases CONFIGURE_DEPENDS ${_sound_src}/voice/*/*.txt)
    foreach(_src ${_phrases})
      get_filename_component(_id ${_src} NAME_WE)
      get_filename_component(_dir ${_src} DIRECTORY)
      get_filename_component(_lang ${_dir} NAME)
      set(_ogg ${_sound_out}/MultiLanguage/${_lang}/${_id}.ogg)
      add_custom_command(OUTPUT ${_ogg}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tools/sound/voice.sh ${_sound_src}/voice/speakers.txt
                ${_sound_src}/voice/languages.txt ${_lang} ${_src} ${_ogg}
        DEPENDS ${_src} ${PROJECT_SOURCE_DIR}/tools/sound/voice.sh ${_sound_src}/voice/speakers.txt
                ${_sound_src}/voice/languages.txt
        COMMENT "Speaking ${_lang}/${_id}"
        VERBATIM)
      list(APPEND _sound_outputs ${_ogg})
    endforeach()
  endif()
endif()

# Everything above; built with the default target.
add_custom_target(lumo_sounds ALL DEPENDS ${_sound_outputs})
