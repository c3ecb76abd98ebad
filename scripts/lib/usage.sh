# Sourced by the shell scripts beside it, before they do anything, to read
# their arguments ("$@" is the script's own here). `-h` or `--help` prints
# the script's opening comment, which is its usage, and ends it. Any other
# option, or more arguments than the script takes (`takes`, set before
# sourcing: a number, or "any"), ends it with status 2 and the usage on
# standard error: a mistyped option is never taken for a folder or a file.

usage() {
    # The comment under the first line, up to the first line of code.
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

refuse() {
    echo "$0: $1" >&2
    usage >&2
    exit 2
}

for argument in "$@"; do
    case $argument in
    -h | --help)
        usage
        exit 0
        ;;
    -*) refuse "unknown option $argument" ;;
    esac
done
case ${takes:-0} in
any) ;;
0) [ "$#" -eq 0 ] || refuse "takes no arguments" ;;
*) [ "$#" -le "$takes" ] || refuse "takes at most $takes argument(s), $# given" ;;
esac
