# Configures SRC into DIR, from clean, with the default generator of a machine without
# Ninja (Unix Makefiles), and builds what compiles the pictures drawn at build time into
# the programs: they come from a command of another folder, which Makefiles only run when
# a target says it needs them.
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${DIR} -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo
                        ${LAUNCHER}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring with Unix Makefiles failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} -j2 --target rilevo_forms_resources_1 moravista_lib_resources_1
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building with Unix Makefiles failed (${rc})")
endif()
file(REMOVE_RECURSE ${DIR})
