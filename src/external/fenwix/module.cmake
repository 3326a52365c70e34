# The streamed result reader decompresses gzip values with zlib.
list(APPEND LUMORA_MODULE_LIBS ZLIB::ZLIB)
