# Gives a freshly built program its shared settings folder (../Common beside the program folder)
# and templates folder (../Others). An option file that is there already is never replaced.
file(MAKE_DIRECTORY "${DST}/Common" "${DST}/Others")
foreach(name ProjOptions History.rtf)
  if(NOT EXISTS "${DST}/Common/${name}")
    file(COPY "${SRC}/${name}" DESTINATION "${DST}/Common")
  endif()
endforeach()
