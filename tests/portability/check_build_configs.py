#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that an extension's config.w32 builds what its config.m4 builds.

Nothing here can run the Windows build, so the two files are compared: the
extension name and its enable switch, the source files (which must exist, and
include every module source of the directory), the shared build, C++ mode and
standard, and the compiler flags, each of which must be known here with its
counterpart on the other side. An unknown flag fails until it is added to the
tables below, so that a flag never lands on one side alone unnoticed.

    check_build_configs.py EXT_DIR      compare EXT_DIR/config.m4 and config.w32
    check_build_configs.py --self-test EXT_DIR
                                        show that each kind of drift is caught
Exit status 0 when they agree; otherwise 1, one line per disagreement.
"""
import os
import re
import shutil
import sys
import tempfile

# GCC flags of config.m4 and what stands for them in config.w32. None: the
# flag has no counterpart because the Windows toolchain already behaves so
# (a DLL exports only what is marked for export, as get_module is).
M4_FLAGS = {
    "-fvisibility=hidden": None,
    "-fvisibility-inlines-hidden": None,
}
# MSVC flags of config.w32 that have no flag in config.m4, and why.
W32_ONLY_FLAGS = {
    "/EHsc": "C++ exceptions with unwinding, g++'s default",
}
# Flags that carry a value and are compared by value on both sides.
VALUE_FLAGS = (("-D", "/D"), ("-I", "/I"))


def strip_m4_comments(text):
    return re.sub(r"(^|\s)dnl\b.*", r"\1", text, flags=re.M)


def strip_js_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"(^|[^:\\])//.*", r"\1", text, flags=re.M)


def calls(text, name):
    """The argument lists of every call of macro or function `name`, split at
    the top-level commas; m4 quotes [] and JS string quotes removed."""
    found = []
    for m in re.finditer(r"\b%s\s*\(" % re.escape(name), text):
        depth, i, args, cur, quote = 1, m.end(), [], "", None
        while i < len(text) and depth:
            c = text[i]
            if quote:
                if c == quote:
                    quote = None
                cur += c
            elif c in "\"'":
                quote = c
                cur += c
            elif c in "([":
                depth += 1
                cur += c
            elif c in ")]":
                depth -= 1
                if depth:
                    cur += c
            elif c == "," and depth == 1:
                args.append(cur)
                cur = ""
            else:
                cur += c
            i += 1
        args.append(cur)
        found.append([a.strip() for a in args])
    return found


def unquote_m4(arg):
    arg = arg.strip()
    while arg.startswith("[") and arg.endswith("]"):
        arg = arg[1:-1].strip()
    return arg


def expand_shell(value, variables):
    return re.sub(r"\$\{?(\w+)\}?",
                  lambda m: variables.get(m.group(1), m.group(0)), value)


def js_value(expr, variables):
    """The value of a JS expression made of string literals, known variables
    and '+'; None when it holds anything else."""
    out, want_operand = "", True
    for token in re.findall(r'"[^"]*"|\'[^\']*\'|\w+|\S', expr):
        if want_operand and token[0] in "\"'":
            out += token[1:-1]
        elif want_operand and token in variables:
            out += variables[token]
        elif not want_operand and token == "+":
            pass
        else:
            return None
        want_operand = not want_operand
    return None if want_operand else out


class Config:
    """What one build file says about the extension."""

    def __init__(self):
        self.name = None
        self.enable = None
        self.sources = []
        self.shared = False
        self.cxx = False
        self.std = None
        self.flags = []
        self.problems = []


def read_m4(path):
    text = strip_m4_comments(open(path, encoding="ascii").read())
    cfg = Config()
    variables = {}
    for m in re.finditer(r'^\s*(\w+)="([^"]*)"', text, flags=re.M):
        variables[m.group(1)] = expand_shell(m.group(2), variables)
    enables = calls(text, "PHP_ARG_ENABLE") + calls(text, "PHP_ARG_WITH")
    if enables:
        cfg.enable = unquote_m4(enables[0][0])
    std_var = None
    for args in calls(text, "PHP_CXX_COMPILE_STDCXX"):
        cfg.std = unquote_m4(args[0])
        if len(args) > 2:
            std_var = unquote_m4(args[2])
    exts = calls(text, "PHP_NEW_EXTENSION")
    if len(exts) != 1:
        cfg.problems.append("config.m4: %d PHP_NEW_EXTENSION calls, expected 1" % len(exts))
        return cfg
    args = [unquote_m4(a) for a in exts[0]] + [""] * 7
    cfg.name = args[0]
    cfg.sources = expand_shell(args[1], variables).split()
    cfg.shared = args[2] == "$ext_shared"
    for word in args[4].split():
        if std_var and word in ("$" + std_var, "${%s}" % std_var):
            continue  # the -std= option PHP_CXX_COMPILE_STDCXX found
        cfg.flags.append(expand_shell(word, variables))
    cfg.cxx = args[5] == "cxx" and "PHP_REQUIRE_CXX" in text
    for m in re.finditer(r"PHP_ADD_BUILD_DIR|PHP_ADD_SOURCES", text):
        cfg.problems.append("config.m4 uses %s, which this check does not follow" % m.group(0))
    return cfg


def read_w32(path):
    text = strip_js_comments(open(path, encoding="ascii").read())
    cfg = Config()
    variables = {}
    for m in re.finditer(r"\bvar\s+(\w+)\s*=\s*([^;]+);", text):
        value = js_value(m.group(2), variables)
        if value is not None:
            variables[m.group(1)] = value
    enables = calls(text, "ARG_ENABLE") + calls(text, "ARG_WITH")
    if enables:
        cfg.enable = js_value(enables[0][0], variables)
    exts = calls(text, "EXTENSION")
    if len(exts) != 1:
        cfg.problems.append("config.w32: %d EXTENSION calls, expected 1" % len(exts))
        return cfg
    args = exts[0] + [""] * 6
    cfg.name = js_value(args[0], variables)
    sources = js_value(args[1], variables)
    if sources is None:
        cfg.problems.append("config.w32: cannot read the source list %r" % args[1])
        sources = ""
    cfg.sources = sources.split()
    cfg.shared = args[2].strip() == "PHP_%s_SHARED" % (cfg.enable or "").upper()
    flags = js_value(args[3], variables) if args[3] else ""
    if flags is None:
        cfg.problems.append("config.w32: cannot read the flags %r" % args[3])
        flags = ""
    for args in calls(text, "ADD_FLAG"):
        value = js_value(args[1], variables) if len(args) > 1 else None
        target = js_value(args[0], variables) or ""
        if not target.startswith("CFLAGS"):
            cfg.problems.append("config.w32: ADD_FLAG(%s), which this check does not follow"
                                % ", ".join(args))
        elif value is None:
            cfg.problems.append("config.w32: cannot read ADD_FLAG(%s)" % ", ".join(args))
        else:
            flags += " " + value
    for word in flags.split():
        m = re.fullmatch(r"/std:c\+\+(\w+)", word)
        if m:
            cfg.std = m.group(1)
        else:
            cfg.flags.append(word)
    cfg.cxx = any(s.endswith(".cpp") for s in cfg.sources)
    if calls(text, "ADD_SOURCES"):
        cfg.problems.append("config.w32 uses ADD_SOURCES, which this check does not follow")
    return cfg


def value_flags(flags, prefix):
    return sorted(f[len(prefix):] for f in flags if f.startswith(prefix) and len(f) > len(prefix))


def compare(ext_dir):
    """Lines describing every disagreement; empty when the files agree."""
    m4 = read_m4(os.path.join(ext_dir, "config.m4"))
    w32 = read_w32(os.path.join(ext_dir, "config.w32"))
    out = m4.problems + w32.problems

    def differ(what, a, b):
        if a != b:
            out.append("%s: config.m4 has %r, config.w32 has %r" % (what, a, b))

    differ("extension name", m4.name, w32.name)
    differ("enable switch", m4.enable, w32.enable)
    differ("sources", sorted(m4.sources), sorted(w32.sources))
    for s in sorted(set(m4.sources) | set(w32.sources)):
        if not os.path.isfile(os.path.join(ext_dir, s)):
            out.append("source %s is listed but does not exist" % s)
    own = sorted(f for f in os.listdir(ext_dir)
                 if f.endswith((".c", ".cpp")) and not f.endswith(("_test.cpp", "_test.c")))
    for f in own:
        if f not in m4.sources and f not in w32.sources:
            out.append("source %s is in neither build file" % f)
    if not m4.shared:
        out.append("config.m4 does not pass $ext_shared to PHP_NEW_EXTENSION")
    if not w32.shared:
        out.append("config.w32 does not pass PHP_%s_SHARED to EXTENSION" % (w32.enable or "").upper())
    if m4.cxx != w32.cxx:
        out.append("C++ mode: config.m4 %s, config.w32 %s" % (m4.cxx, w32.cxx))
    differ("C++ standard", m4.std, w32.std)

    for prefix_m4, prefix_w32 in VALUE_FLAGS:
        differ(prefix_m4 + " flags", value_flags(m4.flags, prefix_m4),
               value_flags(w32.flags, prefix_w32))
    value_prefixes = tuple(p for pair in VALUE_FLAGS for p in pair)
    for f in m4.flags:
        if f.startswith(value_prefixes):
            continue
        if f not in M4_FLAGS:
            out.append("config.m4 flag %s has no known counterpart for config.w32" % f)
        elif M4_FLAGS[f] is not None and M4_FLAGS[f] not in w32.flags:
            out.append("config.m4 flag %s needs %s in config.w32" % (f, M4_FLAGS[f]))
    counterparts = {v for v in M4_FLAGS.values() if v}
    for f in w32.flags:
        if f.startswith(value_prefixes) or f in W32_ONLY_FLAGS:
            continue
        if f not in counterparts:
            out.append("config.w32 flag %s has no known counterpart in config.m4" % f)
        elif not any(M4_FLAGS.get(g) == f for g in m4.flags):
            out.append("config.w32 flag %s lacks its config.m4 counterpart" % f)
    if w32.cxx and "/EHsc" not in w32.flags:
        out.append("config.w32 builds C++ without /EHsc (exceptions would not unwind)")
    return out


def self_test(ext_dir):
    """Applies one drift at a time to copies of the two files and expects each
    to be reported; the unchanged copies must agree."""
    here_ok = compare(ext_dir)
    if here_ok:
        print("self-test needs agreeing files to start from:", *here_ok, sep="\n  ")
        return 1
    w32 = read_w32(os.path.join(ext_dir, "config.w32"))
    name = read_m4(os.path.join(ext_dir, "config.m4")).sources[0]
    first = re.escape(name)
    std = w32.std
    other_std = "14" if std != "14" else "20"
    cflags = "CFLAGS_" + (w32.enable or "").upper()
    extra_flag = lambda flag: lambda t: t + '\nADD_FLAG("%s", "%s");\n' % (cflags, flag)
    drifts = [
        ("a source dropped from config.w32", "config.w32",
         lambda t: re.sub(r"(?<![\w.])%s(?![\w.])" % first, "", t, count=1)),
        ("a source dropped from config.m4", "config.m4",
         lambda t: re.sub(r"(?<![\w.])%s(?![\w.])" % first, "", t, count=1)),
        ("a source that does not exist, on both sides", None,
         lambda t: re.sub(r"(?<![\w.])%s(?![\w.])" % first, "gone_" + name, t, count=1)),
        ("another C++ standard on Windows", "config.w32",
         lambda t: t.replace("/std:c++%s" % std, "/std:c++%s" % other_std)),
        ("a define on one side only", "config.w32", extra_flag("/DHALVOK5_DRIFT=1")),
        ("an unknown flag in config.w32", "config.w32", extra_flag("/Ox")),
        ("C++ exceptions off on Windows", "config.w32", lambda t: t.replace("/EHsc", "")),
        ("another extension name", "config.w32",
         lambda t: re.sub(r'\bEXTENSION\(\s*"[^"]*"', 'EXTENSION("drifted"', t)),
        ("the shared build dropped", "config.m4", lambda t: t.replace("$ext_shared", "no")),
    ]
    failures = 0
    for what, target, change in drifts:
        with tempfile.TemporaryDirectory() as tmp:
            for f in os.listdir(ext_dir):
                if os.path.isfile(os.path.join(ext_dir, f)):
                    shutil.copy(os.path.join(ext_dir, f), tmp)
            changed = False
            for f in ("config.m4", "config.w32"):
                if target in (None, f):
                    path = os.path.join(tmp, f)
                    text = open(path).read()
                    new = change(text)
                    changed |= new != text
                    open(path, "w").write(new)
            found = compare(tmp)
        if not changed:
            print("FAILED: the drift '%s' no longer applies to these files" % what)
            failures += 1
        elif not found:
            print("FAILED: %s went unnoticed" % what)
            failures += 1
        else:
            print("caught %s: %s" % (what, found[0]))
    return 1 if failures else 0


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[1] != "--self-test"):
        print(__doc__)
        return 2
    missing = [f for f in ("config.m4", "config.w32") if not os.path.isfile(os.path.join(argv[-1], f))]
    if missing:
        print("missing in %s: %s" % (argv[-1], " ".join(missing)))
        return 1
    if argv[1] == "--self-test":
        return self_test(argv[2])
    problems = compare(argv[1])
    for p in problems:
        print(p)
    if not problems:
        print("config.m4 and config.w32 agree")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
