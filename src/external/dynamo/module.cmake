# The result reader streams XML through expat.
list(APPEND LUMORA_MODULE_LIBS EXPAT::EXPAT)
