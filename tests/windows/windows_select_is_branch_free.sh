#!/bin/sh
# The select in run() branch-free in the DLL: the native build's check
# (tests/binary/select_is_branch_free.sh), on the DLL's disassembly with the
# mnemonics of its processor's row.
# Usage: windows_select_is_branch_free.sh DLL PROCESSOR OBJDUMP
set -eu
exec sh "$(dirname "$0")/../binary/select_is_branch_free.sh" "$@"
