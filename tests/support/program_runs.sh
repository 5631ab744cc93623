# Sourced by the window test scripts: ends the script with 77 (skipped),
# saying why, when this machine cannot start the program under test at all,
# as with the ARM build's programs on a PC (only the emulator runs them).
# The program is given two unknown arguments, which every program under
# test answers with its usage; the shell's 126 means the system could not
# execute the file.
skip_unless_program_runs() {  # skip_unless_program_runs EXE
    SDL_VIDEODRIVER=dummy "$1" --no-such-option --no-such-option >/dev/null 2>&1 </dev/null
    if [ $? -eq 126 ]; then
        echo "SKIPPED: this machine cannot execute $1 (built for another processor, or not executable)"
        exit 77
    fi
}
