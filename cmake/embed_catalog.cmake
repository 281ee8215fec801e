# Writes a compiled catalog (MO) as a C++ array, for an exe that carries its catalogs.
#   cmake -DMO=file.mo -DNAME=SpanishCatalog -DOUTPUT=file.cpp -P embed_catalog.cmake
file(READ ${MO} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
                     bytes "${bytes}")
file(WRITE ${OUTPUT}.new "// Generated from ${MO}; do not edit.
#include \"platform/messages_catalogs.h\"

namespace tarnwick::platform {

namespace {

// Aligned for the catalog's 32-bit words.
alignas(4) constexpr unsigned char Bytes[] = {
    ${bytes}};

}  // namespace

const std::span<const unsigned char> ${NAME}(Bytes);

}  // namespace tarnwick::platform
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
