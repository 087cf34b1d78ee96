# Turns the build's and the installer's output into progress that a person can follow:
#   awk -v tty=1|0 -v width=COLUMNS [-v installer=1] -f tools/progress.awk
# Ninja's "[n/m] what" status lines become one line rewritten in place on a terminal, or a
# line at every tenth of the way in a log. Everything else (warnings, errors, the failing
# command) is passed on whole. With installer=1 (apt-get output) dpkg's "Setting up PACKAGE"
# lines are counted instead, and only apt's errors and warnings pass.
function show(text, step, total,    tenth, line) {
    if (tty) {
        line = text
        if (length(line) > width - 1) line = substr(line, 1, width - 1)
        printf "\r\033[K%s", line
        pending = 1
    } else {
        tenth = total > 0 ? int(step * 10 / total) : -1
        if (tenth == lastTenth && step != 1) return
        lastTenth = tenth
        print text
    }
    fflush()
}
function endLine() {
    if (pending) printf "\n"
    pending = 0
}
BEGIN { lastTenth = -1; pending = 0; setUp = 0; if (width < 20) width = 80 }
/^\[[0-9]+\/[0-9]+\] / {
    split(substr($1, 2, length($1) - 2), counts, "/")
    show($0, counts[1] + 0, counts[2] + 0)
    next
}
/^Setting up / {
    ++setUp
    show("[" setUp "] " $0, setUp, 0)
    next
}
/^ninja: no work to do/ { next }
installer && !/^(E|W): |[Ee]rror/ { next }
{ endLine(); print; fflush() }
END {
    endLine()
    if (installer && !tty && setUp > 1) print "[" setUp "] packages set up"
}
