"""The command line of the checks under scripts/: `--help` prints the check's
own description (its docstring) under the usage, and an unknown option or an
argument too many ends it with status 2, so that a mistyped option is never
read as a source tree."""

import argparse
import os
import sys

CHECKOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def parser(description):
    return argparse.ArgumentParser(prog="scripts/" + os.path.basename(sys.argv[0]), description=description,
                                   formatter_class=argparse.RawDescriptionHelpFormatter)


def source_root(description):
    """The tree a check reads: its one argument, or this checkout."""
    check = parser(description)
    check.add_argument("root", nargs="?", default=CHECKOUT, help="the source tree to read (default: this checkout)")
    return check.parse_args().root
