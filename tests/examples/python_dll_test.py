"""Which TavrinConsumer.dll the Python example loads, run by the host's python3
in place of a Windows Python, which this build has not: the example's own code
with Windows path rules (ntpath), the interpreter's bitness and the files of a
case made up, and ctypes.WinDLL recording the path it is asked for.

    python_dll_test.py EXAMPLE.py             the table of cases
    python_dll_test.py --package UNPACKED     the unpacked zip: its
        sdk/examples/python finds the DLL of each bitness in its own sdk/

Exit status 0 when every case holds, 1 otherwise."""
import ctypes
import ntpath
import os
import struct
import sys
import types


class FakeLibrary:
    """ctypes.WinDLL as far as the example asks of it."""
    loaded = []

    def __init__(self, path):
        FakeLibrary.loaded.append(path)

    def __getattr__(self, name):
        return types.SimpleNamespace(argtypes=None, restype=None)


def load_example(example, file_name, path_module, pointer_bytes):
    """Runs the example as file_name, with path_module as os.path and a
    pointer of pointer_bytes; the path WinDLL was asked for, or the error."""
    fake_os = types.SimpleNamespace(path=path_module)
    fake_struct = types.SimpleNamespace(calcsize=lambda code: pointer_bytes if code == "P" else struct.calcsize(code))
    saved = {name: sys.modules[name] for name in ("os", "struct")}
    sys.modules["os"], sys.modules["struct"] = fake_os, fake_struct
    ctypes.WinDLL = FakeLibrary
    FakeLibrary.loaded = []
    try:
        with open(example, encoding="utf-8") as source:
            exec(compile(source.read(), file_name, "exec"), {"__file__": file_name, "__name__": "tavrin_consumer"})
        return FakeLibrary.loaded
    except FileNotFoundError as error:
        return error
    finally:
        sys.modules.update(saved)


def windows_files(files):
    """ntpath with the file system of a case: only the files listed exist."""
    known = {ntpath.normcase(name) for name in files}
    return types.SimpleNamespace(dirname=ntpath.dirname, abspath=ntpath.abspath, join=ntpath.join,
                                 normpath=ntpath.normpath,
                                 isfile=lambda name: ntpath.normcase(ntpath.normpath(name)) in known)


SDK = "C:\\Tavrin\\sdk"
SDK_EXAMPLE = SDK + "\\examples\\python\\tavrin_consumer.py"
BOTH_SDK_DLLS = [SDK + "\\x64\\TavrinConsumer.dll", SDK + "\\x86\\TavrinConsumer.dll"]

# (what, the example's path, the files there are, pointer bytes, the DLL
# loaded or None for a refusal that names the places looked in)
CASES = [
    ("a 64-bit Python takes the SDK's x64 DLL", SDK_EXAMPLE, BOTH_SDK_DLLS, 8, SDK + "\\x64\\TavrinConsumer.dll"),
    ("a 32-bit Python takes the SDK's x86 DLL", SDK_EXAMPLE, BOTH_SDK_DLLS, 4, SDK + "\\x86\\TavrinConsumer.dll"),
    ("the DLL copied next to the file goes first", "D:\\app\\tavrin_consumer.py",
     ["D:\\app\\TavrinConsumer.dll", "D:\\x64\\TavrinConsumer.dll"], 8, "D:\\app\\TavrinConsumer.dll"),
    ("a DLL of the other bitness only is no DLL", SDK_EXAMPLE, [SDK + "\\x86\\TavrinConsumer.dll"], 8, None),
    ("no DLL anywhere: refused, the current folder and PATH not tried", "D:\\app\\tavrin_consumer.py", [], 8,
     None),
]


def check_cases(example):
    failures = 0
    for what, file_name, files, pointer_bytes, expected in CASES:
        result = load_example(example, file_name, windows_files(files), pointer_bytes)
        if expected is None:
            ok = isinstance(result, FileNotFoundError) and ntpath.dirname(file_name) in str(result)
        else:
            ok = result == [expected]
        if not ok:
            failures += 1
            print("FAILED %s: loaded %r, expected %r" % (what, result, expected or "a refusal"))
    return failures


def check_package(unpacked):
    """The zip's own example in its own layout, on the real file system."""
    file_name = os.path.join(os.path.abspath(unpacked), "sdk", "examples", "python", "tavrin_consumer.py")
    failures = 0
    for pointer_bytes, bitness in ((8, "x64"), (4, "x86")):
        expected = os.path.join(os.path.abspath(unpacked), "sdk", bitness, "TavrinConsumer.dll")
        result = load_example(file_name, file_name, os.path, pointer_bytes)
        if result != [expected] or not os.path.isfile(expected):
            failures += 1
            print("FAILED the package's %s example: loaded %r, expected %s" % (bitness, result, expected))
    return failures


def main():
    if len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        failures = check_cases(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[1] == "--package":
        failures = check_package(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    print("python example: %s" % ("FAILED" if failures else "every DLL path as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
