"""Starts mod-ui's web server from an unpacked mod-ui folder, with the
settings that the environment gives (mod/settings.py reads them), instead
of the fixed port and data folder of mod-ui's own development script.
Usage: run_mod_ui.py MOD_UI_DIR"""
import sys

sys.path.insert(0, sys.argv[1])
from mod import webserver  # noqa: E402

webserver.run()
