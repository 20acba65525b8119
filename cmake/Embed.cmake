# cmake -DIN=file -DOUT=file.cpp -DSYMBOL=name -DCLASS=TFormDemo -P Embed.cmake
# Turns a binary form stream into a C++ source that registers it as the form
# resource of CLASS when the program calls SYMBOL().
file(READ "${IN}" HEX HEX)
string(LENGTH "${HEX}" LEN)
math(EXPR BYTES "${LEN} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BODY "${HEX}")
file(WRITE "${OUT}.tmp" "// Generated from the form description by the build; do not edit.\n#include <string_view>\n\n#include \"platform/Stream/Filer.h\"\n\nnamespace {\nconst unsigned char Data[${BYTES}] = {\n    ${BODY}\n};\n} // namespace\n\nvoid ${SYMBOL}() {\n    platform::RegisterFormResource(\"${CLASS}\", std::string_view(reinterpret_cast<const char*>(Data), sizeof Data));\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
