#!/usr/bin/env bash
# Every option the programs' --help texts name appears in their man pages, and the pages
# render without a warning.
#   manpage-test.sh BIN_DIR MAN_DIR
set -uo pipefail
bin=$1
man=$2
fail=0
for entry in vnplay:vnplay.6 vntool:vntool.1 md5check:md5check.1; do
    program=${entry%%:*}
    page=$man/${entry#*:}
    help=$("$bin/$program" --help 2>&1)
    # The page's text with roff's escaped hyphens made plain.
    text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
    for option in $(grep -oE -- '--[a-z][a-z0-9-]+' <<<"$help" | sort -u); do
        if ! grep -qF -- "$option" <<<"$text"; then
            echo "$program: $option is in --help but not in $(basename "$page")"
            fail=1
        fi
    done
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$(basename "$page"): $warnings"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "man pages name every option of --help"
exit $fail
