# cmake -DPAKTOOL=... -DLISTS=DIR -DOUT=DIR -P packStreams.cmake: packs every
# recorded open-order list DIR/<level>.list into OUT/<level>.pak.
file(GLOB lists ${LISTS}/*.list)
if(NOT lists)
  message(FATAL_ERROR "no recorded stream lists in ${LISTS}")
endif()
foreach(list ${lists})
  get_filename_component(name ${list} NAME_WE)
  execute_process(COMMAND ${PAKTOOL} build ${OUT}/${name}.pak ${name} ${list} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "paktool failed on ${list}")
  endif()
endforeach()
