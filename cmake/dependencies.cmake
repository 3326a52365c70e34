# The C libraries the modules link. Each one that is missing stops the configure with one message
# that names the Debian package to install and the CMake variable that points to another copy;
# ISA-L is optional and its absence is said once.

find_package(ZLIB QUIET)
if(NOT ZLIB_FOUND)
  message(FATAL_ERROR "zlib was not found: install the Debian package zlib1g-dev, or point "
                      "ZLIB_ROOT to the prefix that holds include/zlib.h and lib/libz.so.")
endif()

find_package(EXPAT QUIET)
if(NOT EXPAT_FOUND)
  message(FATAL_ERROR "expat was not found: install the Debian package libexpat1-dev, or point "
                      "EXPAT_ROOT to the prefix that holds include/expat.h and lib/libexpat.so.")
endif()

# ISA-L's inflate is faster than zlib's; the streamed gzip reader takes it where it is found.
find_path(ISAL_INCLUDE_DIR isa-l/igzip_lib.h HINTS ${ISAL_ROOT} PATH_SUFFIXES include)
find_library(ISAL_LIBRARY isal HINTS ${ISAL_ROOT} PATH_SUFFIXES lib)
if(ISAL_INCLUDE_DIR AND ISAL_LIBRARY)
  add_library(lumora_isal INTERFACE)
  target_include_directories(lumora_isal INTERFACE ${ISAL_INCLUDE_DIR})
  target_link_libraries(lumora_isal INTERFACE ${ISAL_LIBRARY})
  target_compile_definitions(lumora_isal INTERFACE LUMORA_HAVE_ISAL)
  message(STATUS "ISA-L found (${ISAL_LIBRARY}): gzip values inflate with ISA-L")
else()
  message(NOTICE "ISA-L was not found, so the build goes on without it and gzip values inflate "
                 "with zlib: install the Debian package libisal-dev, or point ISAL_ROOT to the "
                 "prefix that holds include/isa-l/igzip_lib.h and lib/libisal.so, for the faster "
                 "inflate.")
endif()
