# The output reader parses with expat; the template service's files are inflated with zlib.
list(APPEND LUMORA_MODULE_LIBS EXPAT::EXPAT ZLIB::ZLIB)
