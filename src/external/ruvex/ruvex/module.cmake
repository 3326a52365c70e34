# The result readers parse XML with expat.
list(APPEND LUMORA_MODULE_LIBS EXPAT::EXPAT)
