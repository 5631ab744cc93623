# Sourced by the window test scripts: ends the script with 77 (skipped),
# saying why, when this machine cannot start the program under test at all,
# as with the ARM build's program on a PC (only the emulator runs it). The
# program is asked for an unknown option, which it answers with its usage;
# the shell's 126 means the system could not execute the file.
skip_unless_program_runs() {  # skip_unless_program_runs EXE
    "$1" --no-such-option >/dev/null 2>&1 </dev/null
    if [ $? -eq 126 ]; then
        echo "SKIPPED: this machine cannot execute $1 (built for another processor, or not executable)"
        exit 77
    fi
}
