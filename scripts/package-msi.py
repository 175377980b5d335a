#!/usr/bin/env python3
"""Makes a Windows Installer package of the release from a folder laid out as
the zip is (scripts/package.sh stages one; an unpacked zip is one too).

Usage: package-msi.py FOLDER x86|x64 VERSION OUT_FILE

One package per Windows platform. The x64 one is for 64-bit Windows and
installs both modules, so that 32-bit and 64-bit programs find the filter,
as install.cmd does there; the x86 one is for 32-bit Windows and leaves out
x64/, which that Windows cannot run. Both install under Program Files,
per machine: the feature Filter (the modules, the tools, README.txt) always
(an installation without it is refused), the feature SDK (sdk/ and docs/)
unless ADDLOCAL leaves it out. In the x64 package every component is a
64-bit one, as its folder under ProgramFiles64Folder asks. The scripts
install.cmd and uninstall.cmd stay out: the package registers the modules
itself, by calling each module's own DllRegisterServer and
DllUnregisterServer through the regsvr32 of its bitness, so that the
registration is regsvr32's, key for key, in each registry view, and an
uninstall removes just that.

The registration runs in the installation script, as the system, after
the files are laid, and each step has its rollback action: a failed
installation leaves no registration, a failed uninstall the one it found.

A registration that another copy of Tavrin made (its InprocServer32 names
another file) is left alone: an install or an upgrade refuses to go over
it, a repair does not register over it, and an uninstall does not remove
it. An older Tavrin package is replaced, with its own registration: the
one that names the module it installed. Its removal runs first, inside this
installation's script, so that a failed upgrade leaves the older product as
it was.

wixl (msitools 0.101) builds the package; what it cannot express is added
to its tables afterwards with msibuild: the custom actions (wixl drops a
rollback action's Execute), the search for the module an older package
installed, the inclusive upper bound and the feature migration of the
upgrade, the components' 64-bit attribute, the features' attributes, and
the removal of folders that hold no file of their own.
"""

import os
import re
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

# The same for every version and both platforms: a newer package of either
# replaces an older one (only one of the two serves a given Windows).
UPGRADE_CODE = "EE3298C3-59C8-4D15-AE05-945DAFEDB732"
CLASS_KEY = r"Software\Classes\CLSID\{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}\InprocServer32"
LEFT_OUT = {"install.cmd", "uninstall.cmd"}
SDK_FEATURE_TOPS = {"sdk", "docs"}

# The module of each bitness: its registry view's search, and its regsvr32.
MODULE_BITS = {"x64": "64", "x86": "32"}
REGSVR32_FOLDER = {"x64": "System64Folder", "x86": "SystemFolder"}


def fail(message):
    sys.exit("package-msi: " + message)


def identifier(prefix, path):
    ident = prefix + re.sub(r"[^A-Za-z0-9]", "_", path)
    if len(ident) > 72:
        fail("the path %s makes an identifier longer than Windows Installer allows" % path)
    return ident


class Layout:
    """The folders and files to install, as paths relative to the folder."""

    def __init__(self, root, arch):
        self.files = []
        for directory, subdirectories, names in os.walk(root):
            relative = os.path.relpath(directory, root)
            relative = "" if relative == "." else relative.replace(os.sep, "/")
            subdirectories.sort()
            if not relative:
                subdirectories[:] = [d for d in subdirectories if arch == "x64" or d != "x64"]
            for name in sorted(names):
                path = relative + "/" + name if relative else name
                if path not in LEFT_OUT:
                    self.files.append(path)
        for arch_module in self.modules(arch):
            if arch_module + "/Tavrin.ax" not in self.files:
                fail("%s holds no %s/Tavrin.ax" % (root, arch_module))
        self.folders = sorted(self.with_parents({os.path.dirname(f) for f in self.files if "/" in f}))
        ids = [identifier("f_", f) for f in self.files] + [identifier("d_", d) for d in self.folders]
        if len(ids) != len(set(ids)):
            fail("two paths make the same identifier")

    @staticmethod
    def modules(arch):
        return ["x64", "x86"] if arch == "x64" else ["x86"]

    @staticmethod
    def with_parents(folders):
        result = set()
        for folder in folders:
            parts = folder.split("/")
            for n in range(1, len(parts) + 1):
                result.add("/".join(parts[:n]))
        return result

    @staticmethod
    def feature(path):
        return "SDK" if path.split("/")[0] in SDK_FEATURE_TOPS else "Filter"


def directory_xml(layout, folder, depth):
    """The Directory elements below folder ("" for the install folder) with
    their components, one per file."""
    pad = "  " * depth
    lines = []
    for path in layout.files:
        if os.path.dirname(path) == folder:
            lines.append('%s<Component Id="%s" Guid="*">' % (pad, identifier("c_", path)))
            lines.append('%s  <File Id="%s" Source=%s KeyPath="yes"/>'
                         % (pad, identifier("f_", path), quoteattr(path)))
            lines.append("%s</Component>" % pad)
    for sub in layout.folders:
        if os.path.dirname(sub) == folder:
            lines.append('%s<Directory Id="%s" Name=%s>'
                         % (pad, identifier("d_", sub), quoteattr(os.path.basename(sub))))
            lines += directory_xml(layout, sub, depth + 1)
            lines.append("%s</Directory>" % pad)
    return lines


def wix_source(layout, arch, version, product_code):
    other_package = "Tavrin-%s-%s.msi" % (version, "x86" if arch == "x64" else "x64")
    program_files = "ProgramFiles64Folder" if arch == "x64" else "ProgramFilesFolder"
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        '<Product Id="%s" Name="Tavrin" Language="1033" Version="%s" Manufacturer="Tavrin" UpgradeCode="%s">'
        % (product_code, version, UPGRADE_CODE),
        '<Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"'
        ' Description="Tavrin %s, the DirectShow frame sink (%s)"/>' % (version, arch),
        '<Media Id="1" Cabinet="tavrin.cab" EmbedCab="yes"/>',
        '<Upgrade Id="%s">' % UPGRADE_CODE,
        '  <UpgradeVersion Property="OLDERFOUND" Minimum="0.0.0" IncludeMinimum="yes" Maximum="%s"/>' % version,
        '  <UpgradeVersion Property="NEWERFOUND" Minimum="%s" IncludeMinimum="no" OnlyDetect="yes"/>' % version,
        "</Upgrade>",
        # No user interface to change features with: ADDLOCAL and REMOVE do.
        '<Property Id="ARPNOMODIFY" Value="1"/>',
        '<Condition Message="Tavrin is installed for all users of this computer, which needs'
        ' administrator rights: run the installation as an administrator.">Privileged</Condition>',
        '<Condition Message="A newer version of Tavrin is installed already; uninstall it first'
        ' to install this one.">NOT NEWERFOUND</Condition>',
    ]
    if arch == "x86":
        lines.append('<Condition Message="This package is for 32-bit Windows. On 64-bit Windows install'
                     ' %s, which registers the filter for 32-bit and 64-bit programs.">NOT VersionNT64</Condition>'
                     % other_package)
    for module in layout.modules(arch):
        bits = MODULE_BITS[module]
        # In the x86 package the 32-bit view is the only one, and native.
        lines.append('<Property Id="REGISTERED%s"><RegistrySearch Id="registered%s" Root="HKLM" Key="%s"'
                     ' Name="" Type="raw" Win64="%s"/></Property>'
                     % (bits, bits, CLASS_KEY, "yes" if bits == "64" else "no"))
    lines += [
        '<Directory Id="TARGETDIR" Name="SourceDir">',
        '<Directory Id="%s">' % program_files,
        '<Directory Id="INSTALLDIR" Name="Tavrin">',
    ]
    lines += directory_xml(layout, "", 0)
    lines += ["</Directory>", "</Directory>", "</Directory>"]
    for feature, title in (("Filter", "The filter and its tools"), ("SDK", "The SDK and the documentation")):
        lines.append('<Feature Id="%s" Title="%s" Level="1">' % (feature, title))
        lines += ['  <ComponentRef Id="%s"/>' % identifier("c_", f)
                  for f in layout.files if layout.feature(f) == feature]
        lines.append("</Feature>")

    lines.append("<InstallExecuteSequence>")
    # The older package goes first, its registration with it, in the same
    # script as this one's installation: when that fails, the rollback
    # brings the older product back whole, its files and then its
    # registration (its own rollback actions). Before InstallInitialize the
    # older one would be gone for good by then; after this installation
    # (InstallExecute, InstallFinalize) the older one's files that this one
    # shares would stay behind where it was installed elsewhere, and would
    # not be replaced by one of a lower version.
    lines.append('  <RemoveExistingProducts After="InstallInitialize"/>')
    lines += ["</InstallExecuteSequence>", "</Product>", "</Wix>"]
    return "\n".join(lines) + "\n"


# The custom actions' types (the CustomAction table's Type): a base type
# and flags. wixl writes a rollback action as an immediate one (2162,
# without IN_SCRIPT and ROLLBACK), which runs at once when it is scheduled;
# so the package writes every custom action's row itself.
SHOW_ERROR = 19          # ends the installation with the message Target
RUN_EXE = 50             # runs the program that the property Source names, with the arguments Target
SET_PROPERTY = 51        # sets the property Source to Target
IGNORE_EXIT = 0x40       # the program's exit code does not count
ROLLBACK = 0x100         # with IN_SCRIPT: runs only when the script is rolled back
IN_SCRIPT = 0x400        # deferred: runs in the script, in its place between InstallInitialize and InstallFinalize
NO_IMPERSONATE = 0x800   # with IN_SCRIPT: as the system, which may write HKLM for all users
REGSVR32 = RUN_EXE | IN_SCRIPT | NO_IMPERSONATE                 # 3122; its failure fails the installation
REGSVR32_ROLLBACK = REGSVR32 | ROLLBACK | IGNORE_EXIT           # 3442

# Attributes of the Component and the Feature table.
COMPONENT_64BIT = 256
FEATURE_DISALLOW_ADVERTISE = 8
FEATURE_UI_DISALLOW_ABSENT = 16

WITHOUT_FILTER_MESSAGE = ("Tavrin's feature Filter, the filter and its tools, cannot be left out or removed"
                          " alone: install it with the other features (leave ADDLOCAL out, or name Filter in"
                          " it), and remove it with the whole of Tavrin (msiexec /x).")


def table_rows(layout, arch, components):
    """What wixl cannot write: rows for the tables, by table. A sequence
    number is given as (standard action, offset)."""
    rows = {table: [] for table in ("CustomAction", "InstallExecuteSequence", "RemoveFile",
                                    "AppSearch", "CompLocator", "Signature")}

    def action(name, kind, source, target, condition, place):
        rows["CustomAction"].append([name, str(kind), source, target, ""])
        rows["InstallExecuteSequence"].append([name, condition, place])

    for n, module in enumerate(layout.modules(arch)):
        bits = MODULE_BITS[module]
        component = identifier("c_", module + "/Tavrin.ax")
        registered, own, installed, tool = ("%s%s" % (name, bits)
                                            for name in ("REGISTERED", "OWN", "INSTALLED", "REGSVR"))
        # The module of this bitness that a Tavrin package installed, found
        # by its component, whose code stays from version to version: an
        # older package's while this one is not installed yet.
        signature = "installed" + bits
        rows["AppSearch"].append([installed, signature])
        rows["CompLocator"].append([signature, components[component], "1"])
        rows["Signature"].append([signature, "Tavrin.ax", "", "", "", "", "", "", ""])
        mine = "(%s ~= %s)" % (registered, own)
        # What the package may register over: nothing, its own registration,
        # or the older package's.
        replaceable = "(NOT %s OR %s OR %s ~= %s)" % (registered, mine, registered, installed)
        action("Set" + own, SET_PROPERTY, own, "[#%s]" % identifier("f_", module + "/Tavrin.ax"), "",
               ("CostFinalize", 1 + 2 * n))
        action("Set" + tool, SET_PROPERTY, tool, "[%s]regsvr32.exe" % REGSVR32_FOLDER[module], "",
               ("CostFinalize", 2 + 2 * n))
        message = ("Tavrin is registered for %s-bit programs by another copy already, [%s]. "
                   "That registration is left as it is: unregister that copy first (its uninstall.cmd, or "
                   "regsvr32 /u with its path, from an administrator prompt), then run this package again."
                   % (bits, registered))
        action("RefuseRegistered" + bits, SHOW_ERROR, "", message, "NOT Installed AND NOT " + replaceable,
               ("CostFinalize", 10 + n))
        # Each rollback action comes before the action it undoes, so that
        # it is in the script when that one fails. The module is still
        # there when an unregistration is undone: the files come back first.
        unregister = "$%s=2 AND %s" % (component, mine)
        action("RollbackUnregister" + bits, REGSVR32_ROLLBACK, tool, '/s "[%s]"' % own, unregister,
               ("RemoveFiles", -99 + 2 * n))
        action("Unregister" + bits, REGSVR32, tool, '/s /u "[%s]"' % own, unregister,
               ("RemoveFiles", -98 + 2 * n))
        # DllUnregisterServer changes nothing where nothing is registered:
        # so a module that cannot be loaded fails here, before any view is
        # registered. (Wine 8 undoes the files of a failed installation
        # before it runs the rollback actions, which then find no module.)
        fresh = "$%s=3 AND NOT %s" % (component, registered)
        action("Probe" + bits, REGSVR32, tool, '/s /u "[%s]"' % own, fresh, ("InstallFiles", 1 + n))
        # Undone, a registration leaves what was there before: none, the
        # package's own (the same keys: a repair), or the older package's.
        register = "$%s=3 AND %s" % (component, replaceable)
        action("RollbackRegister" + bits, REGSVR32_ROLLBACK, tool, '/s /u "[%s]"' % own, fresh,
               ("InstallFiles", 11 + 3 * n))
        action("RollbackToOlder" + bits, REGSVR32_ROLLBACK, tool, '/s "[%s]"' % installed,
               "$%s=3 AND %s AND %s ~= %s AND NOT %s" % (component, registered, registered, installed, mine),
               ("InstallFiles", 12 + 3 * n))
        action("Register" + bits, REGSVR32, tool, '/s "[%s]"' % own, register, ("InstallFiles", 13 + 3 * n))
    # The feature Filter is Tavrin itself: an installation that would leave
    # the product without it (ADDLOCAL without it, REMOVE of it alone) is
    # refused, and only the removal of the whole product (REMOVE=ALL, also
    # an upgrade's of the older one) takes it away. (The feature's
    # attributes only keep it out of a user interface.)
    action("RefuseWithoutFilter", SHOW_ERROR, "", WITHOUT_FILTER_MESSAGE,
           '(NOT (REMOVE~="ALL")) AND (&Filter=2 OR (NOT Installed AND &Filter<>3))', ("CostFinalize", 20))
    # Folders are removed when empty, also those with no component: each by
    # the component of the first file below it.
    for folder in [""] + layout.folders:
        path = next(f for f in layout.files if not folder or f.startswith(folder + "/"))
        rows["RemoveFile"].append([identifier("r_", folder or "INSTALLDIR"), identifier("c_", path), "",
                                   identifier("d_", folder) if folder else "INSTALLDIR", "2"])
    return rows


def upgrade_row(row):
    """Every older version, the same one with another build number included
    (Windows Installer compares three fields), and the features as the user
    chose them."""
    if row[-1] == "OLDERFOUND":
        row[4] = str(1 | 256 | 512)
    return row


def feature_row(row):
    """The filter is offered neither for removal in a user interface nor for
    advertising (what keeps it from REMOVE is RefuseWithoutFilter)."""
    if row[0] == "Filter":
        row[7] = str(FEATURE_UI_DISALLOW_ABSENT | FEATURE_DISALLOW_ADVERTISE)
    return row


def component_row(row, arch):
    """In the x64 package every folder lies under ProgramFiles64Folder, where
    a component is a 64-bit one (ICE80): the x86 module's too, since the
    attribute speaks of where the component lives and which registry view it
    writes, not of the code in its files."""
    if arch == "x64":
        row[3] = str(int(row[3]) | COMPONENT_64BIT)
    return row


# The tables that wixl does not write at all, by their idt header.
NEW_TABLES = {
    "CompLocator": ["Signature_\tComponentId\tType", "s72\ts38\tI2", "CompLocator\tSignature_"],
}


def export_table(msi, table):
    """The table's idt header (three lines) and rows."""
    exported = subprocess.run(["msiinfo", "export", msi, table], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if exported.returncode != 0:
        if table in NEW_TABLES:
            return NEW_TABLES[table], []
        fail("msiinfo could not read the table %s of %s" % (table, msi))
    lines = [line for line in exported.stdout.decode("utf-8").split("\r\n") if line]
    return lines[:3], [line.split("\t") for line in lines[3:]]


def amend_tables(msi, work, layout, arch):
    """Exports each table that wixl left short, amends it and imports it
    again (msibuild's SQL has no working WHERE)."""
    components = {row[0]: row[1] for row in export_table(msi, "Component")[1]}
    added = table_rows(layout, arch, components)
    for table in sorted(set(added) | {"Upgrade", "Feature", "Component"}):
        header, rows = export_table(msi, table)
        if table == "Upgrade":
            rows = [upgrade_row(row) for row in rows]
        if table == "Feature":
            rows = [feature_row(row) for row in rows]
        if table == "Component":
            rows = [component_row(row, arch) for row in rows]
        if table == "InstallExecuteSequence":
            standard = {row[0]: int(row[2]) for row in rows}
            rows += [[name, condition, str(standard[anchor] + offset)]
                     for name, condition, (anchor, offset) in added[table]]
        else:
            rows += added.get(table, [])
        path = os.path.join(work, table + ".idt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("".join(line + "\r\n" for line in header + ["\t".join(row) for row in rows]))
        if subprocess.run(["msibuild", msi, "-i", path]).returncode != 0:
            fail("msibuild could not write the table %s of %s" % (table, msi))


USAGE = "usage: package-msi.py FOLDER x86|x64 VERSION OUT_FILE"


def main():
    if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help"):
        print(USAGE)
        print("Makes the Windows Installer package of the platform from FOLDER, laid out as the"
              " release zip, and prints its path.")
        return
    if len(sys.argv) != 5 or sys.argv[2] not in ("x86", "x64"):
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    root, arch, version, out = sys.argv[1:]
    if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", version):
        fail("the version %s is not of four numbers" % version)
    layout = Layout(root, arch)
    # The same version and platform always make the same product.
    product_code = str(uuid.uuid5(uuid.UUID(UPGRADE_CODE), version + " " + arch)).upper()
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "tavrin.wxs")
        with open(source, "w", encoding="utf-8") as f:
            f.write(wix_source(layout, arch, version, product_code))
        out = os.path.abspath(out)
        if os.path.exists(out):
            os.remove(out)
        # wixl finds the files relative to the current folder only.
        built = subprocess.run(["wixl", "-a", arch, "-o", out, source], cwd=root,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # wixl reports attributes it does not know only as warnings.
        if built.returncode != 0 or "WARNING" in built.stdout or "CRITICAL" in built.stdout:
            fail("wixl could not make %s:\n%s" % (out, built.stdout))
        amend_tables(out, work, layout, arch)
    print(out)


if __name__ == "__main__":
    main()
