# The streamed result reader decompresses gzip values with zlib, or with ISA-L's faster
# inflate where the machine has it (cmake/dependencies.cmake).
list(APPEND LUMORA_MODULE_LIBS ZLIB::ZLIB)
if(TARGET lumora_isal)
  list(APPEND LUMORA_MODULE_LIBS lumora_isal)
endif()
