# The C and C++ compilers that project() will take, looked for before it runs: where one is
# missing, CMake's own error ("Could not find the compiler specified in the environment variable
# CXX") does not say what to install. The search is CMake's: CMAKE_<LANG>_COMPILER where it is
# set, else the environment variable (its first word: the rest are flags), else the usual names
# on PATH. A toolchain file chooses its compilers itself.

function(lumora_require_compiler lang name env hint)
  set(variable CMAKE_${lang}_COMPILER)
  if(${variable})
    list(GET ${variable} 0 given)
    set(source "${variable} names")
  elseif(NOT "$ENV{${env}}" STREQUAL "")
    set(given "$ENV{${env}}")
    set(source "the environment variable ${env} names")
  endif()
  if(DEFINED given)
    get_filename_component(found "${given}" PROGRAM)
    if(NOT found)
      message(FATAL_ERROR "The ${name} compiler that ${source}, ${given}, was not found: install "
                          "${hint}, or point ${env} to one.")
    endif()
  else()
    find_program(found NAMES ${ARGN} NO_CACHE)
    if(NOT found)
      list(JOIN ARGN ", " names)
      message(FATAL_ERROR "No ${name} compiler was found on PATH (${names}): install ${hint}, "
                          "or point ${env} to one.")
    endif()
  endif()
endfunction()

if(NOT CMAKE_TOOLCHAIN_FILE)
  lumora_require_compiler(C C CC "a C compiler (on Debian the package gcc, or build-essential)"
                          cc gcc cl bcc xlc icx clang)
  lumora_require_compiler(CXX C++ CXX
                          "a C++20 compiler (on Debian the package g++, or build-essential)"
                          c++ g++ CC aCC cl bcc xlC icpx icx clang++)
endif()
