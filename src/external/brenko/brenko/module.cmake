# The output reader parses with expat.
list(APPEND LUMORA_MODULE_LIBS EXPAT::EXPAT)
