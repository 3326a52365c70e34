"""Writes a C++ source that embeds a file in a shared library.

    embed.py DECLARATIONS OUT NAME   a module's declarations file, compiled and marshalled
                                     (DECLARATIONS "-" for none): lumora_declarations,
                                     lumora_declarations_size, lumora_declarations_name
    embed.py --text FILE OUT SYMBOL  a UTF-8 text as the C string SYMBOL
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "src", "runtime"))
from declarations import marshal_declarations  # noqa: E402


def byte_rows(data):
    # Written as signed values, so that bytes above 127 fit a plain (signed) char.
    return [", ".join(str(b - 256 if b > 127 else b) for b in data[i:i + 32])
            for i in range(0, len(data), 32)]


def write_array(out, symbol, data):
    out.write(f'extern "C" const char {symbol}[] = {{\n')
    for row in byte_rows(data):
        out.write("  " + row + ",\n")
    out.write("  0};\n")


def main(argv):
    if argv[0] == "--text":
        source, output, symbol = argv[1:]
        data = open(source, "rb").read()
        data.decode("utf-8")
        with open(output, "w") as out:
            write_array(out, symbol, data)
        return
    source, output, name = argv
    text = open(source, encoding="utf-8").read() if source != "-" else ""
    data = marshal_declarations(text, name)
    with open(output, "w") as out:
        out.write("#include <cstddef>\n")
        write_array(out, "lumora_declarations", data)
        out.write(f'extern "C" const std::size_t lumora_declarations_size = {len(data)};\n')
        out.write(f'extern "C" const char lumora_declarations_name[] = "{name}";\n')


main(sys.argv[1:])
