#!/bin/bash
# The bridge this sets up exists only on Windows; the page tells the user so from the code below.
printf '{"code":"blender_windows_only"}\n'
exit 1
