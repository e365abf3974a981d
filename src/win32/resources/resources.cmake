# SPDX-License-Identifier: MIT
# Icon, version block and manifest of quillbox.exe: quillbox_compiled_inputs() (src/app) adds
# quillbox.rc to each executable with the version block of that executable's version.
